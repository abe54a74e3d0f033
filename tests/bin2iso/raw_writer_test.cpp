// The tests' raw-sector writer against sectors that other mastering tools wrote, and against
// independent readers of raw images (libcdio's cd-info and cd-read, bchunk).

#include <gtest/gtest.h>

#include <cstring>

#include "edc.h"
#include "support/disc.h"
#include "support/process.h"
#include "support/raw_cd.h"
#include "support/scratch.h"

using namespace fixture;

namespace {

std::vector<uint8_t> from_hex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n)
{
    return std::vector<uint8_t>(v.begin() + from, v.begin() + from + n);
}

// The data of a volume descriptor set terminator (ECMA-119 8.3), padded to size bytes.
std::vector<uint8_t> terminator(size_t size)
{
    std::vector<uint8_t> data(size, 0);
    const uint8_t head[7] = {0xFF, 'C', 'D', '0', '0', '1', 1};
    std::memcpy(data.data(), head, sizeof head);
    return data;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    Image img = create(path, 0);
    put(img, 0, bytes);
    finish(img);
}

}  // namespace

// EDC and parity bytes of three sectors as they stand in libcdio's sample images, written by
// other mastering programs: sector 17 of isofs-m1.bin (mode 1, address 00:02:17), sector 17
// of videocd.nrg (mode 2 form 1, submode 0x89), both volume descriptor set terminators, and
// sector 253 of videocd.nrg (form 2, submode 0x20, zero data).
TEST(RawWriter, SectorsMatchThoseOfOtherMasteringPrograms)
{
    const std::vector<uint8_t> mode1 = raw_sector(terminator(2048).data(), 17, Raw_Kind::Mode1_2352);
    EXPECT_EQ(slice(mode1, 12, 4), from_hex("00021701"));
    EXPECT_EQ(slice(mode1, 2064, 12), from_hex("a391b8950000000000000000"));
    EXPECT_EQ(slice(mode1, 2076, 172),
              from_hex("00f71af5aa89782020d5f500000000000000000000000000000000000000000000000000000000000000000000000000"
                       "0000000000000000000000000000000000000000000000000000f8aed5a2000000000000000000f50df455ca3c1010e4"
                       "f40000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                       "000000000000000000000000000000005b3f6d370000000000000000"));
    EXPECT_EQ(slice(mode1, 2248, 104),
              from_hex("0041000000000000000000000000000000000000000077e232960e334b470000000000000000ba0002c31f71c64c8e2d"
                       "cb7424e600430000000000000000000000000000000000000000cf7744a59baa107800000000000000004f00d61676b5"
                       "60e4852239343312"));

    const std::vector<uint8_t> form1 = raw_sector(terminator(2048).data(), 17, Raw_Kind::Mode2_2352, 0x89);
    EXPECT_EQ(slice(form1, 16, 8), from_hex("0000890000008900"));
    EXPECT_EQ(slice(form1, 2072, 4), from_hex("25ba30c7"));
    EXPECT_EQ(slice(form1, 2076, 172),
              from_hex("000000000000050000000500aa89782020d5f50000000000000000000000000000000000000000000000000000000000"
                       "000000000000000000000000000000000000000000000000000000000000000000006fd350540000000000008c000000"
                       "8c0055ca3c1010e4f4000000000000000000000000000000000000000000000000000000000000000000000000000000"
                       "0000000000000000000000000000000000000000000000004a696093"));
    EXPECT_EQ(slice(form1, 2248, 104),
              from_hex("000000000000000000000000000050540bfdb0abeb0200000000000000000b002c44aa512f220e33de04100031005300"
                       "00000000000000000000000000000000000060937e13bfeba16b0000000000000000fe00f891c395898a1ac9ad479c00"
                       "bd00da0000000000"));
    // The 2336-byte layout is the same sector without sync and header.
    EXPECT_EQ(raw_sector(terminator(2048).data(), 17, Raw_Kind::Mode2_2336, 0x89), slice(form1, 16, 2336));

    const std::vector<uint8_t> form2 = raw_sector(std::vector<uint8_t>(2324, 0).data(), 253, Raw_Kind::Mode2_2352, 0x20);
    EXPECT_EQ(slice(form2, 16, 8), from_hex("0000200000002000"));
    EXPECT_EQ(slice(form2, 2348, 4), from_hex("3f13b0be"));
}

// The converter's sliced EDC against the bit-by-bit one: every length around the slice, a
// whole sector, and an EDC continued across pieces.
TEST(RawWriter, TheConvertersEdcAgreesWithTheBitwiseOne)
{
    const std::vector<uint8_t> bytes = pattern(2405, 11);
    for (size_t n : {0, 1, 3, 7, 8, 9, 15, 16, 17, 31, 2052, 2056, 2064, 2332, 2400})
        for (size_t from : {0, 1, 5})
            EXPECT_EQ(edc_compute(bytes.data() + from, n), reference_edc(bytes.data() + from, n))
                << n << " bytes from " << from;
    EXPECT_EQ(edc_update(edc_compute(bytes.data(), 13), bytes.data() + 13, 2000), reference_edc(bytes.data(), 2013));
}

// A mode-1 and a mode-2 disc with two audio tracks after the data, each with its INDEX 00
// pregap stored, as libcdio and bchunk read them from the cue sheet.
TEST(RawWriter, IndependentReadersFindTheTracksAndTheData)
{
    Scratch s;
    disc(s / "game.iso", {system_cnf(24), {"A.BIN;1", 30, 200000, 1}}, {{"B.BIN;1", 150, 9000, 2}});
    const std::vector<uint8_t> iso = read_file(s / "game.iso");
    const uint32_t data_sectors = static_cast<uint32_t>(iso.size() / 2048);
    const std::vector<uint8_t> music2 = audio(300, 7), music3 = audio(225, 9);
    const struct {
        Raw_Kind kind;
        const char* mode;
        const char* cd_read_mode;
        const char* cd_info_type;
    } cases[] = {{Raw_Kind::Mode1_2352, "MODE1/2352", "m1f1", "data"}, {Raw_Kind::Mode2_2352, "MODE2/2352", "m2f1", "XA"}};
    for (const auto& c : cases) {
        std::vector<uint8_t> bin = wrap_raw(iso, c.kind);
        append(bin, audio(150, 0));
        append(bin, music2);
        append(bin, audio(150, 0));
        append(bin, music3);
        write_bytes(s / "disc.bin", bin);
        const uint32_t t2 = data_sectors + 150, t3 = t2 + 300 + 150;
        auto msf = [](uint32_t f) {
            char text[16];
            snprintf(text, sizeof text, "%02u:%02u:%02u", f / 4500, f / 75 % 60, f % 75);
            return std::string(text);
        };
        Image cue = create(s / "disc.cue", 0);
        const std::string text = "FILE \"disc.bin\" BINARY\n  TRACK 01 " + std::string(c.mode) +
                                 "\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 " + msf(data_sectors) +
                                 "\n    INDEX 01 " + msf(t2) + "\n  TRACK 03 AUDIO\n    INDEX 00 " + msf(t2 + 300) +
                                 "\n    INDEX 01 " + msf(t3) + "\n";
        put(cue, 0, std::vector<uint8_t>(text.begin(), text.end()));
        finish(cue);

        std::string info;
        ASSERT_EQ(run_shell("cd-info --no-device-info --no-header --iso9660 --cue-file='" + (s / "disc.cue") + "' 2>&1",
                            &info), 0) << info;
        EXPECT_NE(info.find("  1: 00:02:00  000000 " + std::string(c.cd_info_type)), std::string::npos) << info;
        EXPECT_NE(info.find("  2: " + msf(t2 + 150) + "  " + (t2 < 1000 ? "000" : "00") + std::to_string(t2) + " audio"),
                  std::string::npos) << info;
        EXPECT_NE(info.find("  3: " + msf(t3 + 150)), std::string::npos) << info;
        EXPECT_NE(info.find("[LSN     30]    200000"), std::string::npos) << info;

        ASSERT_EQ(run_shell("cd-read --no-header --cue-file='" + (s / "disc.cue") + "' -m " + c.cd_read_mode +
                            " -s 0 -n " + std::to_string(data_sectors) + " -o '" + (s / "read.iso") + "' >/dev/null 2>&1"),
                  0);
        EXPECT_TRUE(read_file(s / "read.iso") == iso) << c.mode << ": cd-read gives other user data";

        std::filesystem::create_directories(s / "split");
        ASSERT_EQ(run_shell("cd '" + (s / "split") + "' && bchunk ../disc.bin ../disc.cue t >/dev/null 2>&1"), 0);
        if (c.kind == Raw_Kind::Mode1_2352) {
            EXPECT_TRUE(read_file(s / "split/t01.iso") == iso) << "bchunk gives another track 1";
        }
        // Each audio track from its INDEX 01 to the next track's INDEX 00.
        EXPECT_TRUE(read_file(s / "split/t02.cdr") == music2) << c.mode;
        EXPECT_TRUE(read_file(s / "split/t03.cdr") == music3) << c.mode;
        std::filesystem::remove_all(s / "split");
    }
}
