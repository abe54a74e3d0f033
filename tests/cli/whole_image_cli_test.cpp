// Images that are not whole are refused before anything is written, and a patch in place
// that was stopped between its writes is completed by the next run instead of refused.

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "support/disc.h"
#include "support/process.h"
#include "support/readers.h"
#include "support/scratch.h"
#include "support/udf_disc.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// A disc of 520 sectors (or sectors, as its volume space) with SYSTEM.CNF at 24, A.BIN at
// 40 and LATE.BIN in sectors 500–519.
void sample(const std::string& path, uint64_t sectors = 0)
{
    disc(path, {system_cnf(24), {"A.BIN;1", 40, 3000, 1}, {"LATE.BIN;1", 500, 20 * SECTOR, 2}}, {}, sectors);
}

// The error line of a cut image.
std::string cut_line(const std::string& image, uint64_t held, const std::string& past)
{
    return "Error: " + image + " is incomplete (a download or copy cut short?): it holds " + std::to_string(held) +
           " of the 520 sectors its volume needs; past its end: " + past + "\n";
}

}  // namespace

TEST(WholeImages, ACutImageIsRefusedByEveryCommandBeforeAnythingIsWritten)
{
    const struct {
        const char* what;
        uint64_t held;
        const char* past;
    } cases[] = {
        {"cut at a sector where a file begins", 500, "the file /LATE.BIN;1 (sectors 500\u2013519, lost)"},
        {"cut inside a file", 510, "the file /LATE.BIN;1 (sectors 500\u2013519, cut short)"},
        {"cut before two files", 30, "the file /A.BIN;1 (sectors 40\u201341, lost), the file /LATE.BIN;1 (sectors "
                                     "500\u2013519, lost)"},
    };
    for (const auto& c : cases) {
        Scratch s;
        const std::string img = s / "cut.iso";
        sample(img);
        fs::resize_file(img, c.held * SECTOR);
        const std::vector<uint8_t> before = read_file(img);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"a", img, s / "new.iso"}, {"n", img, s / "new.iso", "40"}, {"p", img}}) {
            const std::string what = std::string(c.what) + ", " + args[0];
            Run_Result r = run_vintrel(args);
            EXPECT_EQ(r.out, cut_line(img, c.held, c.past)) << what;
            EXPECT_EQ(r.status, 1) << what;
            EXPECT_TRUE(read_file(img) == before) << what;
            if (args[0] != "p") {
                EXPECT_EQ(file_length(s / "new.iso"), 0u) << what;
            }
        }
    }
}

TEST(WholeImages, ACutBridgeImageIsRefusedAsIncompleteWhereItsUdfSideCannotBeRead)
{
    Scratch s;
    const std::string img = s / "bridge.iso";
    udf_disc(img);
    fs::resize_file(img, 1000ull * SECTOR);
    const std::vector<uint8_t> before = read_file(img);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a", img, s / "new.iso"}, {"n", img, s / "new.iso", "700"}, {"p", img}}) {
        Run_Result r = run_vintrel(args);
        EXPECT_EQ(r.out.rfind("Error: " + img + " is incomplete (a download or copy cut short?): it holds 1000 of the " +
                                  std::to_string(udf::SECTORS) + " sectors its volume needs (",
                              0),
                  0u)
            << args[0] << ": " << r.out;
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_TRUE(read_file(img) == before) << args[0];
    }
}

TEST(WholeImages, MissingFreeSpaceAtTheEndIsAWarningAndTheResultIsAcceptedAgain)
{
    Scratch s;
    const std::string img = s / "short.iso";
    // The volume gives 600 sectors; the image ends after the last file, at 520.
    sample(img, 600);
    fs::resize_file(img, 520ull * SECTOR);
    const std::string warning =
        "Warning: " + img + " holds 520 of the 600 sectors its volume gives; the 80 missing at its end hold no "
        "file or structure (free space)\n";
    Run_Result r = run_vintrel({"a", img, s / "new.iso"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("LBA selected : 500\n" + warning + "Creating new image.\n", 0), 0u) << r.out;
    // vintrel takes what it wrote, and a reader reads it as it reads the source.
    Run_Result again = run_vintrel({"p", s / "new.iso"});
    EXPECT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(extract_with("7z", s / "new.iso", s / "after"), extract_with("7z", img, s / "before"));
    EXPECT_EQ(tree_files(s / "after"), tree_files(s / "before"));
    EXPECT_EQ(tree_files(s / "after").count("LATE.BIN"), 1u);

    r = run_vintrel({"p", img});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind(warning, 0), 0u) << r.out;
    EXPECT_EQ(le_at(img, find_record(img, ROOT_LBA, 1, "SYSTEM.CNF;1")), 12231u);
}

TEST(WholeImages, APatchInPlaceTakesALockAndRefusesAnImageLockedByAnother)
{
    Scratch s;
    const std::string img = s / "locked.iso";
    disc(img, {system_cnf(24), {"LATE.BIN;1", 12100, 1 << 20, 2}});
    const std::vector<uint8_t> before = read_file(img);
    const int holder = open(img.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    Run_Result r = run_vintrel({"p", img});
    EXPECT_EQ(r.out, "Error: " + img +
                         " is in use: another program (another vintrel p?) holds a lock on it; try again once it is "
                         "done\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(img) == before);
    close(holder);
    r = run_vintrel({"p", img});
    EXPECT_EQ(r.status, 0) << r.out;
}

namespace {

// The sector where the image's primary root directory begins (its record at byte 156).
uint32_t root_sector(const std::string& image)
{
    return le_at(image, 16 * SECTOR + 156);
}

// The ISO 9660 root's SYSTEM.CNF record's extent.
uint32_t iso_system_cnf(const std::string& image)
{
    return le_at(image, find_record(image, root_sector(image), 1, "SYSTEM.CNF;1"));
}

// The line of a half-done patch whose done side is named first.
std::string half_line(const std::string& image, const char* done, const char* not_done, long old)
{
    return "Warning: SYSTEM.CNF of " + image + " is half patched (a patch stopped between its writes): the " + done +
           " root directory names its bytes at sector 12231, the " + not_done + " one the same bytes at sector " +
           std::to_string(old) + "; both are pointed at sector 12231 now\n";
}

}  // namespace

TEST(WholeImages, APatchStoppedBetweenItsWritesIsCompletedByTheNextRun)
{
    Scratch s;
    const fs::path tree = s / "tree";
    fs::create_directories(tree);
    const std::string cnf_text = "BOOT2 = cdrom0:\\SLUS_123.45;1\r\nVER = 1.00\r\n";
    std::ofstream(tree / "SYSTEM.CNF", std::ios::binary) << cnf_text;
    // Enough data that the UDF partition reaches sector 12231, so both sides are repointed.
    std::ofstream(tree / "BIG.BIN", std::ios::binary) << std::string(26 << 20, 'x');
    const std::string src = s / "src.iso";
    ASSERT_EQ(run_shell("genisoimage -quiet -udf -o '" + src + "' '" + tree.string() + "'"), 0);
    const uint32_t old = iso_system_cnf(src);
    ASSERT_NE(old, 12231u);

    // Killed once the ISO 9660 side is repointed (and synced), before the UDF side.
    const std::string half = s / "half.iso";
    fs::copy_file(src, half);
    Started run = start_program({hooked_vintrel_path(), "p", half}, s / "p.txt", {"VINTREL_HOOK=repointed:stop"});
    ASSERT_TRUE(wait_until_stopped(run));
    kill(run.pid, SIGKILL);
    kill(run.pid, SIGCONT);
    EXPECT_EQ(wait_for(run).signal, SIGKILL);
    ASSERT_EQ(iso_system_cnf(half), 12231u);
    EXPECT_EQ(udf_file_by_iso_read(half, "/SYSTEM.CNF"), cnf_text);

    // The same state the other way round: the UDF side repointed, the ISO 9660 root not.
    const std::string other = s / "other.iso";
    fs::copy_file(src, other);
    ASSERT_EQ(run_vintrel({"p", other}).status, 0);
    const std::vector<uint8_t> patched = read_file(other);
    {
        const std::vector<uint8_t> root = read_bytes(src, uint64_t(root_sector(src)) * SECTOR, SECTOR);
        Image image = reopen(other);
        put(image, uint64_t(root_sector(other)) * SECTOR, root);
        finish(image);
    }
    ASSERT_EQ(iso_system_cnf(other), old);

    const struct {
        std::string image;
        const char* done;
        const char* not_done;
    } cases[] = {{half, "ISO 9660", "UDF"}, {other, "UDF", "ISO 9660"}};
    for (const auto& c : cases) {
        const std::string line = half_line(c.image, c.done, c.not_done, old);
        // A new image is built from it as it is (the hole at BIG.BIN moves the half-done
        // SYSTEM.CNF with the rest), and the run says so.
        const uint32_t big = le_at(c.image, find_record(c.image, root_sector(c.image), 1, "BIG.BIN;1"));
        Run_Result r = run_vintrel({"n", c.image, s / "new.iso", std::to_string(big)});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
        EXPECT_EQ(udf_file_by_iso_read(s / "new.iso", "/SYSTEM.CNF"), cnf_text);
        // p completes it, and the next p finds nothing left to do.
        r = run_vintrel({"p", c.image});
        EXPECT_EQ(r.out, line + "Patching For GS2...Done.\n");
        EXPECT_EQ(r.status, 0);
        r = run_vintrel({"p", c.image});
        EXPECT_EQ(r.out, "Patching For GS2...Done.\n");
        EXPECT_EQ(iso_system_cnf(c.image), 12231u);
        EXPECT_TRUE(read_file(c.image) == patched) << c.done << ": the image a whole patch makes";
        // The UDF side now reads SYSTEM.CNF from 12231: its old sector no longer matters.
        Image image = reopen(c.image);
        put(image, uint64_t(old) * SECTOR, std::vector<uint8_t>(SECTOR, 0xEE));
        finish(image);
        EXPECT_EQ(udf_file_by_iso_read(c.image, "/SYSTEM.CNF"), cnf_text) << c.done;
    }
}

namespace {

// The image of a p killed once the first record (the ISO 9660 root's) names sector 12231,
// before the Joliet record and the UDF side do: copied from src to image.
void stop_after_first_record(const Scratch& s, const std::string& src, const std::string& image)
{
    fs::copy_file(src, image);
    Started run = start_program({hooked_vintrel_path(), "p", image}, s / "first.txt",
                                {"VINTREL_HOOK=first record:stop"});
    ASSERT_TRUE(wait_until_stopped(run));
    kill(run.pid, SIGKILL);
    kill(run.pid, SIGCONT);
    EXPECT_EQ(wait_for(run).signal, SIGKILL);
}

// The bytes of /SYSTEM.CNF as isoinfo reads them through the Joliet tree.
std::string joliet_system_cnf(const std::string& image)
{
    std::string out;
    run_shell("isoinfo -J -i '" + image + "' -x /SYSTEM.CNF 2>/dev/null", &out);
    return out;
}

}  // namespace

TEST(WholeImages, APatchStoppedBetweenItsIso9660AndJolietRecordsIsCompletedInEveryHierarchy)
{
    const struct {
        const char* what;
        const char* options;
        std::string left;    // the hierarchies the stopped patch left naming the old place
        const char* ending;  // what the line says the run does
    } cases[] = {
        {"ISO 9660 and Joliet", "-J", "the Joliet one", "both are"},
        {"a bridge image with Joliet", "-J -udf", "the Joliet and UDF ones", "all three are"},
    };
    const std::string cnf_text = "BOOT2 = cdrom0:\\SLUS_123.45;1\r\nVER = 1.00\r\n";
    for (const auto& c : cases) {
        Scratch s;
        const fs::path tree = s / "tree";
        fs::create_directories(tree);
        std::ofstream(tree / "SYSTEM.CNF", std::ios::binary) << cnf_text;
        std::ofstream(tree / "BIG.BIN", std::ios::binary) << std::string(26 << 20, 'x');
        const std::string src = s / "src.iso";
        ASSERT_EQ(run_shell("genisoimage -quiet " + std::string(c.options) + " -o '" + src + "' '" + tree.string() + "'"),
                  0);
        const long old = listed_extents(src, "-J").at("/SYSTEM.CNF");
        ASSERT_EQ(listed_extents(src).at("/SYSTEM.CNF;1"), old);
        const std::string whole = s / "whole.iso";
        fs::copy_file(src, whole);
        ASSERT_EQ(run_vintrel({"p", whole}).status, 0) << c.what;

        const std::string half = s / "half.iso";
        stop_after_first_record(s, src, half);
        ASSERT_EQ(listed_extents(half).at("/SYSTEM.CNF;1"), 12231) << c.what;
        ASSERT_EQ(listed_extents(half, "-J").at("/SYSTEM.CNF"), old) << c.what;
        const std::string line = "Warning: SYSTEM.CNF of " + half +
                                 " is half patched (a patch stopped between its writes): the ISO 9660 root directory "
                                 "names its bytes at sector 12231, " + c.left + " the same bytes at sector " +
                                 std::to_string(old) + "; " + c.ending + " pointed at sector 12231 now\n";

        // Unequal bytes at the two places are no patch's doing: refused, nothing written.
        const std::string unequal = s / "unequal.iso";
        fs::copy_file(half, unequal);
        {
            Image image = reopen(unequal);
            put(image, 12231ull * SECTOR, std::vector<uint8_t>(SECTOR, 0xEE));
            finish(image);
        }
        const std::vector<uint8_t> tampered = read_file(unequal);
        Run_Result refused = run_vintrel({"p", unequal});
        EXPECT_EQ(refused.out, "Error: SYSTEM.CNF of " + unequal + " is named at sector 12231 by one root directory "
                               "and at sector " + std::to_string(old) +
                               " by another, which hold different bytes; all must name the same data\n")
            << c.what;
        EXPECT_EQ(refused.status, 1) << c.what;
        EXPECT_TRUE(read_file(unequal) == tampered) << c.what;

        // A new image from it names sector 12231 in every hierarchy.
        const long big = listed_extents(half).at("/BIG.BIN;1");
        Run_Result r = run_vintrel({"n", half, s / "new.iso", std::to_string(big)});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(line), std::string::npos) << c.what << "\n" << r.out;
        EXPECT_EQ(listed_extents(s / "new.iso").at("/SYSTEM.CNF;1"), 12231) << c.what;
        EXPECT_EQ(listed_extents(s / "new.iso", "-J").at("/SYSTEM.CNF"), 12231) << c.what;
        EXPECT_EQ(joliet_system_cnf(s / "new.iso"), cnf_text) << c.what;

        // p completes it into the image a whole patch makes, and the next p finds nothing to do.
        r = run_vintrel({"p", half});
        EXPECT_EQ(r.out, line + "Patching For GS2...Done.\n") << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_TRUE(read_file(half) == read_file(whole)) << c.what << ": the image a whole patch makes";
        r = run_vintrel({"p", half});
        EXPECT_EQ(r.out, "Patching For GS2...Done.\n") << c.what;
        // Joliet now reads SYSTEM.CNF at 12231: its old sector no longer matters.
        Image image = reopen(half);
        put(image, uint64_t(old) * SECTOR, std::vector<uint8_t>(SECTOR, 0xEE));
        finish(image);
        EXPECT_EQ(joliet_system_cnf(half), cnf_text) << c.what;
    }
}

namespace {

// What `7z t` says of an image: its status and whether it warned.
std::string seven_zip_test(const std::string& image)
{
    std::string out;
    const int status = run_shell("7z t '" + image + "' 2>&1", &out);
    const bool warned = out.find("WARNINGS") != std::string::npos || out.find("ERRORS") != std::string::npos;
    return "status " + std::to_string(status) + (warned ? ", with warnings" : ", clean");
}

}  // namespace

TEST(WholeImages, EveryUdfImageVintrelWritesItAcceptsAgainAndReadersReadAsTheSource)
{
    Scratch s;
    const fs::path tree = s / "tree";
    fs::create_directories(tree);
    std::ofstream(tree / "SYSTEM.CNF", std::ios::binary) << "BOOT2 = cdrom0:\\SLUS_123.45;1\r\n";
    {
        const std::vector<uint8_t> bytes = pattern(300000, 7);
        std::ofstream(tree / "A.BIN", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 300000);
    }
    // A bridge image far shorter than sector 12231, its UDF partition ending long before it.
    const std::string src = s / "src.iso";
    ASSERT_EQ(run_shell("genisoimage -quiet -udf -o '" + src + "' '" + tree.string() + "'"), 0);
    const uint64_t sectors = file_length(src) / SECTOR;
    ASSERT_LT(sectors, 12000u);
    ASSERT_EQ(extract_with("7z", src, s / "src-files"), 0);

    const std::string patched = s / "patched.iso", normal = s / "normal.iso", autom = s / "auto.iso";
    fs::copy_file(src, patched);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string image;
    } runs[] = {
        {"p extending it", {"p", patched}, patched},
        {"n with a start past its volume", {"n", src, normal, std::to_string(sectors + 10)}, normal},
        {"a", {"a", src, autom}, autom},
    };
    for (const auto& run : runs) {
        Run_Result r = run_vintrel(run.args);
        ASSERT_EQ(r.status, 0) << run.what << "\n" << r.out;
        // Anchors at 256 and at the last sector, as UDF readers look for them.
        const std::string info = udfinfo(run.image);
        EXPECT_EQ(info.find("Anchor Volume Descriptor Pointer not found"), std::string::npos) << run.what << "\n" << info;
        // vintrel takes it again, in place and as a source.
        Run_Result again = run_vintrel({"a", run.image, s / "again.iso"});
        EXPECT_EQ(again.status, 0) << run.what << "\n" << again.out;
        const std::vector<uint8_t> before = read_file(run.image);
        again = run_vintrel({"p", run.image});
        EXPECT_EQ(again.out, "Patching For GS2...Done.\n") << run.what;
        EXPECT_EQ(again.status, 0) << run.what;
        EXPECT_TRUE(read_file(run.image) == before) << run.what << ": patched already";
        // Every file reads back, and 7z reads the image as cleanly as the source: an extended
        // image's UDF partition is grown to take SYSTEM.CNF in, so that nothing but the end
        // anchor follows the partition.
        const std::string folder = s / (std::string(run.args[0]) + "-files");
        EXPECT_EQ(extract_with("7z", run.image, folder), 0) << run.what;
        EXPECT_EQ(tree_files(folder), tree_files(s / "src-files")) << run.what;
        EXPECT_EQ(seven_zip_test(run.image), seven_zip_test(src)) << run.what;
        EXPECT_EQ(seven_zip_test(src), "status 0, clean");
        // The UDF side names SYSTEM.CNF at sector 12231 too: its old sector no longer matters.
        if (run.image != autom) {
            Image image = reopen(run.image);
            put(image, uint64_t(iso_system_cnf(src)) * SECTOR, std::vector<uint8_t>(SECTOR, 0xEE));
            finish(image);
            EXPECT_EQ(udf_file_by_iso_read(run.image, "/SYSTEM.CNF"), "BOOT2 = cdrom0:\\SLUS_123.45;1\r\n")
                << run.what;
        }
    }
}
