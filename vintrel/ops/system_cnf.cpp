#include "ops/system_cnf.h"

#include "disc/geometry.h"
#include "ops/patch_target.h"

bool udf_repoints_system_cnf(const Volume_Map& map, const Sector_Shift& shift)
{
    if (map.udf.named_file < 0)
        return false;
    const uint64_t start = moved_sector(map.udf.partition_start, shift);
    const uint64_t length = grown_length(map.udf.partition_start, map.udf.partition_length, shift);
    return start <= PATCH_SECTOR && PATCH_SECTOR < start + length;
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
