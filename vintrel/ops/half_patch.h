#pragma once
// A patch in place stopped between its writes: SYSTEM.CNF's bytes are at the patch sector and
// one root directory names them there while the other still names their old place. Such an
// image is taken as it is and its patch completed, not refused for its two root directories.

#include <string>

#include "disc/image.h"
#include "disc/map_types.h"

// Whether SYSTEM.CNF is half patched in the map: the ISO 9660 and the UDF root directory name
// data of the same length in one extent, one of them at the patch sector and the other not.
bool half_patched(const Volume_Map& map);

// For a half-patched image (called name): false with the error line when the two places do
// not hold the same bytes (then it is not a patch stopped half-way).
bool check_half_patch(const Image_File& image, const Volume_Map& map, std::string* err);

// The line that tells the user of a half-patched image (called name).
std::string half_patch_warning(const Volume_Map& map, const char* name);
