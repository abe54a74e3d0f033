#include "disc/udf/reader.h"

#include "disc/geometry.h"
#include "disc/udf/tag.h"

bool read_sectors(Udf_Reader& r, uint32_t lba, uint32_t sectors, std::vector<uint8_t>& buffer, const char* what,
                  std::string* err)
{
    buffer.resize(static_cast<size_t>(sectors) * SECTOR_BYTES);
    return read_image(r.b.image, sector_offset(lba), buffer.data(), buffer.size(), what, err);
}

bool sound(const uint8_t* d, size_t available, std::initializer_list<uint16_t> ids, uint32_t location,
           const std::string& what, uint64_t at, std::string* err)
{
    std::string why;
    if (tag_sound(d, available, ids, location, &why))
        return true;
    *err = "the UDF " + what + " at sector " + std::to_string(at / SECTOR_BYTES) + " " + why;
    return false;
}

void add_unit(Udf_Reader& r, uint64_t offset, const uint8_t* d)
{
    r.b.map.tag_units.push_back({offset, tagged_length(d)});
}

Pointer_Field relative(const Udf_Reader& r, uint64_t offset, uint32_t delta)
{
    return pointer_at(offset, Field_Form::Udf_Rel32, delta, r.partition_start);
}

bool inside_partition(const Udf_Reader& r, uint32_t block, uint64_t bytes, const std::string& what, std::string* err)
{
    if (uint64_t(block) + sectors_for(bytes) <= r.partition_length)
        return true;
    *err = "the UDF " + what + " at block " + std::to_string(block) + " runs past the end of its partition";
    return false;
}
