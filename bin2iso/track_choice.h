#pragma once
// Choosing the track a described disc is converted from: its first data track, its layout as
// its sectors show it, and sectors stored for it.

#include <string>

#include "plan.h"

// Chooses plan.data, checks that it stores sectors and settles its layout (a warning in
// plan.said where the description gives another); gives false with err. A lone image's one track
// is taken as its first bytes showed it.
bool choose_data_track(const std::string& input, Plan& plan, std::string* err);

// What is converted, for the line that opens the copy: "track 1 of 3: 2352-byte sectors, mode
// 2, in game.bin", or the layout of a lone image.
std::string track_description(const Plan& plan);
