#pragma once
// A patch in place stopped between its writes: SYSTEM.CNF's bytes are at the patch sector and
// one root directory names them there while the other still names their old place. Such an
// image is taken as it is and its patch completed, not refused for its two root directories.

#include <string>

#include "disc/image.h"
#include "disc/map_types.h"

// Whether the ISO 9660 and the UDF root directory name SYSTEM.CNF's data apart as a patch
// leaves them: data of the same length in one extent, one side at the patch sector and the
// other not. A whole patch leaves them so where the UDF partition ends before the patch sector
// (its side is not repointed); otherwise it is a patch stopped half-way (half_patched).
bool patched_apart(const Volume_Map& map);

// Whether SYSTEM.CNF is half patched in the map: named apart, with the UDF partition reaching
// the patch sector, so that a whole patch would have repointed both sides.
bool half_patched(const Volume_Map& map);

// For an image whose sides name SYSTEM.CNF apart: false with the error line when the two
// places do not hold the same bytes (then it is no patch's doing).
bool check_half_patch(const Image_File& image, const Volume_Map& map, std::string* err);

// The line that tells the user of a half-patched image (called name).
std::string half_patch_warning(const Volume_Map& map, const char* name);
