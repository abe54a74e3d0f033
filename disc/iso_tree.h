#pragma once
// The ISO 9660 side of the map: one primary or supplementary descriptor's path tables, root
// directory and directory tree (ECMA-119 6.8, 9.1, 9.4; Joliet; Rock Ridge links and SUSP
// continuation areas).

#include <string>

#include "disc/descriptors.h"
#include "disc/map_builder.h"

// Adds the hierarchy of descriptor v to the map: its path tables, its root and every record
// of its tree, each with the field that names it. In the primary and the Joliet root the first
// file named b.map.file_name (no associated file) is noted. Gives false with a reason when the
// tree is damaged or cannot be read.
bool add_hierarchy(Map_Builder& b, const Volume_Descriptor& v, std::string* err);
