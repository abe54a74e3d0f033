#include "disc/tree_agreement.h"

#include <deque>
#include <map>
#include <set>

namespace {

// The directories of the hierarchy's tree, by extent: its root and every directory a record
// reached from it names.
std::map<uint32_t, Tree_Directory> tree_directories(const Map_Builder& b, const Hierarchy& h)
{
    std::map<uint32_t, Tree_Directory> found;
    found.emplace(h.root_lba, Tree_Directory{h.root_lba, h.root_size, h.label});
    std::deque<uint32_t> waiting = {h.root_lba};
    // Each directory is queued once, when first found, so the loop ends with the walked ones.
    while (!waiting.empty()) {
        const auto children = b.subdirectories.find(waiting.front());
        waiting.pop_front();
        if (children == b.subdirectories.end())
            continue;
        for (const Tree_Directory& d : children->second)
            if (found.emplace(d.lba, d).second)
                waiting.push_back(d.lba);
    }
    return found;
}

// "the type L path table of / at sector 19".
std::string table_name(const Map_Builder& b, uint32_t table)
{
    const int i = find_extent(b, Extent_Kind::Path_Table, table);
    const std::string name = i >= 0 ? describe(b.map.extents[static_cast<size_t>(i)]) : "the path table";
    return name + " at sector " + std::to_string(table);
}

// "the directory /A at sector 31".
std::string directory_name(const Tree_Directory& d)
{
    return "the directory " + d.path + " at sector " + std::to_string(d.lba);
}

// Checks one path table against the tree's directories.
bool check_table(const Map_Builder& b, uint32_t table, const std::map<uint32_t, Tree_Directory>& tree,
                 std::string* err)
{
    const auto entries = b.table_entries.find(table);
    std::set<uint32_t> listed;
    if (entries != b.table_entries.end()) {
        for (const Table_Entry& e : entries->second) {
            const auto d = tree.find(e.lba);
            if (d == tree.end()) {
                *err = table_name(b, table) + " lists a directory at sector " + std::to_string(e.lba) +
                       ", where the directory tree has none";
                return false;
            }
            if (e.attribute_sectors != 0) {
                *err = table_name(b, table) + " gives " + directory_name(d->second) +
                       " an extended attribute record that its directory record does not have";
                return false;
            }
            listed.insert(e.lba);
        }
    }
    for (const auto& [lba, d] : tree) {
        if (listed.count(lba) == 0) {
            *err = directory_name(d) + " is missing from " + table_name(b, table);
            return false;
        }
    }
    return true;
}

// A directory of no bytes holds not even its own entry; a reader that goes by the path tables
// would still find it there.
bool check_lengths(const Map_Builder& b, const Hierarchy& h, const std::map<uint32_t, Tree_Directory>& tree,
                   std::string* err)
{
    for (const auto& [lba, d] : tree) {
        if (d.bytes != 0)
            continue;
        *err = directory_name(d) + " has a length of 0 in its directory record";
        for (uint32_t table : h.tables) {
            const auto entries = b.table_entries.find(table);
            if (entries == b.table_entries.end())
                continue;
            for (const Table_Entry& e : entries->second) {
                if (e.lba == lba) {
                    *err += " while " + table_name(b, table) + " lists it";
                    return false;
                }
            }
        }
        return false;
    }
    return true;
}

// Records that name one directory must give it one length: the walk read it by the first it
// met, a reader may go by another.
bool check_same_lengths(const Map_Builder& b, std::string* err)
{
    std::map<uint32_t, const Tree_Directory*> first;
    for (const auto& [parent, children] : b.subdirectories) {
        for (const Tree_Directory& d : children) {
            const auto [known, added] = first.emplace(d.lba, &d);
            if (added || known->second->bytes == d.bytes)
                continue;
            *err = "the records of " + known->second->path + " and " + d.path + " give the directory at sector " +
                   std::to_string(d.lba) + " different lengths (" + std::to_string(known->second->bytes) + " and " +
                   std::to_string(d.bytes) + " bytes)";
            return false;
        }
    }
    return true;
}

}  // namespace

bool check_trees_match_path_tables(const Map_Builder& b, std::string* err)
{
    if (!check_same_lengths(b, err))
        return false;
    for (const Hierarchy& h : b.hierarchies) {
        const std::map<uint32_t, Tree_Directory> tree = tree_directories(b, h);
        if (!check_lengths(b, h, tree, err))
            return false;
        for (uint32_t table : h.tables)
            if (!check_table(b, table, tree, err))
                return false;
    }
    return true;
}
