#pragma once
// Moving everything that names a sector of a new image on past the hole.

#include <cstdint>
#include <string>

#include "disc/image.h"
#include "disc/map_types.h"
#include "disc/shift.h"
#include "ops/job_settings.h"

// Moves, in the new image, every field of the source's map past the hole: the directory
// records, the path tables' entries, the volume space sizes, the El Torito catalog and boot
// image pointers, the Rock Ridge links, the MBR partitions and the UDF side, saying so; the
// record's RootDirLBA and SizeOfRootDir then name the new image's root. Gives false with the
// error line.
bool reindex_toc(const Image_File& image, uint32_t StartLBA, uint32_t count, uint32_t SectorSize, Job_Settings& job,
                 const Volume_Map& map, std::string* err);
