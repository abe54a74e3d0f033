#pragma once
// Telling what a lone image file holds from its first sectors: raw sectors of 2352 bytes,
// mode-2 sectors of 2336 bytes, or an ISO 9660 image of 2048-byte sectors.

#include <cstdint>
#include <string>

#include "disc.h"

// Sectors examined at the start of an image.
constexpr uint32_t PROBE_SECTORS = 32;
// Bytes read for the probe: the probed raw sectors and sector 16 of every layout.
constexpr uint32_t PROBE_BYTES = (PROBE_SECTORS + 1) * 2352;

// What a lone image holds: its data track, and whether the track's end must be found.
struct Lone_Image {
    Track track;
    bool find_end = false;  // raw sectors: the data track ends where data headers stop
    uint64_t pregap = 0;    // sectors of track 1's pregap stored before the data
};

// Tells the layout of the image file (head holds its first bytes, length its size); gives
// false when it is none of the known ones.
bool probe_lone_image(const std::string& file, const uint8_t* head, uint64_t head_size, uint64_t length,
                      Lone_Image& lone);
