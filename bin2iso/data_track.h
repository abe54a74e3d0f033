#pragma once
// Taking the user data of every sector of a data track into a new image, each sector checked
// and mended where it can be, and a tally of what was found.

#include <cstdint>
#include <string>
#include <vector>

#include "disc.h"
#include "sector.h"

// A run of sectors of the new image.
struct Sector_Run {
    uint32_t first;
    uint32_t count;
};

// What the sectors of a data track turned out to be. Sector numbers are those of the new
// image.
struct Tally {
    uint64_t sectors = 0;         // written
    uint64_t header_damaged = 0;  // sync, header or subheader damaged, data whole
    uint64_t repaired = 0;
    uint64_t unprotected = 0;     // EDC and parity zero: kept as read
    std::vector<Sector_Run> unrepaired;  // unreadable ones included
    uint64_t unreadable = 0;
    std::vector<Sector_Run> misplaced;
    std::vector<Sector_Run> form2;
    uint64_t left_out = 0;     // sectors after the data track of a lone raw image
    uint32_t missing_bytes = 0;  // bytes missing from the last sector of the image
    bool descriptor = false;     // sector 16 holds an ISO 9660 primary volume descriptor
    uint32_t volume_space = 0;   // the volume space size it gives (ECMA-119 8.4.8)
    Sector_State sector16 = Sector_State::Good;  // how sector 16 fared in its check
};

// Total sectors in runs.
uint64_t run_total(const std::vector<Sector_Run>& runs);

// Opens the file that stores track for reading; gives false with err.
bool open_track(const Track& track, int* fd, std::string* err);

// Writes the user data of track's sectors, read from in, to out from its start on. With
// find_end the track ends at its last sector that carries a data header with its own address
// or at the end of its volume, whichever is later (what follows is counted in left_out). On
// failure gives false with err naming track's file or out_name and the reason; an interruption
// stops it between two blocks, with false. With writeback, the written data starts on its way
// to the disk at once.
bool copy_data_track(int in, const Track& track, bool find_end, int out, const char* out_name, Tally& tally,
                     std::string* err, bool writeback = true);
