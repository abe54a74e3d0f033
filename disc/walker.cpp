#include "disc/walker.h"

#include <algorithm>

#include "disc/geometry.h"

namespace {

// What one walk shares across its levels.
struct Walk_State {
    const Image_File& image;
    const Record_Action& action;
    std::set<uint32_t>& walked;
    std::string* err;
};

// One directory being walked: its extent and end, and the sector held in the buffer.
struct Directory_Walk {
    uint32_t extent;
    uint64_t end;
    unsigned depth;
    uint8_t sector[SECTOR_BYTES];
    uint64_t loaded = UINT64_MAX;  // start of the sector held in the buffer
    bool first = true;
};

// Sets the walk's reason and gives false.
bool fail(Walk_State& state, const std::string& reason)
{
    *state.err = reason;
    return false;
}

// "sector N byte M" for a byte position, for reasons.
std::string at_byte(uint64_t pos)
{
    return "sector " + std::to_string(pos / SECTOR_BYTES) + " byte " + std::to_string(pos % SECTOR_BYTES);
}

bool walk_one(Walk_State& state, uint32_t extent, uint32_t size, unsigned depth);

// Makes sure the buffer holds the sector of byte pos (no further than the directory's end).
bool load_sector(Walk_State& state, Directory_Walk& d, uint64_t pos)
{
    const uint64_t sector_start = pos - pos % SECTOR_BYTES;
    if (sector_start == d.loaded)
        return true;
    const uint64_t n = std::min<uint64_t>(SECTOR_BYTES, d.end - sector_start);
    if (!read_image(state.image, sector_start, d.sector, static_cast<size_t>(n), "a directory", state.err))
        return false;
    d.loaded = sector_start;
    return true;
}

// Reads the record at pos, runs the action on it and walks the directory it names, if any.
bool take_record(Walk_State& state, Directory_Walk& d, uint64_t pos)
{
    const size_t in = static_cast<size_t>(pos - d.loaded);
    Walk_Record found;
    const size_t available = static_cast<size_t>(std::min<uint64_t>(SECTOR_BYTES - in, d.end - pos));
    if (!read_directory_record(d.sector + in, available, found.record, found.name))
        return fail(state, "damaged directory record at " + at_byte(pos));
    found.offset = pos;
    found.bytes = d.sector + in;
    found.directory = d.extent;
    found.first = d.first;
    const bool self_or_parent = record_is_self_or_parent(found.record, found.name);
    if (d.first && !(self_or_parent && record_lba(found.record) == d.extent))
        return fail(state, "directory at sector " + std::to_string(d.extent) + " does not begin with its own entry");
    d.first = false;
    if (!state.action(found, state.err))
        return false;
    const uint32_t child = record_lba(found.record);
    // A directory met a second time (a cycle or a second link) is not walked again, so nothing
    // in it is handled twice.
    if (!record_is_directory(found.record) || self_or_parent || state.walked.count(child) != 0)
        return true;
    if (d.depth + 1 >= WALK_MAX_DEPTH)
        return fail(state, "directory tree deeper than " + std::to_string(WALK_MAX_DEPTH) + " levels");
    // The buffer will hold a sector of the child.
    d.loaded = UINT64_MAX;
    return walk_one(state, child, record_size(found.record), d.depth + 1);
}

// Walks one directory at extent.
bool walk_one(Walk_State& state, uint32_t extent, uint32_t size, unsigned depth)
{
    const uint64_t start = sector_offset(extent);
    Directory_Walk d{extent, start + size, depth, {}};
    if (d.end > state.image.length)
        return fail(state, "directory at sector " + std::to_string(extent) + " runs past the end of the image");
    state.walked.insert(extent);
    uint64_t pos = start;
    // Each turn moves pos on by at least one byte, so the loop ends at end.
    while (pos < d.end) {
        if (!load_sector(state, d, pos))
            return false;
        const uint8_t length = d.sector[pos - d.loaded];
        if (length == 0) {
            // Zero fill: no further record in this sector (ECMA-119 6.8.1.1).
            pos = d.loaded + SECTOR_BYTES;
            continue;
        }
        if (!take_record(state, d, pos))
            return false;
        pos += length;
    }
    return true;
}

}  // namespace

bool walk_directory_tree(const Image_File& image, uint32_t extent, uint32_t size,
                         const Record_Action& action, std::set<uint32_t>& walked, std::string* err)
{
    Walk_State state{image, action, walked, err};
    return walk_one(state, extent, size, 0);
}
