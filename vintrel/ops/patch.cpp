#include "ops/patch.h"

#include <vector>

#include "fileio/copy.h"
#include "disc/descriptors.h"
#include "disc/geometry.h"
#include "ops/checks.h"
#include "ops/console.h"
#include "ops/field_writes.h"
#include "ops/patch_target.h"
#include "ops/step_hook.h"
#include "ops/system_cnf.h"

namespace {

// An image that ends before the patch sector is made to end with that whole sector, so it
// stays a whole number of sectors, and its volume space is made to take it in.
bool extend_to_patch_sector(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift,
                            uint32_t* extended_to, std::string* why)
{
    const uint64_t needed = sector_offset(PATCH_SECTOR + 1);
    Image_File now = image;
    if (!measure_image(&now, why))
        return false;
    if (now.length >= needed)
        return true;
    const int rc = extend_with_zeros(image.fd, needed, nullptr);
    if (rc != 0) {
        *why = write_failure(image, rc);
        return false;
    }
    std::vector<Field_Write> writes;
    for (const Map_Descriptor& d : map.descriptors) {
        const uint64_t grown = uint64_t(d.volume_space) + shift.count;
        const uint32_t space = grown < PATCH_SECTOR + 1 ? PATCH_SECTOR + 1 : static_cast<uint32_t>(grown);
        writes.push_back(both32_write(moved_offset(sector_offset(d.sector) + VD_VOLUME_SPACE_SIZE, shift), space));
    }
    *extended_to = PATCH_SECTOR + 1;
    return apply_field_writes(image, writes, {}, why);
}

// Points every field that names the structure at the patch sector.
bool point_at_patch_sector(const Image_File& image, const Volume_Map& map, int structure, const Sector_Shift& shift,
                           std::string* why)
{
    std::vector<Field_Write> writes;
    for (const Pointer_Field& p : map.extents[static_cast<size_t>(structure)].pointers)
        writes.push_back(pointer_write(p, PATCH_SECTOR, shift));
    return apply_field_writes(image, writes, moved_units(map.tag_units, shift), why);
}

// Points every field that names SYSTEM.CNF at the patch sector: the ISO 9660 (and Joliet)
// records, then the UDF side's where its partition reaches it. With durable each side is
// synced before the next is written, so a run stopped between them leaves one side done and
// the other untouched, which a later run completes (half_patch.h).
bool repoint(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, bool durable,
             std::string* why)
{
    if (!point_at_patch_sector(image, map, map.named_file, shift, why) || (durable && !sync_image(image, true, why)))
        return false;
    step_done("repointed", image.fd);
    return !udf_repoints_system_cnf(map, shift) || point_at_patch_sector(image, map, map.udf.named_file, shift, why);
}

}  // namespace

bool patch_for_gs2(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, bool durable,
                   uint32_t* extended_to, std::string* err)
{
    say("Patching For GS2...");
    if (!check_system_cnf(map, image.name.c_str(), err))
        return false;
    std::vector<uint8_t> data;
    if (!read_patched_file(image, map, shift, &data, err))
        return false;
    std::string why;
    // The bytes go to the patch sector before any field names it, so no field ever names a
    // sector that does not yet hold the file. An image that ends before the sector is extended
    // first: written there, a SYSTEM.CNF of a whole sector would itself make the image long
    // enough, and its volume space would not be grown.
    bool ok = extend_to_patch_sector(image, map, shift, extended_to, &why) &&
              write_bytes(image, sector_offset(PATCH_SECTOR), data.data(), data.size(), &why) &&
              (!durable || sync_image(image, true, &why));
    if (ok) {
        step_done("copied", image.fd);
        ok = repoint(image, map, shift, durable, &why);
    }
    if (!ok) {
        *err = "Error: " + why;
        return false;
    }
    say("Done.\n");
    return true;
}
