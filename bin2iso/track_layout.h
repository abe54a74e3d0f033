#pragma once
// Telling what the sectors of a described data track really are, whatever its description
// says: sectors that carry the sync pattern every 2352 bytes are raw and their headers give
// the mode; otherwise the sector size at which sector 16 of the track holds an ISO 9660
// primary volume descriptor, the described one tried first.

#include <string>

#include "disc.h"

// What the sectors of the data track are.
struct Layout_Finding {
    std::string found;      // the mode of the sectors when it differs ("MODE2/2352"), else empty
    bool known = false;     // false: no layout of its sectors holds an ISO 9660 volume
};

// Looks at the first sectors of disc.tracks[data] and, where they are not what is described,
// sets the track to what they are, and the bytes of the tracks after it in its file where the
// description places them in time. Gives false with err only when the file cannot be read.
bool settle_track_layout(Disc& disc, size_t data, Layout_Finding& finding, std::string* err);
