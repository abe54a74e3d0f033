#pragma once
// The copy with the hole: the source's sectors before the hole, the hole of zero sectors, then
// the rest of the source.

#include <cstdint>
#include <string>

#include "disc/image.h"

// Copies the source's first StartLBA sectors to the empty target, puts zero sectors StartLBA
// to EndLBA after them (a hole, where the file system keeps one) and copies the rest of the
// source, saying so as it goes. Gives false with the error line.
bool insert_zero_sectors(const Image_File& source, const Image_File& target, uint32_t StartLBA, uint32_t EndLBA,
                         uint32_t SectorSize, std::string* err);
