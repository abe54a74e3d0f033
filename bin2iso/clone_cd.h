#pragma once
// Reading a CloneCD description (.ccd: the disc's full table of contents as INI sections)
// with its image (.img: every sector of the disc from LBA 0, 2352 bytes each).

#include <string>

#include "disc.h"

// Reads the description at path and finds the .img beside it. On failure gives false with err
// naming the description, the line where there is one, and what is wrong.
bool read_clone_cd(const std::string& path, Disc& disc, std::string* err);
