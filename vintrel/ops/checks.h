#pragma once
// Questions to an image's map before anything is written: can a hole go here, can the patch
// take SYSTEM.CNF, what does patching in place overwrite.

#include <cstdint>
#include <string>

#include "disc/map_types.h"

// Checks that a hole from start_lba to end_lba can be inserted into the source (called
// inname) without breaking it: the hole starts past the descriptors, path tables and root
// directories, not strictly inside any structure of the map, no structure moves past the last
// sector number, with a start past the patch sector nothing lies on the patch sector, and
// SYSTEM.CNF is in the root and fits in one sector. Gives false with the error line.
bool check_source_for_hole(const Volume_Map& map, const char* inname, uint32_t start_lba, uint32_t end_lba,
                           std::string* err);

// Checks that the image (called name) has a SYSTEM.CNF in its root directory that fits in one
// sector, whose data begin at its extent (no extended attribute record) and, where the UDF root
// lists it too, are the data the UDF side names (the same length, in one extent at the same
// sector). Gives false with the error line.
bool check_system_cnf(const Volume_Map& map, const char* name, std::string* err);

// Checks that the patch sector of the image (called name) holds no structure of the tree
// other than file data, which patching in place overwrites. Gives false with the error line.
bool check_patch_in_place(const Volume_Map& map, const char* name, std::string* err);

// The line patching in place prints before it writes SYSTEM.CNF to the patch sector of the
// image (called name): the file whose sector it overwrites, or that the sector is free space or
// past the volume. Empty when nothing is written there: SYSTEM.CNF lies there already, or is
// empty, or cannot be patched (check_system_cnf).
std::string patch_sector_warning(const Volume_Map& map, const char* name);
