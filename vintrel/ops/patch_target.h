#pragma once
// The GS2 patch's target: the file of the root directory that the patch moves, and the sector
// it moves it to, which is also the last sector of every hole.

#include <cstdint>

// The file the patch moves (its record's identifier, with or without a version number).
constexpr const char* PATCHED_FILE = "SYSTEM.CNF";

// The sector that receives it.
constexpr uint32_t PATCH_SECTOR = 12231;
