#include "disc/udf/volume.h"

#include <algorithm>
#include <cstring>

#include "disc/byte_order.h"
#include "disc/geometry.h"
#include "disc/udf/layout.h"
#include "disc/udf/tag.h"
#include "disc/udf/anchors.h"

namespace {

// Bounds on what the image's contents can make the reader do.
constexpr uint32_t SEQUENCE_MAX_SECTORS = 64;  // descriptors read from one sequence
constexpr int POINTER_HOPS = 8;                // sequences continued by pointers
constexpr uint32_t VRS_SEARCH = 16;            // sectors searched for BEA01/NSR0x

// A partition's description: its start and length fields and, in its header, the space
// tables that name blocks of it.
bool read_partition(Udf_Reader& r, const uint8_t* d, uint64_t at, std::string* err)
{
    const int number = read_le16(d + partition_desc::NUMBER);
    const uint32_t start = read_le32(d + partition_desc::STARTING_LOCATION);
    const uint32_t length = read_le32(d + partition_desc::LENGTH);
    if (r.have_partition && number != r.partition_number) {
        *err = "the UDF volume has more than one partition, which vintrel cannot move";
        return false;
    }
    if (r.have_partition && (start != r.partition_start || length != r.partition_length)) {
        *err = "the UDF partition descriptors of the two sequences disagree";
        return false;
    }
    if (uint64_t(start) + length > r.b.image.length / SECTOR_BYTES + 1) {
        *err = "the UDF partition at sector " + std::to_string(start) + " runs past the end of the image";
        return false;
    }
    r.have_partition = true;
    r.partition_number = number;
    r.partition_start = start;
    r.partition_length = length;
    r.b.map.udf.start_fields.push_back(at + partition_desc::STARTING_LOCATION);
    r.b.map.udf.length_fields.push_back(at + partition_desc::LENGTH);
    for (uint32_t i = 0; i < partition_desc::HEADER_TABLES; ++i) {
        const uint32_t ad = partition_desc::CONTENTS_USE + short_ad::BYTES * i;
        const uint32_t bytes = read_le32(d + ad) & 0x3FFFFFFF;
        if (bytes == 0)
            continue;
        const uint32_t block = read_le32(d + ad + short_ad::POSITION);
        if (!inside_partition(r, block, bytes, "partition space table", err))
            return false;
        const int e = add_extent(r.b, Extent_Kind::Udf_Space, start + block, bytes, "UDF partition space table");
        add_pointer(r.b, e, relative(r, at + ad + short_ad::POSITION));
    }
    return true;
}

// The logical volume descriptor: its block size, its one partition map, the file set's
// place and the integrity sequence.
bool read_logical_volume(Udf_Reader& r, const uint8_t* d, uint64_t at, std::string* err)
{
    namespace lvd = logical_volume_desc;
    if (read_le32(d + lvd::BLOCK_SIZE) != SECTOR_BYTES) {
        *err = "the UDF logical volume has blocks of " + std::to_string(read_le32(d + lvd::BLOCK_SIZE)) +
               " bytes, not 2048";
        return false;
    }
    const uint32_t maps = read_le32(d + lvd::MAP_COUNT);
    if (maps != 1) {
        *err = "the UDF logical volume has " + std::to_string(maps) + " partition maps; vintrel moves one";
        return false;
    }
    const uint8_t* map = d + lvd::PARTITION_MAPS;
    if (map[partition_map::TYPE] != 1) {
        const char* id = reinterpret_cast<const char*>(map + partition_map::TYPE_2_IDENTIFIER);
        const std::string kind(id, strnlen(id, partition_map::TYPE_2_IDENTIFIER_BYTES));
        *err = "the UDF logical volume uses a " + (kind.empty() ? std::string("type 2") : kind) +
               " partition map, which vintrel cannot move";
        return false;
    }
    if (read_le16(d + lvd::CONTENTS_USE + long_ad::PARTITION) != 0) {
        *err = "the UDF file set lies in an unknown partition";
        return false;
    }
    r.file_set_block = read_le32(d + lvd::CONTENTS_USE + long_ad::BLOCK);
    r.have_file_set = true;
    r.file_set_fields.push_back(pointer_at(at + lvd::CONTENTS_USE + long_ad::BLOCK, Field_Form::Udf_Rel32));
    const uint32_t integrity_bytes = read_le32(d + lvd::INTEGRITY_SEQUENCE + extent_ad::LENGTH);
    if (integrity_bytes != 0) {
        const uint32_t location = lvd::INTEGRITY_SEQUENCE + extent_ad::LOCATION;
        const int e = add_extent(r.b, Extent_Kind::Udf_Integrity, read_le32(d + location), integrity_bytes,
                                 "UDF integrity sequence");
        add_pointer(r.b, e, pointer_at(at + location, Field_Form::Le32));
    }
    return true;
}

// The unallocated space descriptor's extents.
void read_unallocated(Udf_Reader& r, const uint8_t* d, uint64_t at)
{
    const uint32_t most = (SECTOR_BYTES - unallocated_desc::EXTENTS) / 8;
    const uint32_t count = std::min<uint32_t>(read_le32(d + unallocated_desc::COUNT), most);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t ad = unallocated_desc::EXTENTS + 8 * i;
        if (read_le32(d + ad + extent_ad::LENGTH) == 0)
            continue;
        const int e = add_extent(r.b, Extent_Kind::Udf_Space, read_le32(d + ad + extent_ad::LOCATION),
                                 read_le32(d + ad + extent_ad::LENGTH), "UDF unallocated space");
        add_pointer(r.b, e, pointer_at(at + ad + extent_ad::LOCATION, Field_Form::Le32));
    }
}

// What one descriptor of a sequence adds: a pointer sets where the sequence goes on.
bool read_volume_descriptor(Udf_Reader& r, const uint8_t* d, uint64_t at, const std::string& name, uint32_t* lba,
                            uint32_t* bytes, bool* next, std::string* err)
{
    switch (tag_identifier(d)) {
    case TAG_POINTER: {
        const uint32_t field = pointer_desc::NEXT_SEQUENCE;
        *bytes = read_le32(d + field + extent_ad::LENGTH);
        *lba = read_le32(d + field + extent_ad::LOCATION);
        const int e =
            add_extent(r.b, Extent_Kind::Udf_Sequence, *lba, *bytes, "UDF " + name + " volume descriptor sequence");
        add_pointer(r.b, e, pointer_at(at + field + extent_ad::LOCATION, Field_Form::Le32));
        *next = true;
        return true;
    }
    case TAG_PARTITION:
        return read_partition(r, d, at, err);
    case TAG_LOGICAL_VOLUME:
        return read_logical_volume(r, d, at, err);
    case TAG_UNALLOCATED_SPACE:
        read_unallocated(r, d, at);
        return true;
    default:
        return true;
    }
}

// Reads a volume descriptor sequence from the extent at lba, continued by pointers.
bool read_sequence(Udf_Reader& r, uint32_t lba, uint32_t bytes, const std::string& name, std::string* err)
{
    std::vector<uint8_t> s;
    for (int hop = 0; hop < POINTER_HOPS; ++hop) {
        const uint32_t sectors = std::min<uint32_t>(static_cast<uint32_t>(sectors_for(bytes)), SEQUENCE_MAX_SECTORS);
        const int seq =
            add_extent(r.b, Extent_Kind::Udf_Sequence, lba, bytes, "UDF " + name + " volume descriptor sequence");
        if (!read_sectors(r, lba, sectors, s, "a UDF volume descriptor sequence", err))
            return false;
        const uint32_t first = lba;
        bool next = false;
        for (uint32_t i = 0; i < sectors && !next; ++i) {
            const uint8_t* d = &s[i * SECTOR_BYTES];
            const uint64_t at = sector_offset(first + i);
            if (!sound(d, SECTOR_BYTES,
                       {TAG_PRIMARY, TAG_POINTER, TAG_IMPLEMENTATION_USE, TAG_PARTITION, TAG_LOGICAL_VOLUME,
                        TAG_UNALLOCATED_SPACE, TAG_TERMINATING},
                       first + i, "volume descriptor", at, err))
                return false;
            add_unit(r, at, d);
            add_pointer(r.b, seq, pointer_at(at + TAG_LOCATION, Field_Form::Le32, i));
            if (tag_identifier(d) == TAG_TERMINATING)
                return true;
            if (!read_volume_descriptor(r, d, at, name, &lba, &bytes, &next, err))
                return false;
        }
        if (!next)
            return true;
    }
    *err = "the UDF " + name + " volume descriptor sequence goes on past " + std::to_string(POINTER_HOPS) + " pointers";
    return false;
}

// Reads one integrity sequence (3/10.10): its descriptors and the partition's size in its
// table, following the next extents it names.
bool read_integrity(Udf_Reader& r, uint32_t lba, uint32_t bytes, std::string* err)
{
    namespace lvid = integrity_desc;
    std::vector<uint8_t> s;
    for (int hop = 0; hop < POINTER_HOPS && bytes != 0; ++hop) {
        const int seq = add_extent(r.b, Extent_Kind::Udf_Integrity, lba, bytes, "UDF integrity sequence");
        const uint32_t sectors = std::min<uint32_t>(static_cast<uint32_t>(sectors_for(bytes)), SEQUENCE_MAX_SECTORS);
        if (!read_sectors(r, lba, sectors, s, "the UDF integrity sequence", err))
            return false;
        uint32_t next_bytes = 0, next_lba = 0;
        for (uint32_t i = 0; i < sectors; ++i) {
            const uint8_t* d = &s[i * SECTOR_BYTES];
            const uint64_t at = sector_offset(lba + i);
            // An integrity sequence may end in unrecorded sectors.
            if (tag_identifier(d) == 0)
                break;
            if (!sound(d, SECTOR_BYTES, {TAG_INTEGRITY, TAG_TERMINATING}, lba + i, "integrity descriptor", at, err))
                return false;
            add_unit(r, at, d);
            add_pointer(r.b, seq, pointer_at(at + TAG_LOCATION, Field_Form::Le32, i));
            if (tag_identifier(d) == TAG_TERMINATING)
                break;
            if (read_le32(d + lvid::PARTITION_COUNT) != 1 || lvid::FREE_SPACE_TABLE + 8 > tagged_length(d)) {
                *err = "the UDF integrity descriptor at sector " + std::to_string(lba + i) +
                       " does not describe one partition";
                return false;
            }
            // Free space table, then size table, one entry each.
            r.b.map.udf.length_fields.push_back(at + lvid::FREE_SPACE_TABLE + 4);
            next_bytes = read_le32(d + lvid::NEXT_EXTENT + extent_ad::LENGTH);
            next_lba = read_le32(d + lvid::NEXT_EXTENT + extent_ad::LOCATION);
            if (next_bytes != 0) {
                const int e =
                    add_extent(r.b, Extent_Kind::Udf_Integrity, next_lba, next_bytes, "UDF integrity sequence");
                add_pointer(r.b, e, pointer_at(at + lvid::NEXT_EXTENT + extent_ad::LOCATION, Field_Form::Le32));
            }
        }
        lba = next_lba;
        bytes = next_bytes;
    }
    return true;
}

}  // namespace

bool recognised(Udf_Reader& r, const std::vector<uint32_t>& set_ends, bool* found, std::string* err)
{
    uint8_t s[SECTOR_BYTES];
    *found = false;
    for (uint32_t end : set_ends) {
        for (uint32_t n = 1; n <= VRS_SEARCH && !*found; ++n) {
            const uint64_t off = sector_offset(end + n);
            if (off + SECTOR_BYTES > r.b.image.length)
                break;
            if (!read_image(r.b.image, off, s, sizeof s, "the volume recognition sequence", err))
                return false;
            *found = std::memcmp(s + 1, "NSR02", 5) == 0 || std::memcmp(s + 1, "NSR03", 5) == 0;
        }
    }
    return true;
}

bool read_anchor(Udf_Reader& r, uint32_t sector, Udf_Anchor* anchor, std::string* err)
{
    uint8_t d[SECTOR_BYTES];
    if (!read_image(r.b.image, sector_offset(sector), d, sizeof d, "a UDF anchor", err))
        return false;
    std::string why;
    if (!tag_sound(d, sizeof d, {TAG_ANCHOR}, sector, &why)) {
        *err = "the UDF anchor at sector " + std::to_string(sector) + " " + why;
        return false;
    }
    const uint32_t main = anchor::MAIN_SEQUENCE, reserve = anchor::RESERVE_SEQUENCE;
    *anchor = {sector, read_le32(d + main + extent_ad::LOCATION), read_le32(d + main + extent_ad::LENGTH),
               read_le32(d + reserve + extent_ad::LOCATION), read_le32(d + reserve + extent_ad::LENGTH)};
    add_unit(r, sector_offset(sector), d);
    return true;
}

bool read_sequences(Udf_Reader& r, const Udf_Anchor& anchor, std::string* err)
{
    if (!read_sequence(r, anchor.main_lba, anchor.main_length, "main", err) ||
        (anchor.reserve_length != 0 && !read_sequence(r, anchor.reserve_lba, anchor.reserve_length, "reserve", err)))
        return false;
    if (!r.have_partition || !r.have_file_set) {
        *err = "the UDF volume descriptors name no partition or no file set";
        return false;
    }
    return true;
}

void read_further_anchors(Udf_Reader& r)
{
    const uint64_t sectors = r.b.image.length / SECTOR_BYTES;
    const uint64_t partition_end = uint64_t(r.partition_start) + r.partition_length;
    const uint64_t from =
        std::min<uint64_t>(sectors >= 256 ? sectors - 256 : 0, partition_end > 0 ? partition_end - 1 : 0);
    std::string ignored;
    // At most the last 256 sectors and the short tail after the partition (anchor_place).
    for (uint64_t at = from; at < sectors; ++at) {
        Udf_Anchor a{};
        if (at > UDF_ANCHOR_SECTOR && anchor_place(at, sectors, partition_end) &&
            read_anchor(r, static_cast<uint32_t>(at), &a, &ignored))
            r.b.map.udf.anchors.push_back(a);
    }
}

bool read_integrity_sequences(Udf_Reader& r, std::string* err)
{
    std::vector<std::pair<uint32_t, uint32_t>> integrity;
    for (const Map_Extent& e : r.b.map.extents)
        if (e.kind == Extent_Kind::Udf_Integrity)
            integrity.push_back({e.lba, static_cast<uint32_t>(e.bytes)});
    for (const auto& [lba, bytes] : integrity)
        if (!read_integrity(r, lba, bytes, err))
            return false;
    return true;
}
