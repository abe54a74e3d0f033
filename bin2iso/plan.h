#pragma once
// The plan of a conversion: what describes the input, its tracks, and which one is converted.

#include <string>
#include <vector>

#include "chd.h"
#include "disc.h"

// How the input is read.
struct Plan {
    Disc disc;
    size_t data = 0;               // index of the data track
    bool find_end = false;         // a lone raw image: its data track's end is found
    std::string describer;         // what describes it: "the cue sheet game.cue", empty for a lone image
    bool by_line = false;          // the describer's lines are the user's: they are named
    // The conversion's warnings and notices in the order they are read: those found before
    // converting, then those of the new image; told counts those printed.
    std::vector<std::string> said;
    size_t told = 0;
    Chd_Extract chd;               // a CHD input's extraction; its folder empty for any other
};
