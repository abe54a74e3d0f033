#include "ops/half_patch.h"

#include <vector>

#include "disc/geometry.h"
#include "ops/patch_target.h"
#include "ops/system_cnf.h"

namespace {

// The UDF root's SYSTEM.CNF data, or null when it has none in one extent.
const Map_Extent* udf_data(const Volume_Map& map)
{
    const Udf_Volume& udf = map.udf;
    if (map.named_file < 0 || udf.named_file < 0 || !udf.named_listed || udf.named_embedded || udf.named_extents != 1)
        return nullptr;
    return &map.extents[static_cast<size_t>(udf.named_file)];
}

// Where the root directory that does not name the patch sector names SYSTEM.CNF's data.
uint64_t old_place(const Volume_Map& map)
{
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    return data_lba(cnf) == PATCH_SECTOR ? udf_data(map)->lba : data_lba(cnf);
}

}  // namespace

bool patched_apart(const Volume_Map& map)
{
    const Map_Extent* udf = udf_data(map);
    if (udf == nullptr)
        return false;
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    return cnf.attribute_sectors == 0 && udf->bytes == cnf.bytes && map.udf.named_bytes == cnf.bytes &&
           cnf.bytes <= SECTOR_BYTES && (cnf.lba == PATCH_SECTOR) != (udf->lba == PATCH_SECTOR);
}

bool half_patched(const Volume_Map& map)
{
    return patched_apart(map) && udf_repoints_system_cnf(map, Sector_Shift{0, 0});
}

bool check_half_patch(const Image_File& image, const Volume_Map& map, std::string* err)
{
    if (!patched_apart(map))
        return true;
    const size_t n = static_cast<size_t>(map.extents[static_cast<size_t>(map.named_file)].bytes);
    std::vector<uint8_t> there(n), old(n);
    std::string why;
    if (!read_bytes(image, sector_offset(PATCH_SECTOR), there.data(), n, &why) ||
        !read_bytes(image, sector_offset(old_place(map)), old.data(), n, &why)) {
        *err = "Error: " + why;
        return false;
    }
    if (there == old)
        return true;
    *err = "Error: " + std::string(PATCHED_FILE) + " of " + image.name + " is named at sector " +
           std::to_string(PATCH_SECTOR) + " by one root directory and at sector " + std::to_string(old_place(map)) +
           " by the other, which hold different bytes; both must name the same data";
    return false;
}

std::string half_patch_warning(const Volume_Map& map, const char* name)
{
    if (!half_patched(map))
        return std::string();
    const bool iso_done = map.extents[static_cast<size_t>(map.named_file)].lba == PATCH_SECTOR;
    return std::string("Warning: ") + PATCHED_FILE + " of " + name +
           " is half patched (a patch stopped between its writes): the " + (iso_done ? "ISO 9660" : "UDF") +
           " root directory names its bytes at sector " + std::to_string(PATCH_SECTOR) + ", the " +
           (iso_done ? "UDF" : "ISO 9660") + " one the same bytes at sector " + std::to_string(old_place(map)) +
           "; both are pointed at sector " + std::to_string(PATCH_SECTOR) + " now";
}
