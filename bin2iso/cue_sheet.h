#pragma once
// Reading a cue sheet (CDRWIN's description of a raw image: FILE, TRACK, INDEX, PREGAP,
// POSTGAP) into the tracks of a disc.

#include <string>

#include "disc.h"

// Reads the cue sheet at path; its FILEs are looked up beside it. On failure gives false with
// err naming the cue sheet, the line where there is one, and what is wrong.
bool read_cue_sheet(const std::string& path, Disc& disc, std::string* err);
