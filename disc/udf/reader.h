#pragma once
// What the readers of the UDF side share (the volume and its sequences in volume.cpp, the file
// tree in file_tree.cpp): the map being built, the partition once it is known, and the checks
// every descriptor passes before it is used.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "disc/map_builder.h"

// What a file entry's walk found of its data.
struct Entry_Data {
    int first = -1;            // the structure of its first extent, or -1 (none, or embedded)
    uint32_t extents = 0;      // the extents that hold it
    uint64_t information = 0;  // its information length (4/14.9.10)
    bool embedded = false;     // held in the entry itself (4/14.6.8)
};

// What reading the UDF side remembers.
struct Udf_Reader {
    Map_Builder& b;
    uint32_t partition_start = 0;
    uint32_t partition_length = 0;
    bool have_partition = false;
    int partition_number = -1;
    uint32_t file_set_block = 0;
    bool have_file_set = false;
    std::vector<Pointer_Field> file_set_fields{};                // fields naming the file set
    std::vector<std::pair<uint32_t, Pointer_Field>> to_entries{};  // parent links, by block
    std::map<uint32_t, Entry_Data> entry_data{};                  // what each file entry read holds, by block
};

// Reads whole sectors from lba into buffer.
bool read_sectors(Udf_Reader& r, uint32_t lba, uint32_t sectors, std::vector<uint8_t>& buffer, const char* what,
                  std::string* err);

// Checks the tag of the descriptor at d (at byte at of the image), naming it (what) and its
// sector in the reason.
bool sound(const uint8_t* d, size_t available, std::initializer_list<uint16_t> ids, uint32_t location,
           const std::string& what, uint64_t at, std::string* err);

// Records the descriptor at byte offset as one whose tag is written again when it changes.
void add_unit(Udf_Reader& r, uint64_t offset, const uint8_t* d);

// A field at byte offset that counts blocks from the partition's start.
Pointer_Field relative(const Udf_Reader& r, uint64_t offset, uint32_t delta = 0);

// Checks that the blocks from block on, bytes long, lie inside the partition.
bool inside_partition(const Udf_Reader& r, uint32_t block, uint64_t bytes, const std::string& what, std::string* err);
