// The converter's rules for the lines of cue sheets and CloneCD descriptions, each a table of
// lines as rippers write them and what they must give: the tracks read, or the line at fault
// and why.

#include <fstream>
#include <gtest/gtest.h>

#include "clone_cd.h"
#include "cue_check.h"
#include "support/scratch.h"

namespace {

void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(CueLineRules, EveryLineIsCheckedInAnyLetterCaseAndAFaultNamesItsLine)
{
    const struct {
        const char* name;
        std::string text;
        std::string fault;  // empty: the sheet passes
        size_t tracks;
    } cases[] = {
        {"capitals", "FILE \"a.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", "", 1},
        {"lower case throughout", "file \"a.bin\" binary\r\n  track 01 mode2/2352\r\n    index 01 00:00:00\r\n", "", 1},
        {"mixed case, a stored pregap and gaps",
         "File a.bin Binary\nTrack 01 Mode1/2352\nIndex 00 00:00:00\nIndex 01 00:02:00\nTrack 02 Audio\nPregap 00:02:00\n"
         "Index 01 01:00:00\nPostgap 00:02:00\n",
         "", 2},
        {"TRACK before FILE", "TRACK 01 MODE1/2352\n", "line 1: TRACK before any FILE", 0},
        {"INDEX before TRACK", "FILE a.bin BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before any TRACK", 0},
        {"a track without INDEX 01", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:00:00\nTRACK 02 AUDIO\n",
         "line 4: track 1 (line 2) has no INDEX 01", 0},
        {"the last track without INDEX 01", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\n", "line 2: track 1 has no INDEX 01", 0},
        {"an INDEX before the one above it", "FILE a.bin BINARY\nTRACK 01 MODE1/2352\nINDEX 00 00:02:00\nINDEX 01 00:01:00\n",
         "line 4: INDEX 01 at 00:01:00 lies before the index at 00:02:00 of the same file", 0},
        {"seconds of 60", "FILE a.bin BINARY\ntrack 01 mode1/2352\nindex 01 00:60:00\n",
         "line 3: bad time 00:60:00 (minutes:seconds:frames, with seconds below 60 and frames below 75)", 0},
        {"a track number skipped", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n",
         "line 4: track 03 does not follow track 1", 0},
        {"an unknown mode", "FILE a.bin BINARY\nTRACK 01 mode3/2352\n",
         "line 2: unknown track mode mode3/2352 (known: AUDIO, MODE1/2048, MODE1/2352, MODE2/2048, MODE2/2336, MODE2/2352)",
         0},
        {"a file without a type", "FILE \"a b.bin\"\n", "line 1: FILE needs a name (in quotation marks when it has blanks) "
                                                          "and a type (BINARY)",
         0},
        {"an unknown command", "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nSPEED 4\n", "line 4: unknown command SPEED",
         0},
    };
    for (const auto& c : cases) {
        Cue_Lines lines;
        std::string fault;
        const bool ok = check_cue_lines(c.text, lines, &fault);
        EXPECT_EQ(ok, c.fault.empty()) << c.name << ": " << fault;
        EXPECT_EQ(fault, c.fault) << c.name;
        if (ok) {
            EXPECT_EQ(lines.tracks.size(), c.tracks) << c.name;
        }
    }
}

TEST(CueLineRules, KeywordsAreCapitalisedForLibcueAndNamesAreLeftAsWritten)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"file \"My Disc.bin\" binary\r\n", "FILE \"My Disc.bin\" BINARY\r\n"},
        {"file my.bin binary\n", "FILE my.bin BINARY\n"},
        {"File 'game track.wav' Wave\n", "FILE 'game track.wav' WAVE\n"},
        {"file \"binary.bin\"\n", "FILE \"binary.bin\"\n"},
        {"  track 01 mode2/2352\n", "  TRACK 01 MODE2/2352\n"},
        {"\tindex 01 00:00:00\n", "\tINDEX 01 00:00:00\n"},
        {"flags dcp pre\n", "FLAGS DCP PRE\n"},
        {"rem a comment in lower case\n", "REM a comment in lower case\n"},
        {"title \"a title\"\nperformer \"someone\"", "TITLE \"a title\"\nPERFORMER \"someone\""},
        {"\n\n  \npregap 00:02:00\n", "\n\n  \nPREGAP 00:02:00\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keywords_in_capitals(c.in), c.out) << c.in;
}

TEST(CloneCdLineRules, SectionsAndKeysInAnyLetterCaseGiveTheTracksOrTheLineAtFault)
{
    const std::string entry1 = "[Entry 0]\nSession=1\nPoint=0x01\nControl=0x04\nPLBA=0\n";
    const std::string lead_out = "[Entry 1]\nSession=1\nPoint=0xa2\nControl=0x04\nPLBA=1000\n";
    const struct {
        const char* name;
        std::string text;
        std::string fault;  // after "PATH" and what follows it; empty: read
        Track_Kind kind;
        uint64_t first, start, end;
    } cases[] = {
        {"a data track", "[CloneCD]\nVersion=3\n" + entry1 + lead_out + "[TRACK 1]\nMODE=2\nINDEX 1=0\n", "", Track_Kind::Mode2,
         0, 0, 1000 * 2352},
        {"lower case, blanks and comments",
         "; made by a ripper\n[clonecd]\n [entry 0]\n session = 1\npoint=0x01\ncontrol=4\nplba=150\n[track 1]\nmode=1\n"
         "index 0=0\nindex 1=150\n",
         "", Track_Kind::Mode1, 0, 150 * 2352, 4000 * 2352},
        {"an audio track by its control", "[CloneCD]\n[Entry 0]\nPoint=1\nControl=0\nPLBA=0\n[TRACK 1]\nMODE=2\nINDEX 1=0\n", "",
         Track_Kind::Audio, 0, 0, 4000 * 2352},
        {"scrambled data", "[CloneCD]\n[Disc]\nDataTracksScrambled=1\n" + entry1,
         ": its data tracks are stored scrambled, which this converter does not read", Track_Kind::Audio, 0, 0, 0},
        {"a section not closed", "[CloneCD]\n[Entry 0\n", ", line 2: a section name is not closed by ]", Track_Kind::Audio, 0,
         0, 0},
        {"a number that is none", "[CloneCD]\n[Entry 0]\nPLBA=abc\n", ", line 3: PLBA needs a number, not \"abc\"",
         Track_Kind::Audio, 0, 0, 0},
        {"a line that is neither", "[CloneCD]\nsomething\n", ", line 2: neither a [section] nor a key=value line",
         Track_Kind::Audio, 0, 0, 0},
        {"no [CloneCD]", entry1, ": it has no [CloneCD] section: not a CloneCD description", Track_Kind::Audio, 0, 0, 0},
        {"a track without PLBA", "[CloneCD]\n[Entry 0]\nPoint=0x01\nControl=4\n", ", line 2: track 1 has no PLBA",
         Track_Kind::Audio, 0, 0, 0},
        {"no track", "[CloneCD]\n" + lead_out, ": its table of contents lists no track", Track_Kind::Audio, 0, 0, 0},
    };
    Scratch s;
    write_text(s / "disc.img", std::string(4000 * 2352, '\0'));
    for (const auto& c : cases) {
        write_text(s / "disc.ccd", c.text);
        Disc disc;
        std::string err;
        const bool ok = read_clone_cd(s / "disc.ccd", disc, &err);
        EXPECT_EQ(ok, c.fault.empty()) << c.name << ": " << err;
        if (!ok) {
            EXPECT_EQ(err, (s / "disc.ccd") + c.fault) << c.name;
            continue;
        }
        ASSERT_EQ(disc.tracks.size(), 1u) << c.name;
        const Track& t = disc.tracks[0];
        EXPECT_EQ(int(t.kind), int(c.kind)) << c.name;
        EXPECT_EQ(t.first, c.first) << c.name;
        EXPECT_EQ(t.start, c.start) << c.name;
        EXPECT_EQ(t.end, c.end) << c.name;
        EXPECT_EQ(t.file, s / "disc.img") << c.name;
    }
}
