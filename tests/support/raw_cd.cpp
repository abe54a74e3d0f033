#include "raw_cd.h"

#include <cstring>

#include "disc/byte_order.h"

namespace fixture {

namespace {

// v (below 100) in binary-coded decimal.
uint8_t bcd(unsigned v)
{
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// GF(2^8) product by shift and add, field polynomial x^8 + x^4 + x^3 + x^2 + 1.
uint8_t gf_mul(uint8_t a, uint8_t b)
{
    unsigned product = 0, x = a;
    for (int bit = 0; bit < 8; ++bit) {
        if (b & (1u << bit))
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

// The inverse of alpha + 1, found by trying every element.
uint8_t inverse_of_alpha_plus_one()
{
    for (unsigned v = 1; v < 256; ++v)
        if (gf_mul(3, static_cast<uint8_t>(v)) == 1)
            return static_cast<uint8_t>(v);
    return 0;
}

// Parity of one codeword whose data bytes lie at the given offsets of the frame: the two
// bytes p0, p1 that make sum(v) = 0 and sum(v_k alpha^(n-1-k)) = 0 with p0 at n-2 and p1 at
// n-1, so p0 = sum(d_k (alpha^(n-1-k) + 1)) / (alpha + 1) and p1 = sum(d_k) + p0.
void codeword_parity(uint8_t* frame, const std::vector<size_t>& at, size_t p0_at, size_t p1_at)
{
    static const uint8_t inverse = inverse_of_alpha_plus_one();
    // alpha^j + 1 for every power a codeword needs.
    static const std::vector<uint8_t> weight = [] {
        std::vector<uint8_t> w;
        uint8_t power = 1;
        for (int j = 0; j < 45; ++j, power = gf_mul(power, 2))
            w.push_back(static_cast<uint8_t>(power ^ 1));
        return w;
    }();
    const size_t n = at.size() + 2;
    uint8_t weighted = 0, sum = 0;
    for (size_t k = 0; k < at.size(); ++k) {
        weighted ^= gf_mul(frame[at[k]], weight[n - 1 - k]);
        sum ^= frame[at[k]];
    }
    const uint8_t p0 = gf_mul(weighted, inverse);
    frame[p0_at] = p0;
    frame[p1_at] = static_cast<uint8_t>(sum ^ p0);
}

}  // namespace

uint32_t reference_edc(const uint8_t* p, size_t n)
{
    // x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, least significant bit first.
    const uint32_t reversed = 0xD8018001;
    uint32_t edc = 0;
    for (size_t i = 0; i < n; ++i) {
        edc ^= p[i];
        for (int bit = 0; bit < 8; ++bit)
            edc = (edc & 1) ? (edc >> 1) ^ reversed : edc >> 1;
    }
    return edc;
}

void reference_parity(uint8_t* frame)
{
    // Bytes 12-2075 are 1032 words (two bytes each) in 24 rows of 43; every column of every
    // byte plane is a P codeword, its parity words at 1032 + column and 1075 + column.
    const size_t base = 12;
    for (size_t plane = 0; plane < 2; ++plane)
        for (size_t column = 0; column < 43; ++column) {
            std::vector<size_t> at;
            for (size_t row = 0; row < 24; ++row)
                at.push_back(base + 2 * (43 * row + column) + plane);
            codeword_parity(frame, at, base + 2 * (1032 + column) + plane, base + 2 * (1075 + column) + plane);
        }
    // With the P parity, 1118 words; every diagonal (word 43 r + 44 k, counted round) is a Q
    // codeword, its parity words at 1118 + r and 1144 + r.
    for (size_t plane = 0; plane < 2; ++plane)
        for (size_t r = 0; r < 26; ++r) {
            std::vector<size_t> at;
            for (size_t k = 0; k < 43; ++k)
                at.push_back(base + 2 * ((43 * r + 44 * k) % 1118) + plane);
            codeword_parity(frame, at, base + 2 * (1118 + r) + plane, base + 2 * (1144 + r) + plane);
        }
}

std::vector<uint8_t> raw_sector(const uint8_t* data, int32_t lba, Raw_Kind kind, uint8_t submode)
{
    std::vector<uint8_t> f(RAW, 0);
    f[0] = f[11] = 0x00;
    std::memset(&f[1], 0xFF, 10);
    const uint32_t a = static_cast<uint32_t>(lba + 150);
    f[12] = bcd(a / (75 * 60));
    f[13] = bcd((a / 75) % 60);
    f[14] = bcd(a % 75);
    if (kind == Raw_Kind::Mode1_2352) {
        f[15] = 1;
        std::memcpy(&f[16], data, 2048);
        write_le32(&f[2064], reference_edc(&f[0], 2064));
        reference_parity(f.data());
        return f;
    }
    f[15] = 2;
    const uint8_t sub[4] = {0, 0, submode, 0};
    std::memcpy(&f[16], sub, 4);
    std::memcpy(&f[20], sub, 4);
    if (submode & 0x20) {
        std::memcpy(&f[24], data, 2324);
        write_le32(&f[2348], reference_edc(&f[16], 2332));
    } else {
        std::memcpy(&f[24], data, 2048);
        write_le32(&f[2072], reference_edc(&f[16], 2056));
        // The parity of form 1 is taken with the header as zero.
        uint8_t header[4];
        std::memcpy(header, &f[12], 4);
        std::memset(&f[12], 0, 4);
        reference_parity(f.data());
        std::memcpy(&f[12], header, 4);
    }
    if (kind == Raw_Kind::Mode2_2336)
        return std::vector<uint8_t>(f.begin() + 16, f.end());
    return f;
}

std::vector<uint8_t> wrap_raw(const std::vector<uint8_t>& iso, Raw_Kind kind, int32_t first_lba, const Runs& form2)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> data(2324);
    for (size_t s = 0; s * 2048 < iso.size(); ++s) {
        bool in_form2 = false;
        for (const auto& [first, count] : form2)
            in_form2 = in_form2 || (s >= first && s < first + count);
        const size_t have = std::min<size_t>(2048, iso.size() - s * 2048);
        std::fill(data.begin(), data.end(), 0);
        std::memcpy(data.data(), iso.data() + s * 2048, have);
        // The bytes of form-2 data past the 2048 that an ISO image keeps.
        for (size_t i = 2048; i < 2324; ++i)
            data[i] = static_cast<uint8_t>(i * 7 + s);
        append(out, raw_sector(data.data(), first_lba + static_cast<int32_t>(s), kind,
                               in_form2 ? SUBMODE_FORM2_VIDEO : SUBMODE_DATA));
    }
    return out;
}

std::vector<uint8_t> data_pregap(int32_t first_lba, uint32_t count, Raw_Kind kind)
{
    std::vector<uint8_t> out;
    const std::vector<uint8_t> zero(2324, 0);
    for (uint32_t i = 0; i < count; ++i)
        append(out, raw_sector(zero.data(), first_lba + static_cast<int32_t>(i), kind));
    return out;
}

std::vector<uint8_t> audio(uint32_t count, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(count) * RAW, 0);
    if (seed == 0)
        return out;
    uint32_t x = seed;
    for (uint8_t& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

void drop_codes(std::vector<uint8_t>& image, Raw_Kind kind, uint32_t first, uint32_t count, Kept_Codes kept)
{
    const size_t size = kind == Raw_Kind::Mode2_2336 ? 2336 : RAW;
    // Where the codes begin in a raw frame: the EDC of mode 1 and of form 1, and the parity.
    const size_t edc = kind == Raw_Kind::Mode1_2352 ? 2064 : 2072, parity = 2076;
    const size_t skipped = RAW - size;  // sync and header not stored
    for (size_t s = first; s < size_t(first) + count && (s + 1) * size <= image.size(); ++s) {
        uint8_t* sector = image.data() + s * size;
        std::memset(sector + (kept == Kept_Codes::None ? edc : parity) - skipped, 0, RAW - (kept == Kept_Codes::None ? edc : parity));
    }
}

std::vector<uint8_t> with_subchannel(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at + RAW <= raw.size(); at += RAW) {
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + RAW);
        // Q subchannel bytes of no meaning here, but never a sync pattern.
        for (size_t i = 0; i < 96; ++i)
            out.push_back(static_cast<uint8_t>(0x40 + (at / RAW + i) % 64));
    }
    return out;
}

void append(std::vector<uint8_t>& image, const std::vector<uint8_t>& bytes)
{
    image.insert(image.end(), bytes.begin(), bytes.end());
}

}  // namespace fixture
