#pragma once
// Auto mode's choice of the hole's start, and what it says when there is none.

#include <cstdint>
#include <string>

#include "disc/map_types.h"
#include "ops/job_settings.h"

// The start auto mode chooses: the first sector of the file of at least one byte that begins
// last at or before limit (above sector 0), or 0 when there is none.
uint32_t find_start_lba(const Volume_Map& map, uint32_t limit);

// The error auto mode gives when no start was found, with the lines that tell what sector
// PatchLBA of the source holds (whether patching in place would overwrite anything there).
std::string start_not_found(const Job_Settings& job);
