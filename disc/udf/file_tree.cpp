#include "disc/udf/file_tree.h"

#include <algorithm>

#include "disc/byte_order.h"
#include "disc/geometry.h"
#include "disc/record.h"
#include "disc/udf/layout.h"
#include "disc/udf/tag.h"

namespace {

// Bounds on what the image's contents can make the reader do.
constexpr unsigned DEPTH_LIMIT = 64;             // directory levels
constexpr uint32_t ALLOCATION_HOPS = 4096;       // allocation extents of one file
constexpr uint64_t DIRECTORY_LIMIT = 64u << 20;  // bytes of one directory

namespace fid = file_identifier_desc;

// A run of a directory's bytes: where it lies in the image and which structure holds it.
struct Segment {
    uint64_t data;    // offset in the directory's bytes
    uint64_t image;   // byte of the image
    uint64_t length;
    int extent;       // the structure whose sectors hold it
};

// A directory's recorded bytes, gathered from its extents, and where each run lies.
struct Directory_Bytes {
    std::vector<uint8_t> data;
    std::vector<Segment> segments;
};

// One file entry being read, and what it found.
struct Entry_Walk {
    Udf_Reader& r;
    unsigned depth;
    std::string path;
    bool directory;
    bool root;
    Entry_Data data;
};

// One list of allocation descriptors (4/12): where it lies and how its descriptors are laid out.
struct Allocation_List {
    const uint8_t* list;
    uint32_t length;
    uint64_t at;  // byte of the image where the list starts
    uint32_t size, block_field, partition_field;
};

bool walk_entry(Udf_Reader& r, uint32_t block, const Pointer_Field& named_by, const std::string& path, unsigned depth,
                bool root, Entry_Data* data, std::string* err);

// An OSTA compressed unicode name (UDF 2.1.1) in letters that messages can show.
std::string osta_name(const uint8_t* p, size_t n)
{
    std::string out;
    if (n == 0)
        return out;
    if (p[0] == 16) {
        for (size_t i = 1; i + 1 < n; i += 2)
            out += p[i] == 0 && p[i + 1] >= 0x20 && p[i + 1] < 0x7F ? static_cast<char>(p[i + 1]) : '?';
    } else {
        out.assign(reinterpret_cast<const char*>(p + 1), n - 1);
    }
    return out;
}

// Checks and records the file identifier at byte pos of the directory's bytes; length gets the
// bytes it takes (4/14.4).
bool take_identifier(Entry_Walk& w, const Directory_Bytes& dir, size_t pos, size_t* length, uint64_t* at,
                     std::string* err)
{
    Udf_Reader& r = w.r;
    const Segment* seg = nullptr;
    for (const Segment& s : dir.segments)
        if (pos >= s.data && pos < s.data + s.length)
            seg = &s;
    const uint8_t* d = &dir.data[pos];
    *length = (fid::FIXED_BYTES + read_le16(d + fid::IMPLEMENTATION_USE_LENGTH) + d[fid::IDENTIFIER_LENGTH] + 3) &
              ~size_t(3);
    if (seg == nullptr || pos + *length > seg->data + seg->length) {
        *err = "a UDF file identifier of " + w.path + " crosses the end of its extent";
        return false;
    }
    *at = seg->image + (pos - seg->data);
    const uint32_t block = static_cast<uint32_t>(*at / SECTOR_BYTES - r.partition_start);
    if (!sound(d, dir.data.size() - pos, {TAG_FILE_IDENTIFIER}, block, "file identifier", *at, err))
        return false;
    add_unit(r, *at, d);
    const Map_Extent& holder = r.b.map.extents[static_cast<size_t>(seg->extent)];
    const uint32_t sector_in_holder = static_cast<uint32_t>(*at / SECTOR_BYTES - holder.lba);
    add_pointer(r.b, seg->extent, relative(r, *at + TAG_LOCATION, sector_in_holder));
    return true;
}

// Reads the file identifiers of a directory from its bytes, walking each entry they name.
bool read_identifiers(Entry_Walk& w, const Directory_Bytes& dir, std::string* err)
{
    Udf_Reader& r = w.r;
    size_t pos = 0;
    // Each identifier takes at least FIXED_BYTES, so the loop ends with the data.
    while (pos + fid::FIXED_BYTES <= dir.data.size()) {
        size_t length = 0;
        uint64_t at = 0;
        if (!take_identifier(w, dir, pos, &length, &at, err))
            return false;
        const uint8_t* d = &dir.data[pos];
        pos += length;
        const uint8_t characteristics = d[fid::CHARACTERISTICS];
        const uint32_t child = read_le32(d + fid::ICB + long_ad::BLOCK);
        const Pointer_Field icb = relative(r, at + fid::ICB + long_ad::BLOCK);
        if ((characteristics & fid::IS_DELETED) != 0 || read_le32(d + fid::ICB) == 0)
            continue;
        if (read_le16(d + fid::ICB + long_ad::PARTITION) != 0) {
            *err = "a UDF file identifier of " + w.path + " names an unknown partition";
            return false;
        }
        if ((characteristics & fid::IS_PARENT) != 0) {
            r.to_entries.push_back({child, icb});
            continue;
        }
        const std::string name = osta_name(d + fid::FIXED_BYTES + read_le16(d + fid::IMPLEMENTATION_USE_LENGTH),
                                           d[fid::IDENTIFIER_LENGTH]);
        const std::string path = w.path.back() == '/' ? w.path + name : w.path + "/" + name;
        Entry_Data data;
        if (!walk_entry(r, child, icb, path, w.depth + 1, false, &data, err))
            return false;
        // UDF names carry no version number.
        Udf_Volume& udf = r.b.map.udf;
        if (w.root && !udf.named_listed && (characteristics & fid::IS_DIRECTORY) == 0 &&
            identifier_names(name, r.b.map.file_name.c_str(), false)) {
            udf.named_listed = true;
            udf.named_file = data.first;
            udf.named_bytes = data.information;
            udf.named_extents = data.extents;
            udf.named_embedded = data.embedded;
        }
    }
    return true;
}

// Continues an allocation list in the allocation extent descriptor at block (4/14.5).
bool continue_list(Entry_Walk& w, uint32_t block, const Pointer_Field& named, std::vector<uint8_t>& aed,
                   Allocation_List* l, std::string* err)
{
    Udf_Reader& r = w.r;
    const uint32_t lba = r.partition_start + block;
    if (!read_image(r.b.image, sector_offset(lba), aed.data(), aed.size(), "a UDF allocation extent", err) ||
        !sound(aed.data(), aed.size(), {TAG_ALLOCATION_EXTENT}, block, "allocation extent", sector_offset(lba), err))
        return false;
    const int e = add_extent(r.b, Extent_Kind::Udf_Allocation, lba, SECTOR_BYTES, "allocations of " + w.path);
    add_pointer(r.b, e, named);
    add_pointer(r.b, e, relative(r, sector_offset(lba) + TAG_LOCATION));
    add_unit(r, sector_offset(lba), aed.data());
    namespace aed_ = allocation_extent_desc;
    l->length = std::min<uint32_t>(read_le32(&aed[aed_::DESCRIPTORS_LENGTH]), SECTOR_BYTES - aed_::DESCRIPTORS);
    l->list = &aed[aed_::DESCRIPTORS];
    l->at = sector_offset(lba) + aed_::DESCRIPTORS;
    return true;
}

// Adds one recorded extent of the file; a directory's recorded bytes are gathered for its
// identifiers, up to its information length.
bool add_data_extent(Entry_Walk& w, uint32_t lba, uint32_t bytes, bool recorded, const Pointer_Field& named,
                     Directory_Bytes* dir, std::string* err)
{
    Udf_Reader& r = w.r;
    const Extent_Kind kind = w.directory ? Extent_Kind::Udf_Directory : Extent_Kind::Udf_Data;
    const int e = add_extent(r.b, kind, lba, bytes, w.path, w.directory ? 0 : bytes);
    add_pointer(r.b, e, named);
    if (w.data.first < 0)
        w.data.first = e;
    ++w.data.extents;
    const uint64_t information = w.data.information;
    if (!w.directory || !recorded || dir->data.size() >= information)
        return true;
    const uint64_t take = std::min<uint64_t>(bytes, information - dir->data.size());
    if (dir->data.size() + take > DIRECTORY_LIMIT) {
        *err = "the UDF directory " + w.path + " is too large";
        return false;
    }
    dir->segments.push_back({dir->data.size(), sector_offset(lba), take, e});
    const size_t from = dir->data.size();
    dir->data.resize(from + take);
    return read_image(r.b.image, sector_offset(lba), &dir->data[from], take, "a UDF directory", err);
}

// Reads an allocation descriptor list, following allocation extents, adding each extent.
bool read_allocations(Entry_Walk& w, Allocation_List l, Directory_Bytes* dir, std::string* err)
{
    Udf_Reader& r = w.r;
    std::vector<uint8_t> aed(SECTOR_BYTES);
    for (uint32_t hops = 0; hops <= ALLOCATION_HOPS; ++hops) {
        bool continued = false;
        for (uint32_t p = 0; p + l.size <= l.length && !continued; p += l.size) {
            const uint8_t* ad = l.list + p;
            const uint32_t extent_type = read_le32(ad) >> 30, bytes = read_le32(ad) & 0x3FFFFFFF;
            if (bytes == 0)
                break;
            if (extent_type == EXTENT_NOT_ALLOCATED)
                continue;
            if (l.partition_field != 0 && read_le16(ad + l.partition_field) != 0) {
                *err = "an allocation of " + w.path + " names an unknown UDF partition";
                return false;
            }
            const uint32_t block = read_le32(ad + l.block_field);
            const Pointer_Field named = relative(r, l.at + p + l.block_field);
            if (!inside_partition(r, block, bytes, "extent of " + w.path, err))
                return false;
            continued = extent_type == EXTENT_NEXT;
            if (continued ? !continue_list(w, block, named, aed, &l, err)
                          : !add_data_extent(w, r.partition_start + block, bytes, extent_type == EXTENT_RECORDED,
                                             named, dir, err))
                return false;
        }
        if (!continued)
            return true;
    }
    *err = "the allocations of " + w.path + " go on past " + std::to_string(ALLOCATION_HOPS) + " extents";
    return false;
}

// Reads and checks the file entry at block (4/14.9, 4/14.17) into d and adds it to the map.
bool read_entry(Udf_Reader& r, uint32_t block, const Pointer_Field& named_by, const std::string& path,
                std::vector<uint8_t>& d, int* e, std::string* err)
{
    if (!inside_partition(r, block, SECTOR_BYTES, "file entry of " + path, err))
        return false;
    const uint64_t at = sector_offset(r.partition_start + block);
    if (!read_image(r.b.image, at, d.data(), d.size(), "a UDF file entry", err) ||
        !sound(d.data(), d.size(), {TAG_FILE_ENTRY, TAG_EXTENDED_FILE_ENTRY}, block, "file entry of " + path, at, err))
        return false;
    *e = add_extent(r.b, Extent_Kind::Udf_File_Entry, r.partition_start + block, SECTOR_BYTES, path);
    add_pointer(r.b, *e, named_by);
    add_pointer(r.b, *e, relative(r, at + TAG_LOCATION));
    add_unit(r, at, d.data());
    if (read_le16(&d[icb_tag::STRATEGY_TYPE]) != icb_tag::STRATEGY_4) {
        *err = "the UDF file entry of " + path + " uses ICB strategy " +
               std::to_string(read_le16(&d[icb_tag::STRATEGY_TYPE])) + ", which vintrel cannot move";
        return false;
    }
    return true;
}

// Walks the entries of the entry's extended attributes and (in an extended entry) its streams.
bool walk_attribute_entries(Udf_Reader& r, const std::vector<uint8_t>& d, uint64_t at, bool extended,
                            const std::string& path, unsigned depth, std::string* err)
{
    std::vector<uint32_t> icbs = {extended ? extended_file_entry::EXTENDED_ATTRIBUTE_ICB
                                           : file_entry::EXTENDED_ATTRIBUTE_ICB};
    if (extended)
        icbs.push_back(extended_file_entry::STREAM_DIRECTORY_ICB);
    for (uint32_t icb : icbs) {
        if (read_le32(&d[icb]) == 0)
            continue;
        Entry_Data ignored;
        if (!walk_entry(r, read_le32(&d[icb + long_ad::BLOCK]), relative(r, at + icb + long_ad::BLOCK),
                        path + " (attributes)", depth + 1, false, &ignored, err))
            return false;
    }
    return true;
}

// Where an entry keeps its extended attributes and allocation descriptors (4/14.9, 4/14.17).
struct Entry_Layout {
    bool extended;
    uint32_t base;  // first byte of the extended attributes
    uint32_t ea;    // their length
    uint32_t ad;    // the length of the allocation descriptors that follow them
};

// The layout of the entry d; false when its lengths run past the entry.
bool entry_layout(const std::vector<uint8_t>& d, const std::string& path, Entry_Layout* l, std::string* err)
{
    namespace efe = extended_file_entry;
    l->extended = tag_identifier(d.data()) == TAG_EXTENDED_FILE_ENTRY;
    l->ea = read_le32(&d[l->extended ? efe::EXTENDED_ATTRIBUTES_LENGTH : file_entry::EXTENDED_ATTRIBUTES_LENGTH]);
    l->ad = read_le32(&d[l->extended ? efe::ALLOCATION_DESCRIPTORS_LENGTH : file_entry::ALLOCATION_DESCRIPTORS_LENGTH]);
    l->base = l->extended ? efe::EXTENDED_ATTRIBUTES : file_entry::EXTENDED_ATTRIBUTES;
    const uint64_t end = uint64_t(l->base) + l->ea + l->ad;
    if (end > tagged_length(d.data()) || end > SECTOR_BYTES) {
        *err = "the UDF file entry of " + path + " is damaged";
        return false;
    }
    return true;
}

// The entry's data: embedded in it, or in the extents its allocation descriptors name.
bool read_entry_data(Entry_Walk& w, const std::vector<uint8_t>& d, uint64_t at, int e, const Entry_Layout& l,
                     std::string* err)
{
    const uint16_t type = read_le16(&d[icb_tag::FLAGS]) & 7;
    const uint32_t first = l.base + l.ea;
    Directory_Bytes dir;
    if (type == icb_tag::AD_EMBEDDED) {
        w.data.embedded = true;
        // The data lie in the entry itself; a directory's identifiers with it.
        if (w.directory) {
            dir.data.assign(d.begin() + first, d.begin() + first + l.ad);
            dir.segments.push_back({0, at + first, l.ad, e});
        }
    } else if (type == icb_tag::AD_SHORT || type == icb_tag::AD_LONG || type == icb_tag::AD_EXTENDED) {
        Allocation_List list{&d[first], l.ad, at + first, ext_ad::BYTES, ext_ad::BLOCK, ext_ad::PARTITION};
        if (type == icb_tag::AD_SHORT)
            list = {&d[first], l.ad, at + first, short_ad::BYTES, short_ad::POSITION, 0};
        if (type == icb_tag::AD_LONG)
            list = {&d[first], l.ad, at + first, long_ad::BYTES, long_ad::BLOCK, long_ad::PARTITION};
        if (!read_allocations(w, list, &dir, err))
            return false;
    } else {
        *err = "the UDF file entry of " + w.path + " has allocation descriptors of an unknown type";
        return false;
    }
    return !w.directory || read_identifiers(w, dir, err);
}

// Walks the file entry at block: the entry, its attribute entries, its data and, for a
// directory, the entries its identifiers name. data gets what it found of the entry's data.
bool walk_entry(Udf_Reader& r, uint32_t block, const Pointer_Field& named_by, const std::string& path, unsigned depth,
                bool root, Entry_Data* data, std::string* err)
{
    const int known = find_extent(r.b, Extent_Kind::Udf_File_Entry, r.partition_start + block);
    if (known >= 0) {
        // A second link (or a loop) to an entry already read (or being read).
        add_pointer(r.b, known, named_by);
        const auto found = r.entry_data.find(block);
        if (found != r.entry_data.end())
            *data = found->second;
        return true;
    }
    if (depth >= DEPTH_LIMIT) {
        *err = "the UDF directory tree is deeper than " + std::to_string(DEPTH_LIMIT) + " levels";
        return false;
    }
    std::vector<uint8_t> d(SECTOR_BYTES);
    int e = -1;
    if (!read_entry(r, block, named_by, path, d, &e, err))
        return false;
    const uint64_t at = sector_offset(r.partition_start + block);
    Entry_Layout layout;
    if (!entry_layout(d, path, &layout, err) || !walk_attribute_entries(r, d, at, layout.extended, path, depth, err))
        return false;
    Entry_Walk w{r, depth, path, d[icb_tag::FILE_TYPE] == icb_tag::TYPE_DIRECTORY, root, {}};
    w.data.information = read_le64(&d[file_entry::INFORMATION_LENGTH]);
    const bool ok = read_entry_data(w, d, at, e, layout, err);
    *data = w.data;
    r.entry_data[block] = w.data;
    return ok;
}

// Reads the file set descriptor (4/14.1), and the terminating descriptor that may follow it.
bool read_file_set(Udf_Reader& r, std::vector<uint8_t>& d, std::string* err)
{
    const uint32_t fsd = r.file_set_block;
    if (!inside_partition(r, fsd, SECTOR_BYTES, "file set descriptor", err))
        return false;
    const uint64_t at = sector_offset(r.partition_start + fsd);
    if (!read_sectors(r, r.partition_start + fsd, 1, d, "the UDF file set descriptor", err) ||
        !sound(d.data(), d.size(), {TAG_FILE_SET}, fsd, "file set descriptor", at, err))
        return false;
    uint8_t after[SECTOR_BYTES];
    std::string ignored;
    const bool terminated = fsd + 1 < r.partition_length &&
                            read_image(r.b.image, at + SECTOR_BYTES, after, sizeof after, "", &ignored) &&
                            tag_sound(after, sizeof after, {TAG_TERMINATING}, fsd + 1, &ignored);
    const int set = add_extent(r.b, Extent_Kind::Udf_File_Set, r.partition_start + fsd,
                               terminated ? 2 * SECTOR_BYTES : SECTOR_BYTES, "UDF file set descriptor");
    for (Pointer_Field f : r.file_set_fields) {
        f.base = r.partition_start;
        add_pointer(r.b, set, f);
    }
    add_pointer(r.b, set, relative(r, at + TAG_LOCATION));
    add_unit(r, at, d.data());
    if (terminated) {
        add_pointer(r.b, set, relative(r, at + SECTOR_BYTES + TAG_LOCATION, 1));
        add_unit(r, at + SECTOR_BYTES, after);
    }
    if (read_le32(&d[file_set_desc::NEXT_EXTENT]) != 0) {
        *err = "the UDF file set descriptor sequence goes on, which vintrel cannot follow";
        return false;
    }
    return true;
}

}  // namespace

bool read_file_tree(Udf_Reader& r, std::string* err)
{
    std::vector<uint8_t> d;
    if (!read_file_set(r, d, err))
        return false;
    const uint64_t at = sector_offset(r.partition_start + r.file_set_block);
    for (uint32_t icb : {file_set_desc::ROOT_ICB, file_set_desc::STREAM_DIRECTORY_ICB}) {
        if (read_le32(&d[icb]) == 0)
            continue;
        if (read_le16(&d[icb + long_ad::PARTITION]) != 0) {
            *err = "the UDF root directory lies in an unknown partition";
            return false;
        }
        const bool root = icb == file_set_desc::ROOT_ICB;
        Entry_Data data;
        if (!walk_entry(r, read_le32(&d[icb + long_ad::BLOCK]), relative(r, at + icb + long_ad::BLOCK),
                        root ? "[UDF] /" : "[UDF] streams", 0, root, &data, err))
            return false;
    }
    // Identifiers of parents name entries that are all read by now.
    for (const auto& [block, named] : r.to_entries) {
        const int e = find_extent(r.b, Extent_Kind::Udf_File_Entry, r.partition_start + block);
        if (e < 0) {
            *err = "a UDF parent link names block " + std::to_string(block) + ", where no file entry was read";
            return false;
        }
        add_pointer(r.b, e, named);
    }
    return true;
}
