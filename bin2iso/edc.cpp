#include "edc.h"

#include <array>

#include "disc/byte_order.h"

namespace {

// The polynomial with its bits reversed, for a CRC that takes the least significant bit first.
constexpr uint32_t POLYNOMIAL = 0xD8018001;

// Bytes taken per step of the sliced loop.
constexpr size_t SLICE = 16;

using Tables = std::array<std::array<uint32_t, 256>, SLICE>;

// Tables of the slicing method: row 0 advances the CRC by one byte, row k by a byte followed
// by k zero bytes.
constexpr Tables make_tables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t v = i;
        for (int bit = 0; bit < 8; ++bit)
            v = (v >> 1) ^ ((v & 1) ? POLYNOMIAL : 0);
        t[0][i] = v;
    }
    for (size_t k = 1; k < SLICE; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables TABLES = make_tables();

}  // namespace

uint32_t edc_update(uint32_t edc, const uint8_t* data, size_t n)
{
    const auto& t = TABLES;
    for (; n >= SLICE; n -= SLICE, data += SLICE) {
        const uint32_t a = edc ^ read_le32(data);
        const uint32_t b = read_le32(data + 4);
        const uint32_t c = read_le32(data + 8);
        const uint32_t d = read_le32(data + 12);
        edc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
              t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
              t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
              t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    }
    for (; n > 0; --n, ++data)
        edc = (edc >> 8) ^ t[0][(edc ^ *data) & 0xFF];
    return edc;
}
