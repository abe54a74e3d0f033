#pragma once
// The error detection code of CD-ROM sectors (ECMA-130 14.3): a 32-bit CRC with the polynomial
// (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), bits taken least significant first, starting
// from zero, stored little-endian after the bytes it covers.

#include <cstddef>
#include <cstdint>

// Continues the EDC edc over n more bytes.
uint32_t edc_update(uint32_t edc, const uint8_t* data, size_t n);

// The EDC of n bytes.
inline uint32_t edc_compute(const uint8_t* data, size_t n)
{
    return edc_update(0, data, n);
}
