#pragma once
// The GS2 patch: SYSTEM.CNF of the root directory moved to the patch sector.

#include <cstdint>
#include <string>

#include "disc/image.h"
#include "disc/map_types.h"
#include "disc/shift.h"

// Copies SYSTEM.CNF's bytes (found through the source's map, at their place after shift) to
// the patch sector, extending an image that ends before it, and then points every field that
// names SYSTEM.CNF, in every hierarchy, at the patch sector, saying so; with durable the bytes
// are synced before any field changes, and the ISO 9660 side's fields before the UDF side's.
// extended_to gets the sector count the image was extended to, or is left as it was. Gives false with the error line (a missing or oversized
// SYSTEM.CNF after the first words).
bool patch_for_gs2(const Image_File& image, const Volume_Map& map, const Sector_Shift& shift, bool durable,
                   uint32_t* extended_to, std::string* err);
