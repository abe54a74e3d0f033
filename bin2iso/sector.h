#pragma once
// Checking the raw sectors of a data track (ECMA-130 14; CD-ROM XA for mode 2), and mending
// those whose EDC fails with their P and Q parity.

#include <cstdint>

// Bytes of user data kept of every sector (ECMA-130 mode 1, mode 2 form 1).
constexpr uint32_t USER_DATA = 2048;
// Bytes of a mode-2 sector after its sync and header: subheader and data (MODE2/2336).
constexpr uint32_t MODE2_BODY = 2336;
// Where the user data begins in a raw sector of mode 1 and of mode 2, and in a mode-2 body.
constexpr uint32_t MODE1_DATA = 16;
constexpr uint32_t MODE2_DATA = 24;
constexpr uint32_t BODY_DATA = 8;
// Frames before logical sector 0: the two seconds of track 1's pregap (ECMA-130 14.2).
constexpr uint32_t LEAD_FRAMES = 150;

// What a sector turned out to be.
enum class Sector_State : uint8_t {
    Good,            // its EDC holds (or it is a form-2 sector without one, or a mode-0 sector)
    Header_Damaged,  // its sync, header or subheader is damaged; its data passed the EDC
    Misplaced,       // its data is whole but its header gives the address of another sector
    Repaired,        // its EDC failed; its P and Q parity mended its data
    Unrepaired,      // its EDC fails and its parity could not mend it
    Unreadable,      // every byte zero: the reader gave nothing for it
    Unprotected,     // its EDC and parity are zero (never recorded): its data is kept as read
};

// The outcome of a sector's check.
struct Sector_Check {
    Sector_State state;
    bool form2;     // an XA form-2 sector: of its 2324 bytes of data an ISO image keeps 2048
    uint16_t data;  // where the 2048 bytes kept begin within the sector as the check left it
};

// Checks the 2352-byte sector expected at absolute frame address (its LBA + 150) of a track
// of mode track_mode (1 or 2, taken where the header is unreadable) and mends it in place
// where its EDC fails and its parity can.
Sector_Check check_raw_sector(uint8_t* sector, uint32_t address, uint8_t track_mode);

// Checks and mends a 2336-byte mode-2 sector (subheader and data, no sync or header).
Sector_Check check_mode2_body(uint8_t* body);

// True when the 2352 bytes open with the sync pattern and a mode-1 or mode-2 header.
bool has_data_header(const uint8_t* sector);

// The absolute frame address in the header of a raw sector, or -1 when it is not BCD.
int32_t header_address(const uint8_t* sector);
