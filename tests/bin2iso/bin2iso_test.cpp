// The converter on raw images laid out as disc rippers leave them: every one must become
// exactly its mastered data track, with the lines that name what it left out, mended or could
// not mend.

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/disc.h"
#include "support/process.h"
#include "support/raw_cd.h"
#include "support/readers.h"
#include "support/scratch.h"

using namespace fixture;

namespace {

Run_Result run_bin2iso(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {BIN2ISO_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    Image img = create(path, 0);
    put(img, 0, bytes);
    finish(img);
}

void write_text(const std::string& path, const std::string& text)
{
    write_bytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// "mm:ss:ff" of a count of frames.
std::string msf(uint32_t frames)
{
    char text[16];
    snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60, frames % 75);
    return text;
}

// Sectors of the two audio tracks of the fixtures, and of the pregap before each.
constexpr uint32_t TRACK2 = 300, TRACK3 = 225, GAP = 150;
// What the audio tracks take together: 825 sectors, 11 seconds.
const char* const AUDIO_LEFT_OUT = "Warning: 2 audio tracks (0:11) are not kept: an ISO image holds the data track only";

// A disc mastered by genisoimage from a tree with a movie file.
struct Master {
    std::vector<uint8_t> iso;
    uint32_t sectors = 0;
    uint32_t movie = 0, movie_sectors = 400;  // where MOVIE.STR lies
    uint32_t a_bin = 0;                       // where DATA/A.BIN lies
    std::vector<uint8_t> music2 = audio(TRACK2, 7), music3 = audio(TRACK3, 9);
};

// Masters the fixture tree with genisoimage and its options.
Master make_master(const std::string& options)
{
    Master m;
    Scratch s;
    std::filesystem::create_directories(s / "tree/DATA");
    write_text(s / "tree/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_123.45;1\r\nVER = 1.00\r\n");
    write_bytes(s / "tree/DATA/A.BIN", pattern(300000, 3));
    write_bytes(s / "tree/MOVIE.STR", pattern(m.movie_sectors * 2048, 4));
    EXPECT_EQ(run_shell("genisoimage -quiet " + options + "-o '" + (s / "master.iso") + "' '" + (s / "tree") + "'"), 0);
    m.iso = read_file(s / "master.iso");
    m.sectors = static_cast<uint32_t>(m.iso.size() / 2048);
    const auto extents = listed_extents(s / "master.iso");
    m.movie = static_cast<uint32_t>(extents.at("/MOVIE.STR;1"));
    m.a_bin = static_cast<uint32_t>(extents.at("/DATA/A.BIN;1"));
    return m;
}

// The master, or with udf the UDF bridge image of the same tree.
const Master& master(bool udf = false)
{
    static const Master plain = make_master(""), bridge = make_master("-udf ");
    return udf ? bridge : plain;
}

// The data track followed by the two audio tracks, each after its stored pregap, in one file.
std::vector<uint8_t> data_and_audio(const std::vector<uint8_t>& data_track)
{
    std::vector<uint8_t> bin = data_track;
    append(bin, audio(GAP, 0));
    append(bin, master().music2);
    append(bin, audio(GAP, 0));
    append(bin, master().music3);
    return bin;
}

// The cue sheet of data_and_audio() with the data track in the given mode, first_index the
// data track's index lines.
std::string cue_with_audio(const std::string& file, const std::string& mode, uint32_t data_sectors,
                           const std::string& first_index = "    INDEX 01 00:00:00\n")
{
    const uint32_t t2 = data_sectors + GAP, t3 = t2 + TRACK2 + GAP;
    return "REM made by a ripper\r\nCATALOG 0000000000000\r\nFILE \"" + file + "\" BINARY\r\n  TRACK 01 " + mode +
           "\r\n    TITLE \"The Game\"\r\n" + first_index + "  TRACK 02 AUDIO\r\n    FLAGS DCP\r\n    INDEX 00 " +
           msf(data_sectors) + "\r\n    INDEX 01 " + msf(t2) + "\r\n  TRACK 03 AUDIO\r\n    PERFORMER \"Someone\"\r\n" +
           "    INDEX 00 " + msf(t2 + TRACK2) + "\r\n    INDEX 01 " + msf(t3) + "\r\n";
}

// The warning for a cue sheet whose data track's mode (on line 2 unless said) is not what its
// sectors in file are.
std::string mode_mismatch(const std::string& cue, const char* said, const char* file, const char* found,
                          const char* layout, int line = 2)
{
    return "Warning: the cue sheet " + cue + " gives track 1 as " + said + " (line " + std::to_string(line) +
           "), which does not match its sectors in " + file + ": they are " + found + " (" + layout +
           "), and are converted as such";
}

// A session mastered in dir by genisoimage -C 0,start: its structures lie at disc sectors from
// start on.
std::vector<uint8_t> session_at(const std::string& dir, uint32_t start)
{
    std::filesystem::create_directories(dir + "/tree");
    write_text(dir + "/tree/SYSTEM.CNF", "BOOT2 = cdrom0:\\SLUS_123.45;1\r\n");
    EXPECT_EQ(run_shell("genisoimage -quiet -C 0," + std::to_string(start) + " -o '" + dir + "/session.iso' '" + dir +
                        "/tree' 2>/dev/null"),
              0);
    return read_file(dir + "/session.iso");
}

// What one case lays down and what bin2iso must say about it.
struct Laid {
    std::string input;
    std::string where;                  // the description in the Converting line
    std::vector<std::string> before;    // lines before the Converting line
    std::vector<std::string> warnings;  // lines after it, before Done
    std::vector<uint8_t> expected;      // the image (the master unless set)
};

using Layer = std::function<Laid(const std::string& dir)>;

struct Layout_Case {
    const char* name;
    Layer lay;
};

// A cue sheet of one data track in disc.bin whose mode is said wrongly: the sectors are
// converted as what they are, and the mismatch is said.
Layer mismatched(const std::vector<uint8_t>& bin, const char* said, const char* found, const char* layout,
                 const std::string& index = "INDEX 01 00:00:00\n")
{
    return [=](const std::string& d) {
        write_bytes(d + "/disc.bin", bin);
        write_text(d + "/disc.cue", std::string("FILE disc.bin BINARY\nTRACK 01 ") + said + "\n" + index);
        return Laid{d + "/disc.cue", std::string("track 1 of 1: ") + layout + ", in disc.bin",
                    {mode_mismatch(d + "/disc.cue", said, "disc.bin", found, layout)}, {}, {}};
    };
}

// Expectations of one converted image.
void expect_converted(const char* name, const Laid& laid, const std::string& out)
{
    const std::vector<uint8_t>& expected = laid.expected.empty() ? master().iso : laid.expected;
    Run_Result r = run_bin2iso({laid.input, out});
    std::string text;
    for (const std::string& line : laid.before)
        text += line + "\n";
    text += "Converting " + laid.input + " (" + laid.where + ") to " + out + "\n";
    for (const std::string& line : laid.warnings)
        text += line + "\n";
    text += "Done: " + std::to_string(expected.size() / 2048) + " sectors of 2048 bytes\n";
    EXPECT_EQ(r.status, 0) << name << "\n" << r.out;
    EXPECT_EQ(r.out, text) << name;
    const std::vector<uint8_t> got = read_file(out);
    EXPECT_EQ(got.size(), expected.size()) << name;
    for (size_t s = 0; s < std::min(got.size(), expected.size()) / 2048; ++s)
        if (!std::equal(got.begin() + s * 2048, got.begin() + (s + 1) * 2048, expected.begin() + s * 2048)) {
            ADD_FAILURE() << name << ": sector " << s << " differs from the mastered image";
            break;
        }
}

}  // namespace

TEST(Bin2iso, EveryLayoutBecomesExactlyItsDataTrack)
{
    const Master& m = master();
    const Layout_Case cases[] = {
        {"one .bin with two audio tracks and their INDEX 00 pregaps",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
             write_text(d + "/disc.cue", cue_with_audio("disc.bin", "MODE2/2352", m.sectors));
             return Laid{d + "/disc.cue", "track 1 of 3: 2352-byte sectors, mode 2, in disc.bin", {}, {AUDIO_LEFT_OUT}, {}};
         }},
        {"one .bin per track, names with blanks in another letter case",
         [&](const std::string& d) {
             write_bytes(d + "/game (track 1).bin", wrap_raw(m.iso, Raw_Kind::Mode1_2352));
             std::vector<uint8_t> t2 = audio(GAP, 0), t3 = audio(GAP, 0);
             append(t2, m.music2);
             append(t3, m.music3);
             write_bytes(d + "/game (track 2).bin", t2);
             write_bytes(d + "/game (track 3).bin", t3);
             write_text(d + "/game.cue", "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                         "FILE \"Game (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n"
                                         "    INDEX 01 00:02:00\nFILE \"Game (Track 3).bin\" BINARY\n  TRACK 03 AUDIO\n"
                                         "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
             return Laid{d + "/game.cue", "track 1 of 3: 2352-byte sectors, mode 1, in game (track 1).bin", {},
                         {AUDIO_LEFT_OUT}, {}};
         }},
        {"track 1's pregap stored (INDEX 00 00:00:00, INDEX 01 00:02:00)",
         [&](const std::string& d) {
             std::vector<uint8_t> bin = data_pregap(-150, 150, Raw_Kind::Mode1_2352);
             append(bin, wrap_raw(m.iso, Raw_Kind::Mode1_2352));
             write_bytes(d + "/disc.bin", data_and_audio(bin));
             write_text(d + "/disc.cue", cue_with_audio("disc.bin", "MODE1/2352", m.sectors + GAP,
                                                        "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n"));
             return Laid{d + "/disc.cue", "track 1 of 3: 2352-byte sectors, mode 1, in disc.bin", {}, {AUDIO_LEFT_OUT}, {}};
         }},
        {"a lone .bin that holds track 1's pregap",
         [&](const std::string& d) {
             std::vector<uint8_t> bin = data_pregap(-150, 150, Raw_Kind::Mode2_2352);
             append(bin, wrap_raw(m.iso, Raw_Kind::Mode2_2352));
             write_bytes(d + "/disc.bin", bin);
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 2", {}, {}, {}};
         }},
        {"a data track after an audio track (CD-Extra), its addresses counted from the disc's start",
         [&](const std::string& d) {
             constexpr uint32_t N = 1000;
             const std::vector<uint8_t> session = session_at(d, N);
             // ECMA-119 8.4.14: the type L path table's location.
             const uint32_t path_table = session.at(16 * 2048 + 140) | session.at(16 * 2048 + 141) << 8 |
                                         session.at(16 * 2048 + 142) << 16 | session.at(16 * 2048 + 143) << 24;
             write_bytes(d + "/audio.bin", audio(N, 5));
             write_bytes(d + "/data.bin", wrap_raw(session, Raw_Kind::Mode1_2352, N));
             write_text(d + "/disc.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "FILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
             return Laid{d + "/disc.cue", "track 2 of 2: 2352-byte sectors, mode 1, in data.bin", {},
                         {"Warning: 1 audio track (0:14) is not kept: an ISO image holds the data track only",
                          "Warning: the ISO 9660 volume of the new image cannot be read (" + d +
                              "/out.iso: a path table at sector " + std::to_string(path_table) +
                              " runs past the end of the image): its data track begins at sector 1000 of the disc, "
                              "not at its start (a later session, as on CD-Extra discs), and the addresses of its "
                              "files count from the disc's start, which an image of the track alone does not hold"},
                         session};
         }},
        {"MODE2/2336 sectors",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", wrap_raw(m.iso, Raw_Kind::Mode2_2336));
             write_text(d + "/disc.cue", "FILE disc.bin BINARY\nTRACK 01 MODE2/2336\nINDEX 01 00:00:00\n");
             return Laid{d + "/disc.cue", "track 1 of 1: 2336-byte sectors, mode 2, in disc.bin", {}, {}, {}};
         }},
        {"a lone .bin of data and audio, with its cue sheet beside it",
         [&](const std::string& d) {
             write_bytes(d + "/Disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode1_2352)));
             write_text(d + "/Disc.CUE", cue_with_audio("Disc.bin", "MODE1/2352", m.sectors));
             return Laid{d + "/Disc.bin", "track 1 of 3: 2352-byte sectors, mode 1, in Disc.bin",
                         {"Using the cue sheet " + d + "/Disc.CUE found beside " + d + "/Disc.bin"},
                         {"Warning: 2 audio tracks (0:11) are not kept: an ISO image holds the data track only"}, {}};
         }},
        {"a lone .bin of data and audio without a cue sheet",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 2", {},
                         {"Warning: the last 825 sectors (0:11) of " + d +
                          "/disc.bin carry no data header (audio tracks?) and are not kept: an ISO image holds the data "
                          "track only"},
                         {}};
         }},
        {"an XA form-2 movie",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", wrap_raw(m.iso, Raw_Kind::Mode2_2352, 0, {{m.movie, m.movie_sectors}}));
             write_text(d + "/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
             return Laid{d + "/disc.cue", "track 1 of 1: 2352-byte sectors, mode 2, in disc.bin", {},
                         {"Warning: MOVIE.STR is stored in 400 XA form-2 sectors; an ISO image keeps 2048 of their 2324 "
                          "bytes, so it will not play back correctly"},
                         {}};
         }},
        {"an XA form-2 movie on a UDF bridge image, whose files both sides list",
         [&](const std::string& d) {
             const Master& u = master(true);
             write_bytes(d + "/disc.bin", wrap_raw(u.iso, Raw_Kind::Mode2_2352, 0, {{u.movie, u.movie_sectors}}));
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 2", {},
                         {"Warning: MOVIE.STR is stored in 400 XA form-2 sectors; an ISO image keeps 2048 of their 2324 "
                          "bytes, so it will not play back correctly"},
                         u.iso};
         }},
        {"an XA form-2 movie behind an extended attribute record, named by its data's sectors alone",
         [&](const std::string& d) {
             // MOVIE.STR's record names sector 30, its attribute record; the data are the ten
             // sectors after it. All eleven are form 2.
             Image img = create(d + "/xar.iso", 60);
             descriptor(img, 18, SECTOR, 60);
             Entry movie = file("MOVIE.STR;1", 30, 10 * SECTOR);
             movie.xar = 1;
             directory(img, 18, {self(18), parent(18), file("SYSTEM.CNF;1", 24, 40), movie});
             data(img, 24, 40, 7);
             data(img, 30, 11 * SECTOR, 4);
             finish(img);
             const std::vector<uint8_t> iso = read_file(d + "/xar.iso");
             write_bytes(d + "/disc.bin", wrap_raw(iso, Raw_Kind::Mode2_2352, 0, {{30, 11}}));
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 2", {},
                         {"Warning: MOVIE.STR is stored in 10 XA form-2 sectors; an ISO image keeps 2048 of their 2324 "
                          "bytes, so it will not play back correctly"},
                         iso};
         }},
        {"CloneCD",
         [&](const std::string& d) {
             // Data track, its 150-sector postgap-free end, audio with a 2-second INDEX 0.
             write_bytes(d + "/disc.img", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode1_2352)));
             write_bytes(d + "/disc.sub", std::vector<uint8_t>(96 * 10, 0));
             const uint32_t t2 = m.sectors + GAP, t3 = t2 + TRACK2 + GAP, end = t3 + TRACK3;
             auto entry = [](int n, int point, int control, uint32_t lba) {
                 char head[96];
                 snprintf(head, sizeof head, "[Entry %d]\nSession=1\nPoint=0x%02x\nADR=0x01\nControl=0x%02x\n", n, point,
                          control);
                 return head + std::string("TrackNo=0\nAMin=0\nASec=0\nAFrame=0\nALBA=-150\nZero=0\nPMin=0\nPSec=0\n") +
                        "PFrame=0\nPLBA=" + std::to_string(lba) + "\n";
             };
             write_text(d + "/disc.ccd", "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=6\nSessions=1\nDataTracksScrambled=0\n"
                                         "CDTextLength=0\n[Session 1]\nPreGapMode=1\nPreGapSubC=0\n" +
                                             entry(0, 0xA0, 4, 0) + entry(1, 0xA1, 0, 0) + entry(2, 0xA2, 0, end) +
                                             entry(3, 1, 4, 0) + entry(4, 2, 0, t2) + entry(5, 3, 0, t3) +
                                             "[TRACK 1]\nMODE=1\nINDEX 1=0\n[TRACK 2]\nMODE=0\nINDEX 0=" +
                                             std::to_string(t2 - GAP) + "\nINDEX 1=" + std::to_string(t2) +
                                             "\n[TRACK 3]\nMODE=0\nINDEX 0=" + std::to_string(t3 - GAP) +
                                             "\nINDEX 1=" + std::to_string(t3) + "\n");
             return Laid{d + "/disc.ccd", "track 1 of 3: 2352-byte sectors, mode 1, in disc.img", {}, {AUDIO_LEFT_OUT}, {}};
         }},
        {"a CloneCD .img given alone, its description beside it",
         [&](const std::string& d) {
             write_bytes(d + "/disc.img", wrap_raw(m.iso, Raw_Kind::Mode2_2352));
             write_text(d + "/disc.ccd", "[CloneCD]\nVersion=3\n[Entry 0]\nSession=1\nPoint=0x01\nControl=0x04\nPLBA=0\n"
                                         "[Entry 1]\nSession=1\nPoint=0xa2\nControl=0x04\nPLBA=" +
                                             std::to_string(m.sectors) + "\n[TRACK 1]\nMODE=2\nINDEX 1=0\n");
             return Laid{d + "/disc.img", "track 1 of 1: 2352-byte sectors, mode 2, in disc.img",
                         {"Using the CloneCD description " + d + "/disc.ccd found beside " + d + "/disc.img"}, {}, {}};
         }},
        {"an ISO image of 2048-byte sectors",
         [&](const std::string& d) {
             write_bytes(d + "/disc.iso", m.iso);
             return Laid{d + "/disc.iso", "2048-byte sectors (ISO 9660)", {}, {}, {}};
         }},
        {"an ISO image cut short, made whole with zeros",
         [&](const std::string& d) {
             // The master ends in padding: the zeros are what it holds.
             write_bytes(d + "/disc.iso", std::vector<uint8_t>(m.iso.begin(), m.iso.end() - 1000));
             return Laid{d + "/disc.iso", "2048-byte sectors (ISO 9660)", {},
                         {"Warning: " + d + "/disc.iso ends 1000 bytes short of a whole last sector; the missing bytes "
                          "are taken as zeros"},
                         {}};
         }},
        {"MODE1/2048 in the cue sheet over raw mode-2 sectors, audio tracks after them in the file",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
             write_text(d + "/disc.cue", cue_with_audio("disc.bin", "MODE1/2048", m.sectors));
             return Laid{d + "/disc.cue", "track 1 of 3: 2352-byte sectors, mode 2, in disc.bin",
                         {mode_mismatch(d + "/disc.cue", "MODE1/2048", "disc.bin", "MODE2/2352",
                                        "2352-byte sectors, mode 2", 4)},
                         {AUDIO_LEFT_OUT}, {}};
         }},
        {"MODE2/2336 in the cue sheet over raw mode-1 sectors",
         mismatched(wrap_raw(m.iso, Raw_Kind::Mode1_2352), "MODE2/2336", "MODE1/2352", "2352-byte sectors, mode 1")},
        {"MODE1/2352 in the cue sheet over raw mode-2 sectors",
         mismatched(wrap_raw(m.iso, Raw_Kind::Mode2_2352), "MODE1/2352", "MODE2/2352", "2352-byte sectors, mode 2")},
        {"MODE1/2048 in the cue sheet over 2336-byte mode-2 sectors",
         mismatched(wrap_raw(m.iso, Raw_Kind::Mode2_2336), "MODE1/2048", "MODE2/2336", "2336-byte sectors, mode 2")},
        {"MODE2/2352 in the cue sheet over an ISO image of 2048-byte sectors, with a stored pregap",
         mismatched([&] {
             std::vector<uint8_t> iso(GAP * 2048, 0);
             append(iso, m.iso);
             return iso;
         }(),
                    "MODE2/2352", "MODE1/2048", "2048-byte sectors, mode 1", "INDEX 00 00:00:00\nINDEX 01 00:02:00\n")},
        {"a lone .bin whose cue sheet beside it is faulty",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", wrap_raw(m.iso, Raw_Kind::Mode1_2352));
             write_text(d + "/disc.cue", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 0:2\n");
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 1",
                         {"Warning: the cue sheet " + d + "/disc.cue beside " + d + "/disc.bin is not used: " + d +
                          "/disc.cue, line 3: bad time 0:2 (minutes:seconds:frames, with seconds below 60 and frames "
                          "below 75)"},
                         {}, {}};
         }},
    };
    Scratch s;
    for (const auto& c : cases) {
        const std::string dir = s / std::to_string(&c - cases);
        std::filesystem::create_directories(dir);
        expect_converted(c.name, c.lay(dir), dir + "/out.iso");
        std::filesystem::remove_all(dir);
    }
}

TEST(Bin2iso, ImagesAsRippersAndConvertersLeaveThemBecomeExactlyTheirDataTrack)
{
    const Master& m = master();
    const std::string unprotected = "Warning: " + std::to_string(m.sectors) +
                                    " sectors carry no error detection code (EDC and parity are zero); their data is kept "
                                    "as read";
    // The raw image of kind with the codes of sectors [first, first + count) dropped.
    auto dropped = [&](Raw_Kind kind, uint32_t first, uint32_t count, Kept_Codes kept) {
        std::vector<uint8_t> raw = wrap_raw(m.iso, kind);
        drop_codes(raw, kind, first, count, kept);
        return raw;
    };
    auto lone = [](const std::vector<uint8_t>& bin, const std::string& name, const std::string& where,
                   std::vector<std::string> warnings) {
        return [=](const std::string& d) {
            write_bytes(d + "/" + name, bin);
            return Laid{d + "/" + name, where, {}, warnings, {}};
        };
    };
    const Layout_Case cases[] = {
        {"mode 1 without EDC and parity", lone(dropped(Raw_Kind::Mode1_2352, 0, m.sectors, Kept_Codes::None), "disc.bin",
                                                "2352-byte sectors, mode 1", {unprotected})},
        {"mode 2 form 1 without EDC and parity",
         lone(dropped(Raw_Kind::Mode2_2352, 0, m.sectors, Kept_Codes::None), "disc.bin", "2352-byte sectors, mode 2",
              {unprotected})},
        {"2336-byte sectors without EDC and parity",
         lone(dropped(Raw_Kind::Mode2_2336, 0, m.sectors, Kept_Codes::None), "disc.bin", "2336-byte sectors, mode 2",
              {unprotected})},
        {"a few sectors without EDC and parity (the descriptors, SYSTEM.CNF's directory)",
         lone(dropped(Raw_Kind::Mode2_2352, 16, 8, Kept_Codes::None), "disc.bin", "2352-byte sectors, mode 2",
              {"Warning: 8 sectors carry no error detection code (EDC and parity are zero); their data is kept as read"})},
        {"the EDC kept and the parity zero", lone(dropped(Raw_Kind::Mode2_2352, 0, m.sectors, Kept_Codes::Edc_Only),
                                                   "disc.bin", "2352-byte sectors, mode 2", {})},
        {"a lone .bin of 2448-byte sectors (raw and subchannel)",
         lone(with_subchannel(wrap_raw(m.iso, Raw_Kind::Mode2_2352)), "disc.bin", "2448-byte sectors, mode 2", {})},
        {"a lone .mdf of 2448-byte sectors of data and audio",
         lone(with_subchannel(data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode1_2352))), "disc.mdf",
              "2448-byte sectors, mode 1",
              {"Warning: the last 825 sectors (0:11) of DIR/disc.mdf carry no data header (audio tracks?) and are not "
               "kept: an ISO image holds the data track only"})},
        {"keywords in lower case",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
             write_text(d + "/disc.cue", "file \"disc.bin\" binary\r\n  track 01 mode2/2352\r\n    index 01 00:00:00\r\n"
                                         "  track 02 audio\r\n    flags dcp\r\n    index 00 " + msf(m.sectors) +
                                         "\r\n    index 01 " + msf(m.sectors + GAP) + "\r\n  Track 03 Audio\r\n    pregap 00:00:00\r\n"
                                         "    Index 00 " + msf(m.sectors + GAP + TRACK2) + "\r\n    Index 01 " +
                                         msf(m.sectors + 2 * GAP + TRACK2) + "\r\n");
             return Laid{d + "/disc.cue", "track 1 of 3: 2352-byte sectors, mode 2, in disc.bin", {}, {AUDIO_LEFT_OUT}, {}};
         }},
        {"a sheet that lists only the data track of a .bin that also holds audio",
         [&](const std::string& d) {
             write_bytes(d + "/disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
             write_text(d + "/disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
             return Laid{d + "/disc.cue", "track 1 of 1: 2352-byte sectors, mode 2, in disc.bin", {},
                         {"Warning: the last 825 sectors (0:11) of " + d + "/disc.bin carry no data header (audio "
                          "tracks?) and are not kept: an ISO image holds the data track only"},
                         {}};
         }},
        {"a .bin that stores track 1's pregap under INDEX 01 00:00:00",
         [&](const std::string& d) {
             std::vector<uint8_t> bin = data_pregap(-150, 150, Raw_Kind::Mode1_2352);
             append(bin, wrap_raw(m.iso, Raw_Kind::Mode1_2352));
             write_bytes(d + "/disc.bin", bin);
             write_text(d + "/disc.cue", "FILE disc.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
             return Laid{d + "/disc.cue", "track 1 of 1: 2352-byte sectors, mode 1, in disc.bin",
                         {"Track 1 in disc.bin stores its pregap: its first 150 sectors carry addresses before 00:02:00, "
                          "and the data track begins after them"},
                         {}, {}};
         }},
        {"a lone .bin of a disc whose audio comes first, the data track's pregap stored",
         [&](const std::string& d) {
             constexpr uint32_t AUDIO = 1000;
             const std::vector<uint8_t> session = session_at(d, AUDIO + GAP);
             std::vector<uint8_t> bin = audio(AUDIO, 5);
             append(bin, data_pregap(AUDIO, GAP, Raw_Kind::Mode2_2352));
             append(bin, wrap_raw(session, Raw_Kind::Mode2_2352, AUDIO + GAP));
             write_bytes(d + "/disc.bin", bin);
             return Laid{d + "/disc.bin", "2352-byte sectors, mode 2",
                         {"Warning: the first 1150 sectors (0:16) of " + d + "/disc.bin, before its data track, are not "
                          "kept (audio tracks?): an ISO image holds the data track only"},
                         {}, session};
         }},
        {"a data track in the second session of a CD-Extra disc",
         [&](const std::string& d) {
             // The second session begins after the first one's lead-out and its own lead-in
             // and pregap, which no cue sheet holds: 11400 sectors past the audio.
             constexpr uint32_t AUDIO = 1000, SESSION = AUDIO + 11400;
             const std::vector<uint8_t> session = session_at(d, SESSION);
             write_bytes(d + "/audio.bin", audio(AUDIO, 5));
             write_bytes(d + "/data.bin", wrap_raw(session, Raw_Kind::Mode1_2352, SESSION));
             write_text(d + "/disc.cue", "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                         "FILE \"data.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n");
             Laid laid{d + "/disc.cue", "track 2 of 2: 2352-byte sectors, mode 1, in data.bin",
                       {"Track 2 in data.bin lies in a later session (as on CD-Extra discs): its sectors carry the "
                        "addresses of disc sector 12400 on, not of sector 1000 as the cue sheet " + d +
                        "/disc.cue gives, and are checked against them"},
                       {"Warning: 1 audio track (0:14) is not kept: an ISO image holds the data track only"}, session};
             return laid;
         }},
    };
    Scratch s;
    for (const auto& c : cases) {
        const std::string dir = s / std::to_string(&c - cases);
        std::filesystem::create_directories(dir);
        Laid laid = c.lay(dir);
        for (std::string& w : laid.warnings)
            if (w.find("DIR/") != std::string::npos)
                w.replace(w.find("DIR/"), 3, dir);
        // A volume whose addresses count from a later session cannot be read alone: that line
        // is the one that says so, its path table's sector aside.
        Run_Result peek = run_bin2iso({laid.input, dir + "/peek.iso"});
        const size_t unreadable = peek.out.find("Warning: the ISO 9660 volume of the new image cannot be read");
        if (unreadable != std::string::npos) {
            const std::string line = peek.out.substr(unreadable, peek.out.find('\n', unreadable) - unreadable);
            EXPECT_NE(line.find("its data track begins at sector "), std::string::npos) << c.name;
            std::string own = line;
            own.replace(own.find("peek.iso"), 8, "out.iso");
            laid.warnings.push_back(own);
        }
        expect_converted(c.name, laid, dir + "/out.iso");
        std::filesystem::remove_all(dir);
    }
}

TEST(Bin2iso, DamagedSectorsAreMendedWhereTheirParityCanAndNamedWhereItCannot)
{
    const Master& m = master();
    const uint32_t a = m.a_bin;
    const std::vector<uint8_t> raw1 = wrap_raw(m.iso, Raw_Kind::Mode1_2352);
    const std::vector<uint8_t> raw2 = wrap_raw(m.iso, Raw_Kind::Mode2_2352);
    const std::vector<uint8_t> movie = wrap_raw(m.iso, Raw_Kind::Mode2_2352, 0, {{m.movie, m.movie_sectors}});
    auto at = [](uint32_t sector, size_t byte) { return static_cast<size_t>(sector) * RAW + byte; };
    struct Damage_Case {
        const char* name;
        const std::vector<uint8_t>& raw;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<std::string> warnings;
    };
    const Damage_Case cases[] = {
        {"one bit, a 16-byte burst and a damaged subheader copy in mode 2",
         raw2,
         [&](std::vector<uint8_t>& b) {
             b[at(a + 1, 700)] ^= 0x10;
             for (size_t i = 0; i < 16; ++i)
                 b[at(a + 2, 1500 + i)] ^= static_cast<uint8_t>(0x5A + i);
             b[at(a + 3, 22)] ^= 0x01;
         },
         {"Warning: 2 sectors were damaged and repaired with the error correction code (P and Q parity) of the sector",
          "Warning: 1 sector has a damaged sync, header or subheader; the data passed its check and is kept"}},
        {"one bit in the header and a damaged sync in the first sectors of mode 1",
         raw1,
         [&](std::vector<uint8_t>& b) {
             b[at(1, 5)] = 0x7F;
             b[at(2, 13)] ^= 0x02;
             b[at(a, 100)] ^= 0x80;
         },
         {"Warning: 1 sector was damaged and repaired with the error correction code (P and Q parity) of the sector",
          "Warning: 2 sectors have a damaged sync, header or subheader; the data passed its check and is kept"}},
        {"form 2, which has no parity: one bit, and an EDC not recorded",
         movie,
         [&](std::vector<uint8_t>& b) {
             b[at(m.movie + 3, 1000)] ^= 0x04;
             std::fill(b.begin() + at(m.movie + 4, 2348), b.begin() + at(m.movie + 5, 0), 0);
         },
         {"Warning: 1 sector is damaged beyond repair and kept as read: sector " + std::to_string(m.movie + 3) +
              " in MOVIE.STR",
          "Warning: MOVIE.STR is stored in 400 XA form-2 sectors; an ISO image keeps 2048 of their 2324 bytes, so it will "
          "not play back correctly"}},
        {"a zeroed sector and a sector damaged beyond its parity",
         raw1,
         [&](std::vector<uint8_t>& b) {
             std::fill(b.begin() + at(a + 4, 0), b.begin() + at(a + 5, 0), 0);
             for (size_t i = 0; i < 600; ++i)
                 b[at(m.movie + 9, 100 + i)] ^= 0xA5;
         },
         {"Warning: 2 sectors are damaged beyond repair and kept as read (1 of them unreadable: all zeros): " +
          (a + 4 < m.movie + 9 ? "sector " + std::to_string(a + 4) + " in DATA/A.BIN, sector " + std::to_string(m.movie + 9) +
                                     " in MOVIE.STR"
                               : "sector " + std::to_string(m.movie + 9) + " in MOVIE.STR, sector " + std::to_string(a + 4) +
                                     " in DATA/A.BIN")}},
        {"the last three sectors of the volume unreadable: damaged, not the end of the data track",
         raw2,
         [&](std::vector<uint8_t>& b) { std::fill(b.end() - 3 * RAW, b.end(), 0); },
         {"Warning: 3 sectors are damaged beyond repair and kept as read (3 of them unreadable: all zeros): sector " +
          std::to_string(m.sectors - 3) + " in no file, sector " + std::to_string(m.sectors - 2) + " in no file, sector " +
          std::to_string(m.sectors - 1) + " in no file"}},
        {"one zeroed sector alone",
         raw1,
         [&](std::vector<uint8_t>& b) { std::fill(b.begin() + at(a + 4, 0), b.begin() + at(a + 5, 0), 0); },
         {"Warning: 1 sector is damaged beyond repair and kept as read (unreadable: all zeros): sector " +
          std::to_string(a + 4) + " in DATA/A.BIN"}},
        {"twelve unreadable sectors: the list stops after ten",
         raw2,
         [&](std::vector<uint8_t>& b) { std::fill(b.begin() + at(m.movie + 20, 0), b.begin() + at(m.movie + 32, 0), 0); },
         {[&] {
             std::string line = "Warning: 12 sectors are damaged beyond repair and kept as read (12 of them unreadable: "
                                "all zeros): ";
             for (uint32_t k = 0; k < 10; ++k)
                 line += "sector " + std::to_string(m.movie + 20 + k) + " in MOVIE.STR, ";
             return line + "and 2 more";
         }()}},
    };
    Scratch s;
    for (const auto& c : cases) {
        std::vector<uint8_t> bin = c.raw;
        c.damage(bin);
        write_bytes(s / "disc.bin", bin);
        Laid laid{s / "disc.bin", c.raw.data() == raw1.data() ? "2352-byte sectors, mode 1" : "2352-byte sectors, mode 2",
                  {}, c.warnings, m.iso};
        // In these cases all damage to data is either mended or, where a line says so, beyond
        // repair and kept as it was read.
        const bool kept_as_read = std::any_of(c.warnings.begin(), c.warnings.end(), [](const std::string& w) {
            return w.find("beyond repair") != std::string::npos;
        });
        for (size_t byte = 0; byte < bin.size(); ++byte) {
            const size_t sector = byte / RAW, offset = byte % RAW, data = c.raw.data() == raw1.data() ? 16 : 24;
            if (kept_as_read && bin[byte] != c.raw[byte] && offset >= data && offset < data + 2048)
                laid.expected[sector * 2048 + offset - data] = bin[byte];
        }
        expect_converted(c.name, laid, s / "out.iso");
    }
}

TEST(Bin2iso, AnImageCutShortKeepsWhatItHoldsAndSaysSo)
{
    const Master& m = master();
    Scratch s;
    // Cut inside the parity of the last sector, whose data is whole: nothing of the volume is
    // lost. Cut inside genisoimage's padding after the last file: only free space is lost.
    const std::vector<uint8_t> whole = wrap_raw(m.iso, Raw_Kind::Mode2_2352);
    const uint32_t padding = 20;
    const struct {
        size_t cut;
        std::vector<std::string> warnings;
        std::vector<uint8_t> expected;
    } cases[] = {
        {100, {"Warning: " + (s / "disc.bin") + " ends 100 bytes short of a whole last sector; the missing bytes are "
                                                 "taken as zeros"}, {}},
        {padding * RAW,
         {"Warning: " + (s / "disc.cue") + " holds " + std::to_string(m.sectors - padding) + " of the " +
          std::to_string(m.sectors) + " sectors of its volume; the " + std::to_string(padding) +
          " sectors missing at its end hold no file (free space), so nothing is lost"},
         std::vector<uint8_t>(m.iso.begin(), m.iso.end() - padding * 2048)},
    };
    for (const auto& c : cases) {
        write_bytes(s / "disc.bin", std::vector<uint8_t>(whole.begin(), whole.end() - c.cut));
        write_text(s / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
        expect_converted("cut short", Laid{s / "disc.cue", "track 1 of 1: 2352-byte sectors, mode 2, in disc.bin", {},
                                           c.warnings, c.expected},
                         s / "out.iso");
    }
}

TEST(Bin2iso, AnImageThatLosesFilesIsAnErrorNamingThem)
{
    const Master& m = master();
    Scratch s;
    // A rip that stopped inside MOVIE.STR, at a sector's end and 400 bytes into a sector's
    // data, as a lone image, under a cue sheet, and as a short data track in a sheet of three
    // files: the files past the end are named, and nothing is written.
    const uint32_t stop = m.movie + 50;
    const std::vector<uint8_t> whole = wrap_raw(m.iso, Raw_Kind::Mode2_2352);
    const std::vector<uint8_t> at_sector(whole.begin(), whole.begin() + size_t(stop) * RAW);
    const std::vector<uint8_t> mid_sector(whole.begin(), whole.begin() + size_t(stop - 1) * RAW + 24 + 400);
    const std::string three_files = "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"
                                    "FILE \"t2.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
                                    "FILE \"t3.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n";
    const struct {
        const char* name;
        const std::vector<uint8_t>& bin;
        std::string cue;  // none: the .bin alone
    } cases[] = {
        {"a lone .bin cut at a sector's end", at_sector, ""},
        {"a lone .bin cut inside a sector", mid_sector, ""},
        {"a cue sheet over a cut .bin", at_sector, "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n"},
        {"a short data track in a sheet of three files", at_sector, three_files},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(s / "d");
        std::filesystem::create_directories(s / "d");
        write_bytes(s / "d/disc.bin", c.bin);
        write_bytes(s / "d/t2.bin", master().music2);
        write_bytes(s / "d/t3.bin", master().music3);
        const std::string input = c.cue.empty() ? s / "d/disc.bin" : s / "d/disc.cue";
        if (!c.cue.empty())
            write_text(input, c.cue);
        Run_Result r = run_bin2iso({input, s / "d/out.iso"});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out.find("Done"), std::string::npos) << c.name;
        const size_t at = r.out.find("Error: ");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << r.out;
        const std::string error = r.out.substr(at);
        EXPECT_EQ(error.rfind("Error: " + input + " holds " + std::to_string(stop) + " of the " + std::to_string(m.sectors) +
                                  " sectors of its volume (it is cut short); lost or cut at its end: ",
                              0),
                  0u)
            << c.name << "\n" << error;
        EXPECT_NE(error.find("MOVIE.STR (50 of its 400 sectors held)"), std::string::npos) << c.name << "\n" << error;
        if (m.a_bin >= stop) {
            EXPECT_NE(error.find("DATA/A.BIN"), std::string::npos) << c.name << "\n" << error;
        }
        EXPECT_NE(error.find("; " + (s / "d/out.iso") + " was not written\n"), std::string::npos) << c.name;
        const std::string before = r.out.substr(0, at);
        EXPECT_TRUE(before.rfind("Converting ", 0) == 0 && std::count(before.begin(), before.end(), '\n') == 1)
            << c.name << ": the Converting line, then the error alone\n" << r.out;
        EXPECT_FALSE(std::filesystem::exists(s / "d/out.iso")) << c.name;
    }
}

TEST(Bin2iso, ABridgeImageCutShortNamesEachLostFileOnce)
{
    const Master& bridge = master(true);
    Scratch s;
    const uint32_t stop = bridge.movie + 50;
    const std::vector<uint8_t> raw = wrap_raw(bridge.iso, Raw_Kind::Mode1_2352);
    write_bytes(s / "disc.bin", std::vector<uint8_t>(raw.begin(), raw.begin() + size_t(stop) * RAW));
    const Run_Result r = run_bin2iso({s / "disc.bin", s / "out.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("lost or cut at its end: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("MOVIE.STR (50 of its 400 sectors held)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("MOVIE.STR"), r.out.rfind("MOVIE.STR")) << "the UDF side's MOVIE.STR is the same file: " << r.out;
    EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));
}

TEST(Bin2iso, AnIsoCutShortWhoseVolumeSizeWasMadeToMatchStillLosesItsFiles)
{
    const Master& m = master();
    Scratch s;
    // Cut inside MOVIE.STR, the volume space size (ECMA-119 8.4.8, both byte orders) set to
    // the sectors left: the directory tree still names what is lost.
    const uint32_t stop = m.movie + 50;
    std::vector<uint8_t> iso(m.iso.begin(), m.iso.begin() + size_t(stop) * 2048);
    for (int i = 0; i < 4; ++i) {
        iso[16 * 2048 + 80 + i] = static_cast<uint8_t>(stop >> (8 * i));
        iso[16 * 2048 + 87 - i] = static_cast<uint8_t>(stop >> (8 * i));
    }
    write_bytes(s / "cut.iso", iso);
    const Run_Result r = run_bin2iso({s / "cut.iso", s / "out.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nError: " + (s / "cut.iso") + " holds " + std::to_string(stop) +
                         " sectors, as many as its volume space size says, but its directory tree reaches past them (it "
                         "is cut short); lost or cut at its end: MOVIE.STR (50 of its 400 sectors held)"),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));
}

TEST(Bin2iso, NothingIsDoneUnlessTheResultIsAnIso9660Image)
{
    const Master& m = master();
    const std::vector<uint8_t> noise = pattern(2048 * 40, 6);
    std::vector<uint8_t> first12 = wrap_raw(m.iso, Raw_Kind::Mode1_2352);
    first12.resize(12 * RAW);
    auto with_sector16 = [&](const std::function<void(uint8_t*)>& damage) {
        std::vector<uint8_t> raw = wrap_raw(m.iso, Raw_Kind::Mode2_2352);
        damage(raw.data() + 16 * RAW);
        return raw;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bin;
        const char* mode;  // of the cue sheet beside it; none: the .bin alone
        std::string error;  // after "Error: ", with IN for the input and OUT for the output
    } cases[] = {
        {"a cue sheet whose file holds no known layout", noise, "MODE1/2048",
         "the cue sheet IN gives track 1 as MODE1/2048 (line 2), but its sectors in disc.bin are of no layout that "
         "holds an ISO 9660 image: they carry no sync pattern every 2352 bytes, and no sector size puts an ISO 9660 "
         "primary volume descriptor at sector 16"},
        {"raw sectors of something other than ISO 9660", wrap_raw(noise, Raw_Kind::Mode1_2352), nullptr,
         "the image converted from IN lacks an ISO 9660 primary volume descriptor at sector 16, so it is not an "
         "ISO 9660 image; OUT was not written"},
        {"sector 16 unreadable", with_sector16([](uint8_t* s) { std::fill(s, s + RAW, 0); }), "MODE2/2352",
         "the image converted from IN lacks an ISO 9660 primary volume descriptor at sector 16 (sector 16 is "
         "unreadable: all zeros), so it is not an ISO 9660 image; OUT was not written"},
        {"sector 16 damaged beyond repair",
         with_sector16([](uint8_t* s) {
             for (size_t i = 24; i < 624; ++i)
                 s[i] ^= 0x3C;
         }),
         nullptr,
         "the image converted from IN lacks an ISO 9660 primary volume descriptor at sector 16 (sector 16 is damaged "
         "beyond repair), so it is not an ISO 9660 image; OUT was not written"},
        {"a rip that stops before sector 16", first12, "MODE1/2352",
         "the image converted from IN lacks an ISO 9660 primary volume descriptor at sector 16 (it has only 12 "
         "sectors), so it is not an ISO 9660 image; OUT was not written"},
    };
    Scratch s;
    for (const auto& c : cases) {
        std::filesystem::remove_all(s / "d");
        std::filesystem::create_directories(s / "d");
        write_bytes(s / "d/disc.bin", c.bin);
        std::string input = s / "d/disc.bin";
        if (c.mode != nullptr) {
            input = s / "d/disc.cue";
            write_text(input, std::string("FILE disc.bin BINARY\nTRACK 01 ") + c.mode + "\nINDEX 01 00:00:00\n");
        }
        // An older image in the output's place stays as it was.
        write_text(s / "d/out.iso", "an older image");
        Run_Result r = run_bin2iso({input, s / "d/out.iso"});
        std::string error = c.error;
        error.replace(error.find("IN"), 2, input);
        if (error.find("OUT") != std::string::npos)
            error.replace(error.find("OUT"), 3, s / "d/out.iso");
        EXPECT_EQ(r.status, 1) << c.name;
        const size_t at = r.out.find("Error: ");
        EXPECT_EQ(at == std::string::npos ? r.out : r.out.substr(at), "Error: " + error + "\n") << c.name;
        EXPECT_EQ(r.out.find("Done"), std::string::npos) << c.name;
        const std::vector<uint8_t> kept = read_file(s / "d/out.iso");
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older image") << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s / "d"), {}), c.mode != nullptr ? 3 : 2)
            << c.name << ": nothing is left beside the output";
    }
}

TEST(Bin2iso, SectorsOutOfPlaceAreNamed)
{
    const Master& m = master();
    Scratch s;
    // A rip that read sector a twice: the copy carries the address of the sector before it.
    std::vector<uint8_t> bin = wrap_raw(m.iso, Raw_Kind::Mode1_2352);
    const uint32_t a = m.a_bin + 6;
    std::copy(bin.begin() + (a - 1) * RAW, bin.begin() + a * RAW, bin.begin() + a * RAW);
    write_bytes(s / "disc.bin", bin);
    Laid laid{s / "disc.bin", "2352-byte sectors, mode 1", {},
              {"Warning: 1 sector carries the address of another sector, so sectors may be missing or repeated in the "
               "image: sector " + std::to_string(a) + " in DATA/A.BIN"},
              m.iso};
    std::copy(m.iso.begin() + (a - 1) * 2048, m.iso.begin() + a * 2048, laid.expected.begin() + a * 2048);
    expect_converted("a sector read twice", laid, s / "out.iso");
}

// Waits up to ten seconds until a file called name lies somewhere below dir.
bool appears_below(const std::string& dir, const char* name)
{
    for (int i = 0; i < 1000; ++i) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.path().filename() == name)
                return true;
        usleep(10000);
    }
    return false;
}

// A stand-in for chdman in folder: a shell script with the given body.
void fake_chdman(const std::string& folder, const std::string& body)
{
    std::filesystem::create_directories(folder);
    write_text(folder + "/chdman", "#!/bin/sh\n" + body);
    std::filesystem::permissions(folder + "/chdman", std::filesystem::perms::owner_all);
}

// Converts chd to out with a chdman that never ends, TMPDIR tmp, and sends sig once chdman's
// files lie below files; gives how bin2iso ended (a failure when they never appeared).
Run_Result interrupt_extraction(const std::string& dir, const std::string& tmp, const std::string& chd,
                                const std::string& out, const std::string& files, int sig)
{
    fake_chdman(dir + "/slow", "[ \"$1\" = verify ] && exit 0; : > \"$5\"; : > \"$7\"; exec sleep 600\n");
    const Started run = start_program({"/usr/bin/env", "PATH=" + dir + "/slow:/usr/bin:/bin", "TMPDIR=" + tmp,
                                       BIN2ISO_BINARY, chd, out},
                                      dir + "/slow.out");
    const bool extracting = appears_below(files, "image.bin");
    EXPECT_TRUE(extracting) << "chdman did not start";
    kill(run.pid, extracting ? sig : SIGTERM);
    return wait_for(run);
}

// The header of a CHD of version 5 whose hunks hold the given logical bytes, and nothing more.
std::string chd_header(uint64_t logical)
{
    std::string head = std::string("MComprHD\0\0\0\x7c\0\0\0\x05", 16) + std::string(16, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        head += static_cast<char>(logical >> shift);
    return head + std::string(124 - head.size(), '\0');
}

// A tmpfs of 256 KiB mounted on a folder for one test, when this user may mount one.
struct Small_Disk {
    std::string dir;
    bool mounted;
    explicit Small_Disk(const std::string& d)
        : dir(d), mounted(std::filesystem::create_directories(d) && mount("tmpfs", d.c_str(), "tmpfs", 0, "size=256k") == 0)
    {
    }
    ~Small_Disk()
    {
        if (mounted)
            umount2(dir.c_str(), MNT_DETACH);
    }
};

TEST(Bin2iso, ChdImagesAreExtractedWithChdman)
{
    const Master& m = master();
    Scratch s;
    std::filesystem::create_directories(s / "tmp");
    // Without chdman: that alone is said.
    write_text(s / "broken.chd", std::string("MComprHD\0\0\0\x7c", 12) + "not a CHD after all");
    Run_Result r = run_program({"/usr/bin/env", "PATH=" + (s / "tmp"), BIN2ISO_BINARY, s / "broken.chd", s / "none.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: " + (s / "broken.chd") +
                         " is a CHD image; reading it needs chdman, which is not installed (install the package "
                         "mame-tools)\n");

    // Interrupted while chdman extracts: chdman is stopped, its files are removed, and it is said.
    const Run_Result stopped = interrupt_extraction(s.dir, s / "tmp", s / "broken.chd", s / "none.iso", s / "tmp", SIGTERM);
    EXPECT_EQ(stopped.signal, SIGTERM);
    EXPECT_EQ(stopped.out, "Extracting " + (s / "broken.chd") + " with chdman\nInterrupted: " + (s / "none.iso") +
                               " was not written\n");
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp")) << "the extracted files are removed";
    EXPECT_NE(run_shell("pgrep -f '^sleep 600$' >/dev/null"), 0) << "chdman is stopped";

    // A chdman that fails tells why in a line before its last: that line is the reason.
    fake_chdman(s / "failing", "[ \"$1\" = verify ] && exit 0; printf 'chdman - MAME Compressed Hunks of Data (CHD) manager 0.251\\nOutput TOC:   %s\\n"
                               "Extracting, 0.0%% complete... \\rError writing frame 14265 to file (%s): Write error\\n"
                               "\\nFatal error occurred: 1\\n' \"$5\" \"$5\"; exit 1\n");
    r = run_program({"/usr/bin/env", "PATH=" + (s / "failing") + ":/usr/bin:/bin", "TMPDIR=" + (s / "tmp"), BIN2ISO_BINARY,
                     s / "broken.chd", s / "none.iso"});
    EXPECT_EQ(r.status, 1);
    const std::string cue = r.out.substr(r.out.find("(/") + 1, r.out.find(".cue)") + 4 - r.out.find("(/") - 1);
    EXPECT_EQ(r.out, "Extracting " + (s / "broken.chd") + " with chdman\nError: chdman could not extract " +
                         (s / "broken.chd") + ": Error writing frame 14265 to file (" + cue + "): Write error\n");
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp")) << "nothing of a failed extraction is left";

    if (run_shell("command -v chdman >/dev/null") != 0)
        GTEST_SKIP() << "chdman (mame-tools) is not installed";
    r = run_program({"/usr/bin/env", "TMPDIR=" + (s / "tmp"), BIN2ISO_BINARY, s / "broken.chd", s / "none.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Extracting " + (s / "broken.chd") + " with chdman\nError: chdman could not verify " +
                              (s / "broken.chd") + ": ", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("Fatal error occurred"), std::string::npos) << "chdman's own reason, not its last line";
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp")) << "nothing of a failed extraction is left";
    EXPECT_FALSE(std::filesystem::exists(s / "none.iso"));

    write_bytes(s / "disc.bin", data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352)));
    write_text(s / "disc.cue", cue_with_audio("disc.bin", "MODE2/2352", m.sectors));
    ASSERT_EQ(run_shell("chdman createcd -i '" + (s / "disc.cue") + "' -o '" + (s / "disc.chd") + "' >/dev/null 2>&1"), 0);
    r = run_program({"/usr/bin/env", "TMPDIR=" + (s / "tmp"), BIN2ISO_BINARY, s / "disc.chd", s / "out.iso"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Extracting " + (s / "disc.chd") + " with chdman\nConverting " + (s / "disc.chd") +
                         " (track 1 of 3: 2352-byte sectors, mode 2) to " + (s / "out.iso") + "\n" + AUDIO_LEFT_OUT +
                         "\nDone: " + std::to_string(m.sectors) + " sectors of 2048 bytes\n");
    EXPECT_TRUE(read_file(s / "out.iso") == m.iso);
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp")) << "the extracted files are removed";
}

TEST(Bin2iso, DamagedChdsAreErrorsAndDvdChdsAreConvertedExactly)
{
    if (run_shell("command -v chdman >/dev/null") != 0)
        GTEST_SKIP() << "chdman (mame-tools) is not installed";
    const Master& m = master();
    Scratch s;
    std::filesystem::create_directories(s / "tmp");
    const std::string env_tmp = "TMPDIR=" + (s / "tmp");

    // 64 bytes flipped inside the compressed hunks: chdman extractcd would write zeros there
    // and succeed; the converter names the CHD and chdman's reason instead.
    write_bytes(s / "disc.bin", wrap_raw(m.iso, Raw_Kind::Mode2_2352));
    write_text(s / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    ASSERT_EQ(run_shell("chdman createcd -i '" + (s / "disc.cue") + "' -o '" + (s / "disc.chd") + "' >/dev/null 2>&1"), 0);
    std::vector<uint8_t> chd = read_file(s / "disc.chd");
    for (size_t i = 0; i < 64; ++i)
        chd.at(chd.size() / 2 + i) ^= 0xFF;
    write_bytes(s / "bad.chd", chd);
    Run_Result r = run_program({"/usr/bin/env", env_tmp, BIN2ISO_BINARY, s / "bad.chd", s / "out.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("Extracting " + (s / "bad.chd") + " with chdman\nError: chdman could not verify " + (s / "bad.chd") +
                              ": ",
                          0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("Decompression error"), std::string::npos) << "chdman's own reason: " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
    EXPECT_EQ(r.out.find("damaged beyond repair"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp"));

    // A DVD CHD, made as chdman makes one where it has no createdvd: 2048-byte units and DVD
    // metadata.
    write_bytes(s / "dvd.iso", m.iso);
    ASSERT_EQ(run_shell("cd '" + s.dir + "' && chdman createraw -i dvd.iso -o plain.chd -hs 4096 -us 2048 -c none >/dev/null "
                        "2>&1 && echo > meta && chdman addmeta -i plain.chd -t 'DVD ' -vf meta >/dev/null 2>&1 && chdman "
                        "copy -i plain.chd -o dvd.chd >/dev/null 2>&1"),
              0);
    r = run_program({"/usr/bin/env", env_tmp, BIN2ISO_BINARY, s / "dvd.chd", s / "out.iso"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Extracting " + (s / "dvd.chd") + " with chdman\nConverting " + (s / "dvd.chd") +
                         " (2048-byte sectors (ISO 9660)) to " + (s / "out.iso") + "\nDone: " + std::to_string(m.sectors) +
                         " sectors of 2048 bytes\n");
    EXPECT_TRUE(read_file(s / "out.iso") == m.iso);
    EXPECT_TRUE(std::filesystem::is_empty(s / "tmp"));

    // A hard disk CHD (512-byte units) is neither.
    ASSERT_EQ(run_shell("cd '" + s.dir + "' && chdman createraw -i dvd.iso -o disk.chd -hs 4096 -us 512 >/dev/null 2>&1"), 0);
    r = run_program({"/usr/bin/env", env_tmp, BIN2ISO_BINARY, s / "disk.chd", s / "out2.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: " + (s / "disk.chd") + " is a CHD image of 512-byte units (a hard disk or other image), not a "
                                                    "CD or DVD image\n");
}

TEST(Bin2iso, ChdIsExtractedBesideTheOutputWhenTmpdirLacksRoom)
{
    const Master& m = master();
    Scratch s;
    const Small_Disk tmp(s / "tmp");
    if (!tmp.mounted)
        GTEST_SKIP() << "this user cannot mount a small tmpfs";
    std::filesystem::create_directories(s / "out");
    const std::string room = "0.3 MB";  // what a tmpfs of 256 KiB has free

    // Interrupted while chdman extracts beside the output: its hidden folder goes too.
    write_text(s / "big.chd", chd_header(100000ull * 2448));
    const Run_Result stopped = interrupt_extraction(s.dir, tmp.dir, s / "big.chd", s / "out/big.iso", s / "out", SIGINT);
    EXPECT_EQ(stopped.signal, SIGINT);
    EXPECT_EQ(stopped.out, "Extracting " + (s / "big.chd") + " with chdman into a hidden folder beside " +
                               (s / "out/big.iso") + ", as " + tmp.dir + " has " + room + " free of the 235.3 MB needed\n" +
                               "Interrupted: " + (s / "out/big.iso") + " was not written\n");
    EXPECT_TRUE(std::filesystem::is_empty(s / "out")) << "the hidden folder is removed";

    if (run_shell("command -v chdman >/dev/null") != 0)
        GTEST_SKIP() << "chdman (mame-tools) is not installed";
    const std::vector<uint8_t> bin = data_and_audio(wrap_raw(m.iso, Raw_Kind::Mode2_2352));
    write_bytes(s / "disc.bin", bin);
    write_text(s / "disc.cue", cue_with_audio("disc.bin", "MODE2/2352", m.sectors));
    ASSERT_EQ(run_shell("chdman createcd -i '" + (s / "disc.cue") + "' -o '" + (s / "disc.chd") + "' >/dev/null 2>&1"), 0);
    Run_Result r = run_program({"/usr/bin/env", "TMPDIR=" + tmp.dir, BIN2ISO_BINARY, s / "disc.chd", s / "out/out.iso"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string beside = "Extracting " + (s / "disc.chd") + " with chdman into a hidden folder beside " +
                               (s / "out/out.iso") + ", as " + tmp.dir + " has " + room + " free of the ";
    EXPECT_EQ(r.out.rfind(beside, 0), 0u) << r.out;
    // What it said it needs holds what chdman wrote.
    EXPECT_GE(std::stod(r.out.substr(beside.size())) * 1e6, double(bin.size())) << r.out;
    EXPECT_NE(r.out.find(" MB needed\nConverting "), std::string::npos) << r.out;
    EXPECT_TRUE(read_file(s / "out/out.iso") == m.iso);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s / "out"), {}), 1) << "the hidden folder is removed";
    EXPECT_TRUE(std::filesystem::is_empty(tmp.dir));

    // No room there either: said with the sizes, before anything is extracted.
    const Small_Disk out(s / "small_out");
    r = run_program({"/usr/bin/env", "TMPDIR=" + tmp.dir, BIN2ISO_BINARY, s / "disc.chd", out.dir + "/out.iso"});
    EXPECT_EQ(r.status, 1);
    const std::string no_room = "Error: no room to extract " + (s / "disc.chd") + " with chdman: its files take up to ";
    EXPECT_EQ(r.out.rfind(no_room, 0), 0u) << r.out;
    EXPECT_NE(r.out.find(" MB, and " + tmp.dir + " has " + room + " free; beside the output, " + out.dir + " has " + room +
                         " free of the "),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" MB needed with the new image\n"), std::string::npos) << r.out;
    EXPECT_TRUE(std::filesystem::is_empty(out.dir));
}

TEST(Bin2iso, CueSheetErrorsNameTheFileTheLineAndTheFault)
{
    Scratch s;
    write_bytes(s / "disc.bin", wrap_raw(master().iso, Raw_Kind::Mode1_2352));
    const struct {
        const char* cue;
        std::string error;  // after "Error: CUE, "
    } cases[] = {
        {"FILE \"missing.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
         "line 1: the file \"missing.bin\" does not exist"},
        {"FILE \"disc.bin\" BINARY\r\n  TRACK 01 MODE3/2352\r\n    INDEX 01 00:00:00\r\n",
         "line 2: unknown track mode MODE3/2352 (known: AUDIO, MODE1/2048, MODE1/2352, MODE2/2048, MODE2/2336, "
         "MODE2/2352)"},
        {"FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:61:00\n",
         "line 3: bad time 00:61:00 (minutes:seconds:frames, with seconds below 60 and frames below 75)"},
        {"FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:75\n",
         "line 3: bad time 00:00:75 (minutes:seconds:frames, with seconds below 60 and frames below 75)"},
        {"FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
         "line 3: track 1 (line 2) has no INDEX 01"},
        {"FILE \"disc.bin BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
         "line 1: a quotation mark is not closed"},
        {"FILE \"disc.bin\" WAVE\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
         "line 1: data track 1 is in a file of type WAVE; it must be BINARY"},
        {"  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n", "line 1: TRACK before any FILE"},
        {"FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  TRACK 03 AUDIO\n", 
         "line 4: track 03 does not follow track 1"},
        {"FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n  SPEED 4\n", "line 4: unknown command SPEED"},
    };
    for (const auto& c : cases) {
        write_text(s / "disc.cue", c.cue);
        Run_Result r = run_bin2iso({s / "disc.cue", s / "out.iso"});
        EXPECT_EQ(r.status, 1) << c.cue;
        EXPECT_EQ(r.out, "Error: " + (s / "disc.cue") + ", " + c.error + "\n") << c.cue;
        EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));
    }
    write_text(s / "disc.cue", "REM nothing but a remark\n");
    Run_Result none = run_bin2iso({s / "disc.cue", s / "out.iso"});
    EXPECT_EQ(none.out, "Error: " + (s / "disc.cue") + ": it has no TRACK\n");
    // A data track whose INDEX 01 lies at the end of its file, or after where the next track
    // of the same file begins, stores nothing to convert.
    const std::string empty_tracks[] = {
        "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 " + msf(master().sectors) + "\n",
        "FILE \"disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:10\nFILE \"disc.bin\" BINARY\n"
        "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"};
    for (const std::string& cue : empty_tracks) {
        write_text(s / "disc.cue", cue);
        Run_Result r = run_bin2iso({s / "disc.cue", s / "out.iso"});
        EXPECT_EQ(r.status, 1) << cue;
        EXPECT_EQ(r.out, "Error: " + (s / "disc.cue") + ": its data track 1 stores no sectors in " + (s / "disc.bin") +
                             "\n") << cue;
    }
    // An audio CD has nothing an ISO image can hold.
    write_bytes(s / "music.bin", audio(300, 3));
    write_text(s / "music.cue", "FILE \"music.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    Run_Result r = run_bin2iso({s / "music.cue", s / "out.iso"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: " + (s / "music.cue") + " has no data track: its one track is audio, and an ISO image holds "
                                                     "data only\n");
}

TEST(Bin2iso, PeerConverterAgreesOnEveryRawLayout)
{
    const Master& m = master();
    Scratch s;
    // Every layout as written, without its EDC and parity, and with subchannel after each sector.
    const struct {
        Raw_Kind kind;
        bool codes, subchannel;
    } layouts[] = {{Raw_Kind::Mode1_2352, true, false},  {Raw_Kind::Mode2_2352, true, false},
                   {Raw_Kind::Mode2_2336, true, false},  {Raw_Kind::Mode1_2352, false, false},
                   {Raw_Kind::Mode2_2352, false, false}, {Raw_Kind::Mode2_2336, false, false},
                   {Raw_Kind::Mode2_2352, true, true}};
    for (const auto& l : layouts) {
        std::vector<uint8_t> raw = wrap_raw(m.iso, l.kind);
        if (!l.codes)
            drop_codes(raw, l.kind, 0, m.sectors, Kept_Codes::None);
        write_bytes(s / "disc.bin", l.subchannel ? with_subchannel(raw) : raw);
        const std::string name = std::to_string(&l - layouts);
        ASSERT_EQ(run_bin2iso({s / "disc.bin", s / "ours.iso"}).status, 0) << name;
        EXPECT_TRUE(read_file(s / "ours.iso") == m.iso) << name;
        ASSERT_EQ(run_shell("iat '" + (s / "disc.bin") + "' '" + (s / "peer.iso") + "' >/dev/null 2>&1"), 0) << name;
        EXPECT_TRUE(read_file(s / "peer.iso") == m.iso) << "iat disagrees on " << name;
        std::filesystem::remove(s / "peer.iso");
    }
    // 7z reads the converted image's files as they were mastered.
    ASSERT_EQ(extract_with("7z", s / "ours.iso", s / "seven"), 0);
    const auto files = tree_files(s / "seven");
    ASSERT_EQ(files.count("MOVIE.STR"), 1u);
    const std::vector<uint8_t> movie = pattern(m.movie_sectors * 2048, 4);
    EXPECT_EQ(files.at("MOVIE.STR"), std::string(movie.begin(), movie.end()));
}

TEST(Bin2iso, ErrorsAreOneLineAndLeaveNoPartialOutput)
{
    Scratch s;
    disc(s / "game.iso", {system_cnf(24)}, {}, 600);
    write_bytes(s / "mode1.bin", wrap_raw(read_file(s / "game.iso"), Raw_Kind::Mode1_2352));
    write_bytes(s / "noise.bin", pattern(2352 * 40, 5));

    Run_Result r = run_bin2iso({s / "none.bin", s / "out.iso"});
    EXPECT_EQ(r.out, "Error: cannot open " + (s / "none.bin") + ": No such file or directory\n");
    EXPECT_EQ(r.status, 1);

    r = run_bin2iso({s / "noise.bin", s / "out.iso"});
    EXPECT_EQ(r.out, "Error: " + (s / "noise.bin") +
                         " is not a CD image of a known layout (a cue sheet, a CloneCD .ccd, a CHD, 2352-byte sectors "
                         "of mode 1 or 2, 2336-byte sectors of mode 2, or an ISO 9660 image of 2048-byte sectors)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));

    // A description that is no small text (an image given its name) is refused before it is
    // read whole.
    const std::vector<uint8_t> large = pattern((1u << 20) + 1, 5), raw = read_file(s / "mode1.bin");
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string error;  // after "Error: " and the file
    } not_text[] = {
        {"big.cue", large, " is too large for a cue sheet (1048577 bytes)"},
        {"big.ccd", large, " is too large for a CloneCD description (1048577 bytes)"},
        {"image.ccd", std::vector<uint8_t>(raw.begin(), raw.begin() + 40 * RAW), " is not a CloneCD description: it holds binary data"},
    };
    for (const auto& t : not_text) {
        write_bytes(s / t.name, t.bytes);
        r = run_bin2iso({s / t.name, s / "out.iso"});
        EXPECT_EQ(r.status, 1) << t.name;
        EXPECT_EQ(r.out, "Error: " + (s / t.name) + t.error + "\n");
        EXPECT_FALSE(std::filesystem::exists(s / "out.iso"));
    }

    r = run_bin2iso({s / "mode1.bin", s / "mode1.bin"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: the output is the input image " + (s / "mode1.bin") +
                         " itself; name another file for the output\n");

    // The .bin a cue sheet names is an input too; named otherwise, the output is named as
    // well. So is the cue sheet found beside a .bin, as the CloneCD description beside an .img is.
    write_text(s / "mode1.cue", "FILE mode1.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n");
    const struct {
        std::string input, output, error, file;  // file: the one the output would have replaced
    } taken[] = {
        {s / "mode1.cue", s / "mode1.bin",
         "the output is the file " + (s / "mode1.bin") + " that " + (s / "mode1.cue") + " names", s / "mode1.bin"},
        {s / "mode1.cue", s / "./mode1.bin",
         "the output " + (s / "./mode1.bin") + " is the file " + (s / "mode1.bin") + " that " + (s / "mode1.cue") +
             " names",
         s / "mode1.bin"},
        {s / "mode1.bin", s / "mode1.cue",
         "the output is the file " + (s / "mode1.cue") + " that " + (s / "mode1.bin") + " names", s / "mode1.cue"},
    };
    for (const auto& t : taken) {
        const std::vector<uint8_t> before = read_file(t.file);
        r = run_bin2iso({t.input, t.output});
        EXPECT_EQ(r.status, 1) << t.output;
        EXPECT_EQ(r.out, "Error: " + t.error + "; name another file for the output\n");
        EXPECT_TRUE(read_file(t.file) == before) << t.file;
    }

    r = run_bin2iso({s / "mode1.bin", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error: could not write /dev/full: No space left on device\n"), std::string::npos);
    struct stat st;
    EXPECT_EQ(stat("/dev/full", &st), 0);

    // An existing output stays as it was until the new image is whole.
    std::filesystem::create_directories(s / "disk");
    if (mount("tmpfs", (s / "disk").c_str(), "tmpfs", 0, "size=256k") == 0) {
        write_text(s / "disk/out.iso", "an older image");
        r = run_bin2iso({s / "mode1.bin", s / "disk/out.iso"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("No space left on device"), std::string::npos) << r.out;
        EXPECT_EQ(std::filesystem::file_size(s / "disk/out.iso"), 14u) << "the older image is kept";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s / "disk"), {}), 1) << "no temporary file is left";
        umount2((s / "disk").c_str(), MNT_DETACH);
    }

    // Asked for, the usage is no error; given the wrong number of names, it is.
    const struct {
        std::vector<std::string> args;
        int status;
    } usages[] = {{{s / "mode1.bin"}, 1}, {{}, 1}, {{"--help"}, 0}, {{"-h"}, 0}, {{s / "mode1.bin", s / "out.iso", "-h"}, 1},
                  {{"--no-sync", s / "mode1.bin"}, 1}, {{s / "mode1.bin", "--no-sync", s / "out.iso"}, 1}};
    for (const auto& u : usages) {
        r = run_bin2iso(u.args);
        EXPECT_EQ(r.status, u.status) << u.args.size();
        EXPECT_EQ(r.out.rfind("Usage: bin2iso [--no-sync] INPUT OUTPUT\n", 0), 0u);
    }
}

TEST(Bin2iso, AnInterruptedConversionSaysSoAndEndsByTheSignal)
{
    const Master& m = master();
    Scratch s;
    write_bytes(s / "disc.bin", wrap_raw(m.iso, Raw_Kind::Mode2_2352));
    // The output is a pipe this test reads slowly, so that the conversion is surely under way
    // when the signal comes.
    ASSERT_EQ(mkfifo((s / "out.iso").c_str(), 0600), 0);
    const Started run = start_program({BIN2ISO_BINARY, s / "disc.bin", s / "out.iso"}, s / "run.out");
    const int pipe = open((s / "out.iso").c_str(), O_RDONLY);
    ASSERT_GE(pipe, 0);
    std::vector<char> buffer(4096);
    size_t got = 0;
    for (ssize_t n; got < buffer.size() && (n = read(pipe, buffer.data(), buffer.size() - got)) > 0;)
        got += static_cast<size_t>(n);
    kill(run.pid, SIGHUP);
    for (ssize_t n; (n = read(pipe, buffer.data(), buffer.size())) > 0;)
        got += static_cast<size_t>(n);
    close(pipe);
    const Run_Result r = wait_for(run);
    EXPECT_EQ(r.signal, SIGHUP);
    EXPECT_LT(got, m.iso.size()) << "it stopped before the end";
    EXPECT_EQ(r.out, "Converting " + (s / "disc.bin") + " (2352-byte sectors, mode 2) to " + (s / "out.iso") +
                         "\nInterrupted: " + (s / "out.iso") + " was not written\n");
}

TEST(Bin2iso, WithoutTheSyncTheImageIsTheSameAndOnlyANewNameIsWritten)
{
    Scratch s;
    const Master& m = master();
    write_bytes(s / "disc.bin", wrap_raw(m.iso, Raw_Kind::Mode2_2352));
    Run_Result r = run_bin2iso({"--no-sync", s / "disc.bin", s / "fast.iso"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(read_file(s / "fast.iso") == m.iso);
    // Nothing else is left beside it: no temporary file.
    size_t names = 0;
    for (const auto& e : std::filesystem::directory_iterator(s.dir))
        names += e.path().filename() == "disc.bin" || e.path().filename() == "fast.iso" ? 1 : 100;
    EXPECT_EQ(names, 2u);
    // An existing name, even a link that leads nowhere, is refused before anything is done.
    write_text(s / "taken.iso", "taken");
    ASSERT_EQ(symlink("nowhere.iso", (s / "dangling.iso").c_str()), 0);
    for (const std::string name : {"taken.iso", "dangling.iso"}) {
        r = run_bin2iso({"--no-sync", s / "disc.bin", s / name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "Error: " + (s / name) + " exists already; with --no-sync bin2iso writes only a new file\n");
    }
    EXPECT_EQ(read_file(s / "taken.iso"), std::vector<uint8_t>({'t', 'a', 'k', 'e', 'n'}));
    EXPECT_FALSE(std::filesystem::exists(s / "nowhere.iso"));
}

TEST(Bin2iso, AFileTheUserCouldNotReplaceIsRefusedBeforeTheConversion)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a file of another user and run as nobody";
    Scratch s;
    ASSERT_EQ(chmod(s.dir.c_str(), 0755), 0);
    write_bytes(s / "disc.bin", wrap_raw(master().iso, Raw_Kind::Mode1_2352));
    ASSERT_EQ(chmod((s / "disc.bin").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((s / "shared").c_str(), 0777), 0);
    ASSERT_EQ(chmod((s / "shared").c_str(), 01777), 0);
    const std::string out = s / "shared/root.iso";
    write_text(out, "root's");
    ASSERT_EQ(chmod(out.c_str(), 0666), 0);
    const Run_Result r = run_program({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                      BIN2ISO_BINARY, s / "disc.bin", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: " + out + " belongs to another user in the shared folder " + (s / "shared") +
                         ", where only its owner or the folder's may replace it\n");
    EXPECT_EQ(read_file(out), std::vector<uint8_t>({'r', 'o', 'o', 't', '\'', 's'}));
}
