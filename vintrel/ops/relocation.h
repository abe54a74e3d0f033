#pragma once
// Moving everything that names a sector of a new image on past the hole.

#include <cstdint>
#include <string>
#include <vector>

#include "iso/image.h"
#include "iso/map_types.h"
#include "iso/shift.h"
#include "ops/field_writes.h"
#include "ops/job_settings.h"

// The field writes that move, in the new image, every field of the source's map that names
// a structure at or past the hole's start on by the hole's sectors (a field itself lying past
// the start is found at its moved place), grow every volume space size by the count, and
// move or grow the MBR partitions.
void relocation_writes(const Volume_Map& map, const Sector_Shift& shift, std::vector<Field_Write>& writes);

// Moves, in the new image, every field of the source's map past the hole: the directory
// records, the path tables' entries, the volume space sizes, the El Torito catalog and boot
// image pointers, the Rock Ridge links, the MBR partitions and the UDF side, saying so; the
// record's RootDirLBA and SizeOfRootDir then name the new image's root. Gives false with the
// error line.
bool reindex_toc(const Image_File& image, uint32_t StartLBA, uint32_t count, uint32_t SectorSize, Job_Settings& job,
                 const Volume_Map& map, std::string* err);
