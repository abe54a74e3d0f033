// The converter's sector rules one sector at a time: what each sector is found to be, and the
// 2048 bytes kept of it, for sectors written by the tests' own writer and then damaged or
// stripped of their codes as discs and converters leave them.

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "sector.h"
#include "support/raw_cd.h"

using namespace fixture;

namespace {

// Disc LBA of the sector under test.
constexpr int32_t LBA = 5000;

// 2324 bytes of data: a pattern, or mostly zeros with a few bytes set (a sparse sector, where
// every codeword holds at most one non-zero byte).
std::vector<uint8_t> data_of(bool sparse)
{
    std::vector<uint8_t> data(2324, 0);
    for (size_t i = 0; i < data.size(); ++i)
        if (!sparse)
            data[i] = static_cast<uint8_t>(i * 13 + 7);
        else if (i % 300 == 5)
            data[i] = static_cast<uint8_t>(i | 1);
    return data;
}

// Writes again the form-1 EDC and the parity of a raw mode-2 frame (its header as zero).
void recode_form1(uint8_t* f)
{
    uint8_t header[4];
    std::memcpy(header, f + 12, 4);
    const uint32_t edc = reference_edc(f + 16, 2056);
    for (int i = 0; i < 4; ++i)
        f[2072 + i] = static_cast<uint8_t>(edc >> (8 * i));
    std::memset(f + 12, 0, 4);
    reference_parity(f);
    std::memcpy(f + 12, header, 4);
}

// What a case must give: the state, the form, and whether the bytes kept are those written
// (else those read: the data as damaged).
struct Expected {
    Sector_State state;
    bool form2;
    bool as_written;
};

struct Sector_Case {
    const char* name;
    Raw_Kind kind;
    uint8_t submode;
    bool sparse;
    std::function<void(uint8_t*)> damage;  // on the stored bytes (2352, or 2336 for Mode2_2336)
    Expected expected;
};

// Offsets within a raw frame: the data of mode 1 and of mode 2, the EDC of mode 1 and form 1.
constexpr size_t M1 = 16, M2 = 24, EDC1 = 2064, EDC_F1 = 2072, PARITY = 2076;

void zero(uint8_t* f, size_t from, size_t to)
{
    std::memset(f + from, 0, to - from);
}

const Sector_Case CASES[] = {
    {"intact mode 1", Raw_Kind::Mode1_2352, SUBMODE_DATA, false, nullptr, {Sector_State::Good, false, true}},
    {"intact form 1", Raw_Kind::Mode2_2352, SUBMODE_DATA, false, nullptr, {Sector_State::Good, false, true}},
    {"intact form 2", Raw_Kind::Mode2_2352, SUBMODE_FORM2_VIDEO, false, nullptr, {Sector_State::Good, true, true}},
    {"one bit in mode-1 data", Raw_Kind::Mode1_2352, SUBMODE_DATA, false, [](uint8_t* f) { f[M1 + 700] ^= 0x10; },
     {Sector_State::Repaired, false, true}},
    {"a 16-byte burst in form 1", Raw_Kind::Mode2_2352, SUBMODE_DATA, false,
     [](uint8_t* f) {
         for (size_t i = 0; i < 16; ++i)
             f[M2 + 1500 + i] ^= static_cast<uint8_t>(0x5A + i);
     },
     {Sector_State::Repaired, false, true}},
    {"one bit in a sparse mode-1 sector", Raw_Kind::Mode1_2352, SUBMODE_DATA, true, [](uint8_t* f) { f[M1 + 9] ^= 4; },
     {Sector_State::Repaired, false, true}},
    {"one bit in a sparse form-1 sector", Raw_Kind::Mode2_2352, SUBMODE_DATA, true, [](uint8_t* f) { f[M2 + 9] ^= 4; },
     {Sector_State::Repaired, false, true}},
    {"mode 1 without EDC and parity", Raw_Kind::Mode1_2352, SUBMODE_DATA, false,
     [](uint8_t* f) { zero(f, EDC1, RAW); }, {Sector_State::Unprotected, false, true}},
    {"sparse mode 1 without EDC and parity", Raw_Kind::Mode1_2352, SUBMODE_DATA, true,
     [](uint8_t* f) { zero(f, EDC1, RAW); }, {Sector_State::Unprotected, false, true}},
    {"sparse form 1 without EDC and parity", Raw_Kind::Mode2_2352, SUBMODE_DATA, true,
     [](uint8_t* f) { zero(f, EDC_F1, RAW); }, {Sector_State::Unprotected, false, true}},
    {"sparse 2336-byte form 1 without EDC and parity", Raw_Kind::Mode2_2336, SUBMODE_DATA, true,
     [](uint8_t* b) { zero(b, EDC_F1 - 16, 2336); }, {Sector_State::Unprotected, false, true}},
    {"sparse form 1 without EDC and parity, both copies saying form 2", Raw_Kind::Mode2_2352, SUBMODE_DATA, true,
     [](uint8_t* f) {
         zero(f, EDC_F1, RAW);
         f[18] = f[22] = 0x28;
     },
     {Sector_State::Good, true, true}},
    {"intact, EDC kept and parity zero", Raw_Kind::Mode2_2352, SUBMODE_DATA, true, [](uint8_t* f) { zero(f, PARITY, RAW); },
     {Sector_State::Good, false, true}},
    {"one bit, EDC kept and parity zero", Raw_Kind::Mode2_2352, SUBMODE_DATA, true,
     [](uint8_t* f) {
         zero(f, PARITY, RAW);
         f[M2 + 5] ^= 1;
     },
     {Sector_State::Unrepaired, false, false}},
    {"EDC zero, the parity computed over it", Raw_Kind::Mode1_2352, SUBMODE_DATA, false,
     [](uint8_t* f) {
         zero(f, EDC1, EDC1 + 4);
         reference_parity(f);
     },
     {Sector_State::Good, false, true}},
    {"EDC zero, the parity computed over it, one bit wrong", Raw_Kind::Mode1_2352, SUBMODE_DATA, true,
     [](uint8_t* f) {
         zero(f, EDC1, EDC1 + 4);
         reference_parity(f);
         f[M1 + 5] ^= 1;
     },
     {Sector_State::Unrepaired, false, false}},
    {"damaged address in mode 1", Raw_Kind::Mode1_2352, SUBMODE_DATA, false, [](uint8_t* f) { f[13] ^= 0x02; },
     {Sector_State::Header_Damaged, false, true}},
    {"damaged sync in mode 2", Raw_Kind::Mode2_2352, SUBMODE_DATA, false, [](uint8_t* f) { f[5] = 0x7F; },
     {Sector_State::Header_Damaged, false, true}},
    {"form bit flipped in one subheader copy", Raw_Kind::Mode2_2352, SUBMODE_DATA, false, [](uint8_t* f) { f[18] |= 0x20; },
     {Sector_State::Header_Damaged, false, true}},
    {"form bit in both copies of a form-1 sector whose codes match them", Raw_Kind::Mode2_2352, SUBMODE_DATA, false,
     [](uint8_t* f) {
         f[18] |= 0x20;
         f[22] |= 0x20;
         recode_form1(f);
     },
     {Sector_State::Good, false, true}},
    {"form bit cleared in both copies of a form-2 sector", Raw_Kind::Mode2_2352, SUBMODE_FORM2_VIDEO, false,
     [](uint8_t* f) {
         f[18] &= ~0x20;
         f[22] &= ~0x20;
     },
     {Sector_State::Unrepaired, false, false}},
    {"mode byte 2 on a mode-1 sector", Raw_Kind::Mode1_2352, SUBMODE_DATA, false, [](uint8_t* f) { f[15] = 2; },
     {Sector_State::Header_Damaged, false, true}},
    {"data beyond its parity", Raw_Kind::Mode1_2352, SUBMODE_DATA, false,
     [](uint8_t* f) {
         for (size_t i = 0; i < 600; ++i)
             f[M1 + 100 + i] ^= 0xA5;
     },
     {Sector_State::Unrepaired, false, false}},
    {"a sector read as zeros from the middle of its data into its parity", Raw_Kind::Mode1_2352, SUBMODE_DATA, false,
     [](uint8_t* f) { zero(f, M1 + 1500, 2200); }, {Sector_State::Unrepaired, false, false}},
    {"a burst in the P parity and a bit in the data", Raw_Kind::Mode2_2352, SUBMODE_DATA, false,
     [](uint8_t* f) {
         f[M2 + 40] ^= 0x01;
         for (size_t i = 0; i < 8; ++i)
             f[PARITY + 100 + i] ^= 0xFF;
     },
     {Sector_State::Repaired, false, true}},
    {"every byte zero", Raw_Kind::Mode2_2352, SUBMODE_DATA, false, [](uint8_t* f) { zero(f, 0, RAW); },
     {Sector_State::Unreadable, false, false}},
};

}  // namespace

TEST(SectorRules, EachSectorIsFoundWhatItIsAndKeptAsItWasWrittenOrRead)
{
    for (const Sector_Case& c : CASES) {
        const std::vector<uint8_t> data = data_of(c.sparse);
        std::vector<uint8_t> stored = raw_sector(data.data(), LBA, c.kind, c.submode);
        if (c.damage)
            c.damage(stored.data());
        std::vector<uint8_t> read = stored;
        const Sector_Check check = c.kind == Raw_Kind::Mode2_2336
                                       ? check_mode2_body(read.data())
                                       : check_raw_sector(read.data(), LBA + LEAD_FRAMES, c.kind == Raw_Kind::Mode1_2352 ? 1 : 2);
        EXPECT_EQ(int(check.state), int(c.expected.state)) << c.name;
        EXPECT_EQ(check.form2, c.expected.form2) << c.name;
        const size_t data_at = c.kind == Raw_Kind::Mode1_2352 ? M1 : c.kind == Raw_Kind::Mode2_2352 ? M2 : 8;
        const uint8_t* expected = c.expected.as_written ? data.data() : stored.data() + data_at;
        EXPECT_EQ(std::memcmp(read.data() + check.data, expected, USER_DATA), 0) << c.name << ": the bytes kept";
    }
}
