#pragma once
// Every Warning: line a command has for the user before it writes, gathered in one list in
// the order they are to be read, for the flow to print.

#include <string>
#include <vector>

#include "disc/map_types.h"

// The warnings about an image (called name) as its map tells them: free space missing at its
// end, a patch stopped half-way, then (unless it is patched in place, where nothing moves)
// each structure that is not moved.
std::vector<std::string> image_warnings(const Volume_Map& map, const char* name, bool in_place);
