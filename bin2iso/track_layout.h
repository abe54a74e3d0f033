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
    // Raw sectors that all carry addresses one offset past those described (a later session):
    // the disc LBA described, else -1; the track's LBA is then the one its sectors carry.
    int64_t described_lba = -1;
    // Sectors of track 1's pregap (addresses below 00:02:00) stored at the start the
    // description gives it, which the track now begins after.
    uint64_t pregap_skipped = 0;
};

// Looks at the first sectors of disc.tracks[data] and, where they are not what is described,
// sets the track to what they are, and the bytes of the tracks after it in its file where the
// description places them in time; raw sectors whose addresses agree on a later start move the
// track's LBA there. Gives false with err only when the file cannot be read.
bool settle_track_layout(Disc& disc, size_t data, Layout_Finding& finding, std::string* err);
