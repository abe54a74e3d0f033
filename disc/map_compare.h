#pragma once
// Comparing the map of a new image with the map of its source.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_types.h"
#include "disc/shift.h"

// A structure of the source's map that the new image must hold at a sector of the caller's
// choosing rather than where the hole moved it.
struct Placed_Extent {
    int index;     // in the source's map
    uint32_t lba;  // where the new image must hold it
};

// What the new image must look like besides the shift.
struct Expected_Change {
    std::vector<Placed_Extent> placed;
    uint32_t extended_to = 0;  // the sector count the image was extended to, or 0
    uint32_t udf_partition_length = 0;  // the UDF partition's length the caller gave it, or 0
};

// How long the new image must be: the source's length grown by the hole, or to the extension.
uint64_t expected_image_bytes(const Volume_Map& before, const Sector_Shift& shift, const Expected_Change& change);

// Checks that after describes before with every structure at or past shift.start moved by
// shift.count and the rest unmoved (the placed ones where placed), the same sizes, names and
// pointing fields (each at its moved place), the same file of the root found by name, the
// volume space sizes grown by the count, and the image as long as it should be. On a
// difference gives false with err naming the first structure that differs.
bool compare_maps(const Volume_Map& before, const Volume_Map& after, const Sector_Shift& shift,
                  const Expected_Change& change, std::string* err);
