#include "ops/system_cnf.h"

#include "disc/geometry.h"
#include "ops/patch_target.h"

uint32_t udf_partition_grown_to_patch(const Volume_Map& map, const Sector_Shift& shift)
{
    const Udf_Volume& udf = map.udf;
    if (!udf.present || udf.named_file < 0 ||
        map.image_bytes + sector_offset(shift.count) >= sector_offset(PATCH_SECTOR + 2))
        return 0;
    const uint64_t start = moved_sector(udf.partition_start, shift);
    const uint64_t end = start + grown_length(udf.partition_start, udf.partition_length, shift);
    // Nothing may lie where the partition would grow: the new sectors are its free space.
    if (!map.foreign.empty())
        return 0;
    for (const Map_Extent& e : map.extents)
        if (e.kind == Extent_Kind::Udf_Space || (e.sectors > 0 && moved_sector(e.lba, shift) >= end))
            return 0;
    return start <= PATCH_SECTOR && end <= PATCH_SECTOR ? static_cast<uint32_t>(PATCH_SECTOR + 1 - start) : 0;
}

bool udf_repoints_system_cnf(const Volume_Map& map, const Sector_Shift& shift)
{
    if (map.udf.named_file < 0)
        return false;
    const uint64_t start = moved_sector(map.udf.partition_start, shift);
    const uint64_t length = grown_length(map.udf.partition_start, map.udf.partition_length, shift);
    return (start <= PATCH_SECTOR && PATCH_SECTOR < start + length) || udf_partition_grown_to_patch(map, shift) != 0;
}

bool read_patched_file(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift,
                       std::vector<uint8_t>* bytes, std::string* err)
{
    bytes->clear();
    if (map.named_file < 0)
        return true;
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    bytes->resize(static_cast<size_t>(cnf.bytes));
    std::string why;
    if (read_bytes(image, moved_data_offset(cnf, shift), bytes->data(), bytes->size(), &why))
        return true;
    *err = "Error: " + why;
    return false;
}
