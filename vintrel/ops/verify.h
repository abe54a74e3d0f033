#pragma once
// Checking a written image against the source's map before success is reported.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/image.h"
#include "disc/map_compare.h"
#include "disc/map_types.h"

// What the image must look like besides the shift: SYSTEM.CNF at the patch sector (in the
// UDF side too, where its partition reaches it) when patched, else moved with the rest; and
// the sector count the image was extended to (0 for none).
Expected_Change expected_change(const Volume_Map& map, const Sector_Shift& shift, bool patched, uint32_t extended_to);

// Reads the image back into a map and compares it with the source's map (compare_maps), and
// checks that SYSTEM.CNF's sector in it holds patched_bytes. Reads metadata and one sector
// only. Gives false with the error line naming the first difference.
bool verify_image(const Image_File& image, const Volume_Map& source, const Sector_Shift& shift,
                  const Expected_Change& change, const std::vector<uint8_t>& patched_bytes, std::string* err);
