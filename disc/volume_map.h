#pragma once
// Building the volume map of an image (its types are in map_types.h): the descriptors, every
// ISO 9660 hierarchy, the El Torito catalog, the system area's partitions and foreign
// structures, and the UDF side, read once.

#include <string>

#include "disc/image.h"
#include "disc/map_types.h"

// Builds the map of the image; file_name names a file of the root directory whose record the
// map notes (named_file, joliet_named_file, udf.named_file). On failure gives false with a
// reason in err that names the image ("NAME has no ..." or "NAME: ...").
bool build_volume_map(const Image_File& image, const char* file_name, Volume_Map* map, std::string* err);
