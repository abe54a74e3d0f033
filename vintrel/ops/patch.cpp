#include "ops/patch.h"

#include <algorithm>
#include <vector>

#include "fileio/copy.h"
#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "disc/geometry.h"
#include "disc/udf/layout.h"
#include "disc/udf/tag.h"
#include "ops/checks.h"
#include "ops/console.h"
#include "ops/field_writes.h"
#include "ops/half_patch.h"
#include "ops/patch_target.h"
#include "ops/step_hook.h"
#include "ops/system_cnf.h"

namespace {

// Writes a copy of the anchor at sector 256 at the sector last, its tag naming its new place:
// UDF readers look for the second anchor at the image's last sector (ECMA-167 3/8.4.2.1).
bool anchor_at(const Image_File& image, uint32_t last, std::string* why)
{
    uint8_t d[SECTOR_BYTES];
    if (!read_bytes(image, sector_offset(UDF_ANCHOR_SECTOR), d, sizeof d, why))
        return false;
    write_le32(d + TAG_LOCATION, last);
    retag(d);
    return write_bytes(image, sector_offset(last), d, sizeof d, why);
}

// An image that ends before the patch sector is made to end with that whole sector, so it
// stays a whole number of sectors, and its volume space is made to take it in. A UDF image
// gets one sector more, which holds an anchor: its last sector must.
bool extend_to_patch_sector(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift,
                            uint32_t* extended_to, std::string* why)
{
    const uint32_t sectors = PATCH_SECTOR + (map.udf.present ? 2 : 1);
    const uint64_t needed = sector_offset(sectors);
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
    if (map.udf.present && !anchor_at(image, sectors - 1, why))
        return false;
    std::vector<Field_Write> writes;
    // The partition descriptors of both sequences and the integrity descriptor's size table
    // (ECMA-167 3/10.5, 3/10.10), their tags written again.
    const uint32_t partition = udf_partition_grown_to_patch(map, shift);
    if (partition != 0)
        for (uint64_t f : map.udf.length_fields)
            writes.push_back(le32_write(moved_offset(f, shift), partition));
    for (const Map_Descriptor& d : map.descriptors) {
        const uint64_t grown = uint64_t(d.volume_space) + shift.count;
        const uint32_t space = grown < sectors ? sectors : static_cast<uint32_t>(grown);
        writes.push_back(both32_write(moved_offset(sector_offset(d.sector) + VD_VOLUME_SPACE_SIZE, shift), space));
    }
    *extended_to = sectors;
    return apply_field_writes(image, writes, moved_units(map.tag_units, shift), why);
}

// In a new image, clears the sectors SYSTEM.CNF's data moved to with the hole once every side
// names the patch sector and nothing else lies there: left as they are, they can read as data
// past the last file (7z reports data after the end of the archive). Not where a structure
// that is not moved (an HFS side) may name them too.
bool clear_old_copy(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, std::string* why)
{
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    const bool udf_repointed = udf_repoints_system_cnf(map, shift);
    if (cnf.sectors == 0 || shift.count == 0 || cnf.lba < shift.start || !map.foreign.empty() ||
        moved_sector(cnf.lba, shift) == PATCH_SECTOR)
        return true;
    for (size_t i = 0; i < map.extents.size(); ++i) {
        const Map_Extent& e = map.extents[i];
        const int index = static_cast<int>(i);
        if (index == map.named_file || (udf_repointed && index == map.udf.named_file))
            continue;
        if (e.sectors > 0 && e.lba < uint64_t(cnf.lba) + cnf.sectors && cnf.lba < uint64_t(e.lba) + e.sectors)
            return true;
    }
    const std::vector<uint8_t> zeros(sector_offset(cnf.sectors), 0);
    return write_bytes(image, sector_offset(moved_sector(cnf.lba, shift)), zeros.data(), zeros.size(), why);
}

// Every field that names the structure, pointed at the patch sector.
void point_at_patch_sector(const Volume_Map& map, int structure, const Sector_Shift& shift,
                           std::vector<Field_Write>* writes)
{
    for (const Pointer_Field& p : map.extents[static_cast<size_t>(structure)].pointers)
        writes->push_back(pointer_write(p, PATCH_SECTOR, shift));
}

// Points every field that names SYSTEM.CNF at the patch sector: the ISO 9660 and Joliet
// records (a Joliet record left naming a copy of its own by a patch stopped between them
// too), then the UDF side's where its partition reaches it. With durable each side is synced
// before the next is written, so a run stopped between them leaves one side done and the
// other untouched; a later run completes either (half_patch.h).
bool repoint(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, bool durable,
             std::string* why)
{
    std::vector<Field_Write> records;
    point_at_patch_sector(map, map.named_file, shift, &records);
    if (joliet_copy(map) >= 0)
        point_at_patch_sector(map, joliet_copy(map), shift, &records);
    const std::vector<Tag_Unit> units = moved_units(map.tag_units, shift);
    const size_t first = std::min<size_t>(1, records.size());
    const std::vector<Field_Write> rest(records.begin() + first, records.end());
    records.resize(first);
    if (!apply_field_writes(image, records, units, why))
        return false;
    step_done("first record", image.fd);
    if (!apply_field_writes(image, rest, units, why) || (durable && !sync_image(image, true, why)))
        return false;
    step_done("repointed", image.fd);
    if (!udf_repoints_system_cnf(map, shift))
        return true;
    std::vector<Field_Write> udf;
    point_at_patch_sector(map, map.udf.named_file, shift, &udf);
    return apply_field_writes(image, udf, units, why);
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
        ok = repoint(image, map, shift, durable, &why) && (durable || clear_old_copy(image, map, shift, &why));
    }
    if (!ok) {
        *err = "Error: " + why;
        return false;
    }
    say("Done.\n");
    return true;
}
