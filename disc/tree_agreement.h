#pragma once
// The two ways ECMA-119 lists a hierarchy's directories, its tree of directory records and its
// path tables (9.4), held against each other: readers go by either, so both must name the
// same directories at the same extents.

#include <string>

#include "disc/map_builder.h"

// Checks, for each hierarchy read into b, that every path table lists exactly the directories
// of its tree (by extent, none with an extended attribute record), that no directory of the
// tree has a data length of 0, and that records naming one directory give it one length.
// Gives false with a reason naming both sides.
bool check_trees_match_path_tables(const Map_Builder& b, std::string* err);
