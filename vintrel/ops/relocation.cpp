#include "ops/relocation.h"

#include <vector>

#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "disc/foreign.h"
#include "disc/geometry.h"
#include "disc/udf/layout.h"
#include "disc/udf/tag.h"
#include "ops/console.h"
#include "ops/field_writes.h"
#include "ops/step_hook.h"

namespace {

// Writes, in the new image, every field of the source's map that names a structure at or past
// the hole's start, moved on by the hole's sectors (a field itself lying past the start is found
// at its moved place), every volume space size grown by the count, the UDF partition's start,
// length and anchors, and the MBR partitions moved or grown. Gives false with the reason.
bool move_fields(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, std::string* why)
{
    std::vector<Field_Write> writes;
    for (const Map_Extent& e : map.extents) {
        const uint32_t moved = static_cast<uint32_t>(moved_sector(e.lba, shift));
        for (const Pointer_Field& p : e.pointers)
            // A field counted from a partition changes when the partition moves, too.
            if (e.lba >= shift.start || (p.form == Field_Form::Udf_Rel32 && p.base >= shift.start))
                writes.push_back(pointer_write(p, moved, shift));
    }
    if (shift.count != 0) {
        for (const Map_Descriptor& d : map.descriptors)
            writes.push_back(both32_write(moved_offset(sector_offset(d.sector) + VD_VOLUME_SPACE_SIZE, shift),
                                          d.volume_space + shift.count));
    }
    const Udf_Volume& udf = map.udf;
    for (uint64_t f : udf.start_fields)
        writes.push_back(
            le32_write(moved_offset(f, shift), static_cast<uint32_t>(moved_sector(udf.partition_start, shift))));
    for (uint64_t f : udf.length_fields)
        writes.push_back(
            le32_write(moved_offset(f, shift), grown_length(udf.partition_start, udf.partition_length, shift)));
    for (const Udf_Anchor& a : udf.anchors) {
        const uint64_t at = sector_offset(static_cast<uint32_t>(moved_sector(a.sector, shift)));
        writes.push_back(le32_write(at + TAG_LOCATION, static_cast<uint32_t>(moved_sector(a.sector, shift))));
        const uint32_t main = static_cast<uint32_t>(moved_sector(a.main_lba, shift));
        const uint32_t reserve = static_cast<uint32_t>(moved_sector(a.reserve_lba, shift));
        writes.push_back(le32_write(at + anchor::MAIN_SEQUENCE + extent_ad::LOCATION, main));
        writes.push_back(le32_write(at + anchor::RESERVE_SEQUENCE + extent_ad::LOCATION, reserve));
    }
    for (const Mbr_Partition& p : map.partitions) {
        const Mbr_Partition q = moved_partition(p, shift);
        writes.push_back(le32_write(moved_offset(mbr_start_field(p.slot), shift), q.start));
        writes.push_back(le32_write(moved_offset(mbr_count_field(p.slot), shift), q.count));
    }
    return apply_field_writes(image, writes, moved_units(map.tag_units, shift), why);
}

// A UDF anchor at the last sector but 255 (ECMA-167 3/8.4.2.1) that lies before the hole does
// not move, so the longer new image has none at that place; a copy is written there when the
// place lies in the hole, where nothing else is. Gives false with the error line.
bool copy_end_anchor(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, std::string* err)
{
    const uint64_t old_sectors = map.image_bytes / SECTOR_BYTES;
    const uint64_t new_sectors = old_sectors + shift.count;
    if (!map.udf.present || shift.count == 0 || new_sectors < 256)
        return true;
    const uint64_t place = new_sectors - 256;
    for (const Udf_Anchor& a : map.udf.anchors) {
        if (uint64_t(a.sector) + 256 != old_sectors || a.sector >= shift.start || place < shift.start ||
            place >= uint64_t(shift.start) + shift.count)
            continue;
        uint8_t d[SECTOR_BYTES];
        std::string why;
        if (!read_bytes(image, sector_offset(a.sector), d, sizeof d, &why)) {
            *err = "Error: " + why;
            return false;
        }
        write_le32(d + TAG_LOCATION, static_cast<uint32_t>(place));
        const uint32_t main = static_cast<uint32_t>(moved_sector(a.main_lba, shift));
        const uint32_t reserve = static_cast<uint32_t>(moved_sector(a.reserve_lba, shift));
        write_le32(d + anchor::MAIN_SEQUENCE + extent_ad::LOCATION, main);
        write_le32(d + anchor::RESERVE_SEQUENCE + extent_ad::LOCATION, reserve);
        retag(d);
        if (!write_bytes(image, sector_offset(static_cast<uint32_t>(place)), d, sizeof d, &why)) {
            *err = "Error: " + why;
            return false;
        }
        return true;
    }
    return true;
}

}  // namespace

bool reindex_toc(const Image_File& image, uint32_t StartLBA, uint32_t count, uint32_t SectorSize, Job_Settings& job,
                 const Volume_Map& map, std::string* err)
{
    (void)SectorSize;  // every field is written in 2048-byte sectors
    say("Reindexing TOC\nPlease Wait...\n");
    const Sector_Shift shift{StartLBA, count};
    std::string why;
    if (!move_fields(image, map, shift, &why)) {
        *err = "Error: " + why;
        return false;
    }
    if (!copy_end_anchor(image, map, shift, err))
        return false;
    step_done("relocated", image.fd);
    job.RootDirLBA = map.root_lba;
    job.SizeOfRootDir = map.root_size;
    say("Done Reindexing TOC.\n");
    return true;
}
