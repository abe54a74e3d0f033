#pragma once
// Image geometry: sector addressing, and the sector size of an image from its length.

#include <cstdint>

// Bytes per logical sector of every image vintrel works on (ECMA-119 6.1.2).
constexpr uint32_t SECTOR_BYTES = 2048;

// Sector size of an image of length bytes: 2048, 2352, 2336 (tested in that order), or 0 for
// none of them.
uint32_t detect_sector_size(uint64_t length);

// Byte offset of sector lba, in 64 bits.
inline uint64_t sector_offset(uint32_t lba, uint32_t sector_size = SECTOR_BYTES)
{
    return static_cast<uint64_t>(lba) * sector_size;
}

// Sectors that bytes take, rounded up, in 64 bits.
inline uint64_t sectors_for(uint64_t bytes, uint32_t sector_size = SECTOR_BYTES)
{
    return (bytes + sector_size - 1) / sector_size;
}
