#pragma once
// A patch in place stopped between its writes: SYSTEM.CNF's bytes are at the patch sector and
// some root directories (ISO 9660, Joliet, UDF) name them there while others still name their
// old place. Such an image is taken as it is and its patch completed, not refused for its
// root directories naming different places.

#include <string>

#include "disc/image.h"
#include "disc/map_types.h"

// Whether the root directories name SYSTEM.CNF's data apart as a patch leaves them: data of
// the same length in one extent, some at the patch sector and the others at one other place.
// A whole patch leaves them so where the UDF partition ends before the patch sector (its side
// is not repointed); otherwise it is a patch stopped half-way (half_patched).
bool patched_apart(const Volume_Map& map);

// Whether SYSTEM.CNF is half patched in the map: named apart, and a root directory that a
// whole patch repoints still names the old place.
bool half_patched(const Volume_Map& map);

// Whether the root directory of tree ("Joliet", "UDF") is one of those that name SYSTEM.CNF
// apart (patched_apart).
bool named_apart(const Volume_Map& map, const char* tree);

// The Joliet root's SYSTEM.CNF when it names an extent other than the ISO 9660 root's as a
// patch stopped between the two records leaves it (the patch repoints it too), else -1.
int joliet_copy(const Volume_Map& map);

// The map as a whole patch leaves it: a Joliet record that names a copy of its own
// (joliet_copy) names the ISO 9660 record's extent, which takes its fields, one extent fewer.
Volume_Map joined_records(const Volume_Map& map);

// For an image whose root directories name SYSTEM.CNF apart: false with the error line when
// the two places do not hold the same bytes (then it is no patch's doing).
bool check_half_patch(const Image_File& image, const Volume_Map& map, std::string* err);

// The line that tells the user of a half-patched image (called name).
std::string half_patch_warning(const Volume_Map& map, const char* name);
