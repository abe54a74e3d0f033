#include "ecc.h"

#include <array>

namespace {

// First byte that the parity covers.
constexpr uint32_t COVERED = 12;
// Words of one plane covered by P (header to the end of the intermediate field).
constexpr uint32_t P_WORDS = 1032;
// Words of one plane covered by Q (the P words and the P parity).
constexpr uint32_t Q_WORDS = 1118;
// Codewords and their lengths in bytes.
constexpr int P_CODEWORDS = 86, P_LENGTH = 26;
constexpr int Q_CODEWORDS = 52, Q_LENGTH = 45;

// Logarithms to the base alpha in GF(2^8) with the field polynomial 0x11D.
constexpr std::array<uint8_t, 256> make_log()
{
    std::array<uint8_t, 256> log{};
    unsigned v = 1;
    for (int i = 0; i < 255; ++i) {
        log[v] = static_cast<uint8_t>(i);
        v <<= 1;
        if (v & 0x100)
            v ^= 0x11D;
    }
    return log;
}

constexpr std::array<uint8_t, 256> LOG = make_log();

// Multiplies by alpha.
constexpr uint8_t times_alpha(uint8_t v)
{
    return static_cast<uint8_t>((v << 1) ^ ((v & 0x80) ? 0x1D : 0));
}

// Byte offsets within the sector of every codeword's bytes, in code order (the two parity
// bytes last).
template <int Count, int Length>
using Positions = std::array<std::array<uint16_t, Length>, Count>;

constexpr Positions<P_CODEWORDS, P_LENGTH> make_p()
{
    Positions<P_CODEWORDS, P_LENGTH> p{};
    for (int major = 0; major < P_CODEWORDS; ++major) {
        const uint32_t column = major >> 1, plane = major & 1;
        for (int k = 0; k < P_LENGTH - 2; ++k)
            p[major][k] = static_cast<uint16_t>(COVERED + 2 * (column + 43 * k) + plane);
        p[major][P_LENGTH - 2] = static_cast<uint16_t>(COVERED + 2 * (P_WORDS + column) + plane);
        p[major][P_LENGTH - 1] = static_cast<uint16_t>(COVERED + 2 * (P_WORDS + 43 + column) + plane);
    }
    return p;
}

constexpr Positions<Q_CODEWORDS, Q_LENGTH> make_q()
{
    Positions<Q_CODEWORDS, Q_LENGTH> q{};
    for (int major = 0; major < Q_CODEWORDS; ++major) {
        const uint32_t row = major >> 1, plane = major & 1;
        for (int k = 0; k < Q_LENGTH - 2; ++k)
            q[major][k] = static_cast<uint16_t>(COVERED + 2 * ((43 * row + 44 * k) % Q_WORDS) + plane);
        q[major][Q_LENGTH - 2] = static_cast<uint16_t>(COVERED + 2 * (Q_WORDS + row) + plane);
        q[major][Q_LENGTH - 1] = static_cast<uint16_t>(COVERED + 2 * (Q_WORDS + 26 + row) + plane);
    }
    return q;
}

constexpr auto P_POSITIONS = make_p();
constexpr auto Q_POSITIONS = make_q();

// The syndromes S0 and S1 of the codeword at the positions given (ECMA-130 annex A).
template <int Length>
void syndromes(const uint8_t* sector, const std::array<uint16_t, Length>& at, uint8_t& s0, uint8_t& s1)
{
    s0 = 0;
    s1 = 0;
    for (int k = 0; k < Length; ++k) {
        const uint8_t v = sector[at[k]];
        s0 ^= v;
        s1 = static_cast<uint8_t>(times_alpha(s1) ^ v);
    }
}

// Mends one codeword of length bytes at the positions given when exactly one byte is wrong:
// the syndromes are S0, the sum of all bytes, and S1, the sum of byte k times alpha to the
// power length-1-k (ECMA-130 annex A); one wrong byte at k by e gives S0 = e and S1 = e
// alpha^(length-1-k). Gives 1 when a byte was changed.
template <int Length>
int mend(uint8_t* sector, const std::array<uint16_t, Length>& at)
{
    uint8_t s0, s1;
    syndromes<Length>(sector, at, s0, s1);
    if (s0 == 0 || s1 == 0)
        return 0;  // whole, or more than one byte wrong
    const int power = (LOG[s1] - LOG[s0] + 255) % 255;
    if (power >= Length)
        return 0;
    sector[at[Length - 1 - power]] ^= s0;
    return 1;
}

}  // namespace

int ecc_correct_p(uint8_t* sector)
{
    int changed = 0;
    for (const auto& codeword : P_POSITIONS)
        changed += mend<P_LENGTH>(sector, codeword);
    return changed;
}

int ecc_correct_q(uint8_t* sector)
{
    int changed = 0;
    for (const auto& codeword : Q_POSITIONS)
        changed += mend<Q_LENGTH>(sector, codeword);
    return changed;
}

bool ecc_consistent(const uint8_t* sector)
{
    uint8_t s0, s1;
    for (const auto& codeword : P_POSITIONS) {
        syndromes<P_LENGTH>(sector, codeword, s0, s1);
        if (s0 != 0 || s1 != 0)
            return false;
    }
    for (const auto& codeword : Q_POSITIONS) {
        syndromes<Q_LENGTH>(sector, codeword, s0, s1);
        if (s0 != 0 || s1 != 0)
            return false;
    }
    return true;
}
