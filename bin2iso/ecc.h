#pragma once
// Error correction with the P and Q parity of a CD-ROM sector (ECMA-130 annex A). Bytes 12 to
// 2351 of a 2352-byte sector are taken as 1170 16-bit words in two planes (the first and the
// second byte of each word); in each plane the words 0-1031 (header, user data, EDC and the
// bytes after it) with the 86 P parity words form 43 P codewords of 26 bytes, and these with
// the 52 Q parity words form 26 Q codewords of 45 bytes. Each codeword of the Reed-Solomon code
// over GF(2^8) (field polynomial x^8 + x^4 + x^3 + x^2 + 1) can mend one wrong byte; mending
// the P and Q codewords in turn mends longer runs, as a product code.

#include <cstdint>

// Bytes of a raw sector.
constexpr uint32_t RAW_SECTOR = 2352;

// Mends every P codeword of sector (2352 bytes) that has one wrong byte; gives the number of
// bytes changed.
int ecc_correct_p(uint8_t* sector);

// Mends every Q codeword of sector that has one wrong byte; gives the number of bytes changed.
int ecc_correct_q(uint8_t* sector);

// Whether every P and Q codeword of sector checks (its syndromes are all zero): the sector is
// as its parity was computed.
bool ecc_consistent(const uint8_t* sector);
