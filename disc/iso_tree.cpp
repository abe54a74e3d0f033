#include "disc/iso_tree.h"

#include <algorithm>

#include "disc/byte_order.h"
#include "disc/geometry.h"
#include "disc/record.h"
#include "disc/susp.h"
#include "disc/walker.h"

namespace {

// Largest path table read; a disc with tens of thousands of directories stays far below.
constexpr uint32_t PATH_TABLE_LIMIT = 16u << 20;

// One hierarchy's walk: what its records add to the map.
struct Tree_Walk {
    Map_Builder& b;
    uint32_t root;
    bool joliet;
    bool primary;   // the primary hierarchy: Rock Ridge lives here
    int susp_skip;  // bytes each system use area skips, or -1 when SUSP is not in use
};

// A name as it may be shown: UCS-2 identifiers of Joliet turned into their ASCII letters.
std::string shown_name(const std::string& raw, bool joliet)
{
    if (!joliet)
        return raw;
    std::string out;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const unsigned char hi = static_cast<unsigned char>(raw[i]);
        const unsigned char lo = static_cast<unsigned char>(raw[i + 1]);
        out += hi == 0 && lo >= 0x20 && lo < 0x7F ? static_cast<char>(lo) : '?';
    }
    return out;
}

// The path of a record's name inside the directory at lba.
std::string child_path(Map_Builder& b, uint32_t directory, const std::string& name)
{
    const std::string& parent = b.directory_paths[directory];
    return parent.back() == '/' ? parent + name : parent + "/" + name;
}

// Adds the continuation areas and Rock Ridge links of a record's system use area.
bool add_susp_links(Tree_Walk& t, const Walk_Record& r, std::string* err)
{
    const uint32_t su = system_use_offset(r.record);
    if (su >= r.record.Length)
        return true;
    const uint8_t* area = r.bytes + su;
    const size_t length = r.record.Length - su;
    const bool root_self = r.first && r.directory == t.root;
    // SUSP is in use when the root's own entry opens with SP (SUSP 5.3).
    if (root_self && t.primary)
        t.susp_skip = susp_skip_from(area, length);
    if (t.susp_skip < 0)
        return true;
    Susp_Links links;
    if (!scan_system_use(t.b.image, area, length, r.offset + su, root_self ? 0 : size_t(t.susp_skip), links, err))
        return false;
    for (const Susp_Continuation& c : links.continuations) {
        const int i = add_extent(t.b, Extent_Kind::Continuation_Area, c.field.lba, uint64_t(c.offset) + c.length,
                                 "Rock Ridge continuation area of " + child_path(t.b, r.directory, r.name));
        add_pointer(t.b, i, pointer_at(c.field.offset, Field_Form::Both32));
    }
    for (const auto* list : {&links.child_links, &links.parent_links})
        for (const Susp_Field& f : *list)
            t.b.to_directories.push_back({f.lba, pointer_at(f.offset, Field_Form::Both32)});
    return true;
}

// Notes the first record of the primary or Joliet root named as asked (never an associated
// file, a resource fork that may carry the same name: ECMA-119 9.1.6).
void note_named_file(Tree_Walk& t, const Walk_Record& r, const std::string& name, int i)
{
    int* found = t.primary ? &t.b.map.named_file : t.joliet ? &t.b.map.joliet_named_file : nullptr;
    if (found != nullptr && *found < 0 && r.directory == t.root && !record_is_associated(r.record) &&
        identifier_names(name, t.b.map.file_name.c_str(), true))
        *found = i;
}

// The reason for refusing a directory with an extended attribute record: its records would
// begin that many sectors into its extent (ECMA-119 6.5.4), which no walk here reads.
std::string directory_attributes(const std::string& path, uint32_t lba, uint8_t sectors)
{
    return "the directory " + path + " at sector " + std::to_string(lba) + " has an extended attribute record of " +
           std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors") +
           ", which vintrel does not move";
}

// Adds a file section; its data begins after its extended attribute record.
void add_file_section(Tree_Walk& t, const Walk_Record& r, const std::string& name, const Pointer_Field& named)
{
    Map_Builder& b = t.b;
    const uint32_t size = record_size(r.record);
    const uint8_t attributes = r.record.ExtAttrLength;
    // Records naming one extent with attribute records of different lengths name different data.
    const uint64_t key = size | uint64_t(attributes) << 32;
    const int i = add_extent(b, Extent_Kind::File, record_lba(r.record), size, child_path(b, r.directory, name), key);
    Map_Extent& e = b.map.extents[static_cast<size_t>(i)];
    e.attribute_sectors = attributes;
    e.sectors = static_cast<uint32_t>(std::min<uint64_t>(UINT32_MAX, uint64_t(attributes) + sectors_for(size)));
    add_pointer(b, i, named);
    note_named_file(t, r, name, i);
}

// The walk's action: each record names a directory or a file section.
bool add_record(Tree_Walk& t, const Walk_Record& r, std::string* err)
{
    Map_Builder& b = t.b;
    const uint32_t lba = record_lba(r.record);
    const Pointer_Field named = pointer_at(r.offset + RECORD_LBA, Field_Form::Both32);
    const std::string name = shown_name(r.name, t.joliet);
    const bool directory = record_is_directory(r.record);
    if (directory && r.record.ExtAttrLength != 0) {
        const bool self = record_is_self_or_parent(r.record, r.name);
        *err = directory_attributes(self ? b.directory_paths[r.directory] : child_path(b, r.directory, name), lba,
                                    r.record.ExtAttrLength);
        return false;
    }
    if (record_is_self_or_parent(r.record, r.name)) {
        b.to_directories.push_back({lba, named});
    } else if (directory) {
        const std::string path = child_path(b, r.directory, name);
        add_extent(b, Extent_Kind::Directory, lba, record_size(r.record), path);
        b.directory_paths.emplace(lba, path);
        b.subdirectories[r.directory].push_back({lba, record_size(r.record), path});
        b.to_directories.push_back({lba, named});
    } else {
        add_file_section(t, r, name, named);
    }
    return add_susp_links(t, r, err);
}

// Adds a path table's entries (ECMA-119 9.4) as fields naming directories.
bool add_path_table_entries(Map_Builder& b, uint32_t lba, uint32_t size, bool m, std::string* err)
{
    if (size > PATH_TABLE_LIMIT) {
        *err = "path table of " + std::to_string(size) + " bytes is too large";
        return false;
    }
    std::vector<uint8_t> table(size);
    if (!read_image(b.image, sector_offset(lba), table.data(), table.size(), "a path table", err))
        return false;
    std::vector<Table_Entry>& entries = b.table_entries[lba];
    // Entries: identifier length, extended attribute length, extent, parent number,
    // identifier, a pad byte after an odd identifier. Each turn moves on by at least 8 bytes.
    for (size_t pos = 0; pos + 8 <= table.size();) {
        const uint8_t id_length = table[pos];
        if (id_length == 0)
            break;
        const uint32_t extent_lba = m ? read_be32(&table[pos + 2]) : read_le32(&table[pos + 2]);
        entries.push_back({extent_lba, table[pos + 1]});
        b.to_directories.push_back(
            {extent_lba, pointer_at(sector_offset(lba) + pos + 2, m ? Field_Form::Be32 : Field_Form::Le32)});
        pos += 8 + id_length + (id_length % 2);
    }
    return true;
}

// The label that tells a hierarchy's paths apart from the primary one's.
std::string tree_label(const Volume_Descriptor& v, bool primary_root)
{
    if (primary_root)
        return "/";
    if (v.joliet)
        return "[Joliet] /";
    return "[descriptor at sector " + std::to_string(v.sector) + "] /";
}

// Makes last the last sector of the structures that never move, if it reaches further.
void fix_last(Volume_Map& map, uint64_t last)
{
    map.fixed_last = static_cast<uint32_t>(std::min<uint64_t>(UINT32_MAX, std::max<uint64_t>(map.fixed_last, last)));
}

// Adds the descriptor's path tables (each once) and their entries; the hierarchy gets their sectors.
bool add_path_tables(Map_Builder& b, const Volume_Descriptor& v, const std::string& label, Hierarchy& h,
                     std::string* err)
{
    for (int slot = 0; slot < 4; ++slot) {
        const uint32_t table = v.path_tables[slot];
        if (table == 0 || v.path_table_size == 0)
            continue;
        h.tables.push_back(table);
        const bool m = path_table_is_m(slot);
        const bool new_table = find_extent(b, Extent_Kind::Path_Table, table) < 0;
        const int i = add_extent(b, Extent_Kind::Path_Table, table, v.path_table_size,
                                 std::string(m ? "type M" : "type L") + " path table of " + label);
        const Field_Form form = m ? Field_Form::Be32 : Field_Form::Le32;
        add_pointer(b, i, pointer_at(sector_offset(v.sector) + path_table_field(slot), form));
        fix_last(b.map, uint64_t(table) + b.map.extents[static_cast<size_t>(i)].sectors - 1);
        if (new_table && !add_path_table_entries(b, table, v.path_table_size, m, err))
            return false;
    }
    return true;
}

}  // namespace

bool add_hierarchy(Map_Builder& b, const Volume_Descriptor& v, std::string* err)
{
    b.map.descriptors.push_back({v.sector, v.volume_space});
    const bool primary_root = v.root_lba == b.map.root_lba;
    const std::string label = tree_label(v, primary_root);
    Hierarchy h{label, v.root_lba, v.root_size, {}};
    if (!add_path_tables(b, v, label, h, err))
        return false;
    b.hierarchies.push_back(h);
    if (v.root_attributes != 0) {
        *err = directory_attributes(label, v.root_lba, v.root_attributes);
        return false;
    }
    const int root = add_extent(b, Extent_Kind::Directory, v.root_lba, v.root_size, label);
    fix_last(b.map, uint64_t(v.root_lba) + std::max<uint32_t>(1, b.map.extents[static_cast<size_t>(root)].sectors) - 1);
    b.directory_paths.emplace(v.root_lba, label);
    const uint64_t root_field = sector_offset(v.sector) + VD_ROOT_RECORD + RECORD_LBA;
    b.to_directories.push_back({v.root_lba, pointer_at(root_field, Field_Form::Both32)});
    if (b.walked.count(v.root_lba) != 0)
        return true;
    Tree_Walk t{b, v.root_lba, v.joliet, primary_root, -1};
    Record_Action action = [&t](const Walk_Record& r, std::string* why) { return add_record(t, r, why); };
    return walk_directory_tree(b.image, v.root_lba, v.root_size, action, b.walked, err);
}
