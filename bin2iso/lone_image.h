#pragma once
// Telling what a lone image file holds from its first sectors: raw sectors of 2352 bytes (or
// 2448: each followed by its 96 bytes of subchannel), mode-2 sectors of 2336 bytes, or an ISO
// 9660 image of 2048-byte sectors.

#include <cstdint>
#include <string>

#include "disc.h"

// Sectors examined at the start of an image.
constexpr uint32_t PROBE_SECTORS = 32;
// A raw sector with its 96 bytes of subchannel, as some rippers store them.
constexpr uint32_t SUBCHANNEL_SECTOR = 2352 + 96;
// Bytes read for the probe: the probed raw sectors and sector 16 of every layout.
constexpr uint32_t PROBE_BYTES = (PROBE_SECTORS + 1) * SUBCHANNEL_SECTOR;

// What the first raw sectors of an image say: how many were looked at, how many open with the
// sync pattern and a data header, the address of sector 0 and the mode most of them agree on.
struct Raw_Probe {
    uint32_t probed = 0;
    uint32_t headed = 0;
    int64_t base = 0;
    uint8_t mode = 0;
};

// Looks at the sectors at steps of step bytes (2352 unless said) among the head_size bytes of
// head.
Raw_Probe probe_raw(const uint8_t* head, uint64_t head_size, uint32_t step = 2352);

// Whether the user data of sector 16 (at data) is an ISO 9660 primary volume descriptor
// (ECMA-119 8.4: type 1, "CD001", version 1).
bool is_primary_descriptor(const uint8_t* data);

// What a lone image holds: its data track, and whether the track's end must be found.
struct Lone_Image {
    Track track;
    bool find_end = false;  // raw sectors: the data track ends where data headers stop
};

// The byte of the first sector that carries a data header in a raw image of 2352-byte sectors
// whose first sectors carry none (audio first), read from fd of length bytes; -1 when there is
// none or it cannot be read.
int64_t first_data_sector(int fd, uint64_t length);

// Tells the layout of the image file (head holds its first bytes, length its size); gives
// false when it is none of the known ones.
bool probe_lone_image(const std::string& file, const uint8_t* head, uint64_t head_size, uint64_t length,
                      Lone_Image& lone);
