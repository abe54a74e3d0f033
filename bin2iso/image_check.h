#pragma once
// The check of the image a conversion wrote, before it takes the output's name: it holds a
// whole sector, and an ISO 9660 primary volume descriptor at sector 16.

#include <string>

#include "data_track.h"

// Gives false with err when the image converted from input (tally) is no ISO 9660 image;
// direct: the output is written directly, so that it was written all the same.
bool check_converted(const std::string& input, const char* output, bool direct, const Tally& tally,
                     std::string* err);
