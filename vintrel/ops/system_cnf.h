#pragma once
// What the patch and the check of a patched image both need to know of SYSTEM.CNF.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/image.h"
#include "disc/map_types.h"
#include "disc/shift.h"

// Whether the UDF side's SYSTEM.CNF is repointed too: the patch sector lies in its partition
// once the hole is in. Otherwise UDF readers read it where it was, the same bytes.
bool udf_repoints_system_cnf(const Volume_Map& map, const Sector_Shift& shift);

// The bytes of SYSTEM.CNF (at most one sector), where the map places it after shift; none
// when the map has no SYSTEM.CNF. Gives false with the error line when they cannot be read.
bool read_patched_file(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift,
                       std::vector<uint8_t>* bytes, std::string* err);
