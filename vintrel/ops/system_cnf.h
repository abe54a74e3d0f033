#pragma once
// What the patch and the check of a patched image both need to know of SYSTEM.CNF.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/image.h"
#include "disc/map_types.h"
#include "disc/shift.h"

// The length the patch gives the UDF partition of an image it extends when the partition ends
// before the patch sector: grown to take the patch sector in, so that the UDF side names
// SYSTEM.CNF there and nothing past the partition but the end anchor follows it (7z takes
// data there for data after the end of the archive). 0 where it does not grow the partition:
// the image reaches the patch sector already, the partition keeps a space table or bitmap
// that would have to grow with it, or a structure (a file of the ISO 9660 side, an HFS side)
// lies past the partition's end.
uint32_t udf_partition_grown_to_patch(const Volume_Map& map, const Sector_Shift& shift);

// Whether the UDF side's SYSTEM.CNF is repointed too: the patch sector lies in its partition
// once the hole is in (or the partition is grown to it). Otherwise UDF readers read it where
// it was, the same bytes.
bool udf_repoints_system_cnf(const Volume_Map& map, const Sector_Shift& shift);

// The bytes of SYSTEM.CNF (at most one sector), where the map places it after shift; none
// when the map has no SYSTEM.CNF. Gives false with the error line when they cannot be read.
bool read_patched_file(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift,
                       std::vector<uint8_t>* bytes, std::string* err);
