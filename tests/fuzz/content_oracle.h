#pragma once
// The fuzz target's content oracle: after a run that reported success, every file of the
// source's map reads back the same bytes from the new image, found through the new image's own
// map. Only the fields the map says are rewritten may differ inside a file's data (a boot
// image's information table, a boot catalog that is a file), and, after a patch in place, the
// patch sector, whose overwriting is told before it happens.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_types.h"
#include "disc/shift.h"

// Compares every file (ISO 9660 and UDF data, boot images) of before, the map of the source
// whose bytes are source, with what the image open as new_fd holds for it: an image built with
// the hole of shift, or the source patched in place (in_place, with no shift). Gives an empty
// text when they agree, else what differs first.
std::string content_difference(const std::vector<uint8_t>& source, const Volume_Map& before, int new_fd,
                               const Sector_Shift& shift, bool in_place);
