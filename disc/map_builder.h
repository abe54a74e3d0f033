#pragma once
// Building a volume map: adding structures (each once) and the fields that name them (each
// field once). Shared by the readers of the ISO 9660 hierarchies, the El Torito catalog and
// the UDF side, which the builder (volume_map.h) calls.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "disc/image.h"
#include "disc/map_types.h"

// A directory as a record of its parent names it.
struct Tree_Directory {
    uint32_t lba;
    uint32_t bytes;  // its data length
    std::string path;
};

// One entry of a path table (ECMA-119 9.4): the extent it names and its extended attribute
// record length.
struct Table_Entry {
    uint32_t lba;
    uint8_t attribute_sectors;
};

// A hierarchy as its descriptor gives it: its root and its path tables.
struct Hierarchy {
    std::string label;            // "/", "[Joliet] /", ...
    uint32_t root_lba;
    uint32_t root_size;
    std::vector<uint32_t> tables; // the sectors of its path tables
};

// A map being built, and what the readers of its parts remember until it is done.
struct Map_Builder {
    const Image_File& image;
    Volume_Map& map;
    std::map<std::tuple<Extent_Kind, uint32_t, uint64_t>, int> index;
    std::set<uint64_t> fields;                                       // offsets of the fields taken
    std::vector<std::pair<uint32_t, Pointer_Field>> to_directories;  // fields naming directories
    std::map<uint32_t, std::string> directory_paths;                 // each directory's path, by sector
    std::set<uint32_t> walked;                                       // directories walked
    std::map<uint32_t, std::vector<Tree_Directory>> subdirectories;  // directory records, by the directory holding them
    std::map<uint32_t, std::vector<Table_Entry>> table_entries;      // each path table's entries, by its sector
    std::vector<Hierarchy> hierarchies;                              // one for each primary or supplementary descriptor
};

// A field of the given form at byte offset of the image.
inline Pointer_Field pointer_at(uint64_t offset, Field_Form form, uint32_t delta = 0, uint32_t base = 0)
{
    return Pointer_Field{offset, form, delta, base};
}

// The index of the structure of that kind at lba (and, for kinds told apart by length,
// key_bytes), made when it is met first; a later sighting may only lengthen it.
int add_extent(Map_Builder& b, Extent_Kind kind, uint32_t lba, uint64_t bytes, const std::string& path,
               uint64_t key_bytes = 0);

// The index of the structure of that kind at lba, or -1.
int find_extent(const Map_Builder& b, Extent_Kind kind, uint32_t lba, uint64_t key_bytes = 0);

// Records field as naming structure i; a field is taken once, however often it is met.
void add_pointer(Map_Builder& b, int i, const Pointer_Field& field);

// Attaches the fields that name directories, once every hierarchy is read: to the directory
// at their sector, or to a sector of its own where no walk reached one.
void resolve_directory_fields(Map_Builder& b);
