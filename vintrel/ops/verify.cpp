#include "ops/verify.h"

#include "disc/geometry.h"
#include "disc/map_compare.h"
#include "disc/volume_map.h"
#include "ops/system_cnf.h"
#include "ops/patch_target.h"

namespace {

// Where the new image must hold SYSTEM.CNF: where the caller placed it, else moved with the rest.
uint64_t patched_file_lba(const Volume_Map& source, const Sector_Shift& shift, const Expected_Change& change)
{
    for (const Placed_Extent& p : change.placed)
        if (p.index == source.named_file)
            return p.lba;
    if (source.named_file < 0)
        return 0;
    const Map_Extent& cnf = source.extents[static_cast<size_t>(source.named_file)];
    return moved_sector(cnf.lba, shift) + cnf.attribute_sectors;
}

}  // namespace

Expected_Change expected_change(const Volume_Map& map, const Sector_Shift& shift, bool patched, uint32_t extended_to)
{
    Expected_Change change;
    change.extended_to = extended_to;
    if (patched && map.named_file >= 0)
        change.placed.push_back({map.named_file, PATCH_SECTOR});
    if (patched && udf_repoints_system_cnf(map, shift))
        change.placed.push_back({map.udf.named_file, PATCH_SECTOR});
    if (patched && extended_to != 0)
        change.udf_partition_length = udf_partition_grown_to_patch(map, shift);
    return change;
}

bool verify_image(const Image_File& image, const Volume_Map& source, const Sector_Shift& shift,
                  const Expected_Change& change, const std::vector<uint8_t>& patched_bytes, std::string* err)
{
    const std::string failed = "Error: " + image.name + " does not check out: ";
    Image_File written = image;
    Volume_Map map;
    std::string why;
    if (!measure_image(&written, &why)) {
        *err = "Error: " + why;
        return false;
    }
    // A device holds the image in its first bytes and whatever it held before after them.
    const uint64_t expected = expected_image_bytes(source, shift, change);
    if (!is_regular_file(written) && written.length > expected)
        written.length = expected;
    if (!build_volume_map(written, source.file_name.c_str(), &map, &why) ||
        !compare_maps(source, map, shift, change, &why)) {
        *err = failed + why;
        return false;
    }
    const uint64_t lba = patched_file_lba(source, shift, change);
    std::vector<uint8_t> there(patched_bytes.size());
    if (!read_bytes(written, lba * SECTOR_BYTES, there.data(), there.size(), &why)) {
        *err = "Error: " + why;
        return false;
    }
    if (there != patched_bytes) {
        *err = failed + "sector " + std::to_string(lba) + " does not hold the bytes of " + PATCHED_FILE;
        return false;
    }
    return true;
}
