// Images whose structures contradict each other are refused before a byte is written, each
// with one line naming both sides; a file with an extended attribute record moves whole and
// reads back from its data; and a run short of memory ends with an error line, never an abort.

#include <filesystem>
#include <functional>
#include <map>
#include <gtest/gtest.h>

#include "support/iso_fixture.h"
#include "support/process.h"
#include "support/readers.h"
#include "support/scratch.h"
#include "support/udf_disc.h"

using namespace fixture;

namespace {

// An extended attribute record (ECMA-119 9.5): owner, group, permissions, dates, and its
// version (byte 180); recognisably not file data.
std::vector<uint8_t> attribute_record()
{
    std::vector<uint8_t> r(SECTOR, 0);
    for (size_t i = 10; i < 78; ++i)
        r[i] = (i - 10) % 17 == 16 ? 0 : '0';
    r[180] = 1;
    return r;
}

// A disc whose XAR.BIN (at 100, 3000 bytes) has an attribute record of one sector before its
// data, and whose SYSTEM.CNF (at 30) has one of cnf_attributes sectors.
void attribute_disc(const std::string& path, uint8_t cnf_attributes)
{
    Image img = create(path, 200);
    descriptor(img, 20, SECTOR, 200);
    Entry cnf = file("SYSTEM.CNF;1", 30, 60);
    cnf.xar = cnf_attributes;
    Entry xar = file("XAR.BIN;1", 100, 3000);
    xar.xar = 1;
    directory(img, 20, {self(20), parent(20), cnf, file("PLAIN.BIN;1", 40, 100), xar});
    put(img, 30ull * SECTOR, attribute_record());
    data(img, 30 + cnf_attributes, 60, 7);
    data(img, 40, 100, 2);
    put(img, 100ull * SECTOR, attribute_record());
    data(img, 101, 3000, 1);
    finish(img);
}

// The files xorriso extracts from the image, by name.
std::map<std::string, std::string> xorriso_files(const Scratch& s, const std::string& image)
{
    std::filesystem::remove_all(s / "x");
    EXPECT_EQ(extract_with("xorriso", image, s / "x"), 0) << image;
    return tree_files(s / "x");
}

// What `isoinfo -x` extracts for a path.
std::string isoinfo_file(const std::string& image, const std::string& path)
{
    std::string out;
    run_shell("isoinfo -i '" + image + "' -x '" + path + "'", &out);
    return out;
}

std::string text_of(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(AgreementCli, AFileWithAnAttributeRecordMovesWholeAndReadsBackFromItsData)
{
    Scratch s;
    const std::string src = s / "src.iso";
    attribute_disc(src, 0);
    const std::string data = text_of(pattern(3000, 1));
    ASSERT_EQ(xorriso_files(s, src).at("XAR.BIN"), data) << "xorriso reads past the attribute record";
    const struct {
        std::vector<std::string> args;
        long moved_to;
    } runs[] = {
        {{"n", src, s / "n.iso", "50"}, 100 + 12231 - 50 + 1},
        {{"a", src, s / "a.iso"}, 12232},  // XAR.BIN begins last: the hole starts at its record
    };
    for (const auto& run : runs) {
        const std::string out = run.args[2];
        Run_Result r = run_vintrel(run.args);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(listed_extents(out).at("/XAR.BIN;1"), run.moved_to) << run.args[0];
        EXPECT_EQ(listed_extents(out).at("/SYSTEM.CNF;1"), 12231) << run.args[0];
        const std::map<std::string, std::string> files = xorriso_files(s, out);
        EXPECT_EQ(files.at("XAR.BIN"), data) << run.args[0];
        EXPECT_EQ(files.at("PLAIN.BIN"), text_of(pattern(100, 2))) << run.args[0];
        EXPECT_EQ(files.at("SYSTEM.CNF"), text_of(pattern(60, 7))) << run.args[0];
        // isoinfo reads from the record's extent, attribute record and all: it moved with the data.
        EXPECT_EQ(isoinfo_file(out, "/XAR.BIN;1"), isoinfo_file(src, "/XAR.BIN;1")) << run.args[0];
    }
}

TEST(AgreementCli, ASystemCnfThatCannotBePatchedAsItIsIsRefusedInOneLine)
{
    using namespace fixture::udf;
    // The UDF bridge disc, its ISO 9660 record of SYSTEM.CNF changed.
    auto udf_disc_with = [](const std::string& path, Entry cnf) {
        udf_disc(path);
        Image img = reopen(path);
        data(img, 310, CNF_SIZE, 7);
        directory(img, ISO_ROOT, {self(ISO_ROOT), parent(ISO_ROOT), dir("DATA", ISO_DATA, SECTOR), cnf});
        finish(img);
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string error;  // after "Error: SYSTEM.CNF of IMAGE "
    } cases[] = {
        {"an attribute record", [](const std::string& p) { attribute_disc(p, 1); },
         "has an extended attribute record before its data at sector 30; at sector 12231 its data would begin 1 "
         "sectors later"},
        {"the UDF side's SYSTEM.CNF elsewhere",
         [&](const std::string& p) { udf_disc_with(p, file("SYSTEM.CNF;1", 310, CNF_SIZE)); },
         "is 60 bytes at sector 310 in the ISO 9660 root directory but 60 bytes at sector 300 in the UDF root "
         "directory; both must name the same data"},
        {"the UDF side's SYSTEM.CNF of another length",
         [&](const std::string& p) { udf_disc_with(p, file("SYSTEM.CNF;1", CNF, 50)); },
         "is 50 bytes at sector 300 in the ISO 9660 root directory but 60 bytes at sector 300 in the UDF root "
         "directory; both must name the same data"},
    };
    for (const auto& c : cases) {
        Scratch s;
        const std::string src = s / "src.iso";
        c.make(src);
        const std::vector<uint8_t> before = read_file(src);
        const std::string line = "Error: SYSTEM.CNF of " + src + " " + c.error + "\n";
        Run_Result r = run_vintrel({"n", src, s / "new.iso", "290"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, line) << c.what;
        EXPECT_EQ(file_length(s / "new.iso"), 0u) << c.what;
        r = run_vintrel({"a", src, s / "auto.iso"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), line) << c.what << ": after the selected LBA";
        // p tells it after its first words, as it tells a missing SYSTEM.CNF, and writes nothing.
        r = run_vintrel({"p", src});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "Patching For GS2...\n" + line) << c.what;
        EXPECT_TRUE(read_file(src) == before) << c.what;
    }
}

TEST(AgreementCli, ContradictoryStructuresAreRefusedBeforeAnythingIsWritten)
{
    Scratch s;
    const std::string src = s / "src.iso";
    // DATA's record gives it no bytes while both path tables list it with its file.
    Image img = create(src, 100);
    Descriptor primary;
    primary.root_lba = 20;
    primary.volume_sectors = 100;
    const std::vector<Path_Entry> table = {{std::string(1, '\0'), 20, 1}, {"DATA", 21, 1}};
    primary.path_table_size = static_cast<uint32_t>(path_table(table, false).size());
    primary.path_tables[0] = 18;
    primary.path_tables[2] = 19;
    Descriptor end;
    end.type = 255;
    descriptors(img, 16, {primary, end});
    put(img, 18ull * SECTOR, path_table(table, false));
    put(img, 19ull * SECTOR, path_table(table, true));
    directory(img, 20, {self(20), parent(20), dir("DATA", 21, 0), file("SYSTEM.CNF;1", 30, 60)});
    directory(img, 21, {self(21), parent(20), file("A.BIN;1", 40, 100)});
    data(img, 30, 60, 7);
    data(img, 40, 100, 1);
    finish(img);
    const std::vector<uint8_t> before = read_file(src);
    const std::string line = "Error: " + src + ": the directory /DATA at sector 21 has a length of 0 in its directory "
                             "record while the type L path table of / at sector 18 lists it\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"n", src, s / "new.iso", "35"},
                                                  std::vector<std::string>{"a", src, s / "new.iso"},
                                                  std::vector<std::string>{"p", src}}) {
        Run_Result r = run_vintrel(args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.out, line) << args[0];
    }
    EXPECT_EQ(file_length(s / "new.iso"), 0u);
    EXPECT_TRUE(read_file(src) == before);
}

TEST(AgreementCli, ShortOfMemoryEveryCommandEndsWithALineNeverAnAbort)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit here allows";
#endif
    Scratch s;
    const std::string src = s / "src.iso";
    attribute_disc(src, 0);
    std::filesystem::copy_file(src, s / "p.iso");
    const std::vector<std::vector<std::string>> commands = {
        {"g", s / "dummy.bin", "100"}, {"p", s / "p.iso"}, {"a", src, s / "new.iso"}, {}};
    std::map<std::string, int> out_of_memory;
    // From limits where not even the loader can map the libraries to ones where every command
    // runs: between them lies a band where the program starts but its heap cannot grow.
    for (uint64_t kb = 4096; kb <= 10240; kb += 16) {
        for (const std::vector<std::string>& args : commands) {
            std::vector<std::string> argv = {"/bin/sh", "-c", "ulimit -v " + std::to_string(kb) + " && exec \"$0\" \"$@\"",
                                             vintrel_path()};
            argv.insert(argv.end(), args.begin(), args.end());
            const Run_Result r = run_program(argv);
            const std::string command = args.empty() ? "usage" : args[0];
            ASSERT_EQ(r.signal, 0) << command << " under " << kb << " KB:\n" << r.out << r.err;
            ASSERT_TRUE(r.status == 0 || r.status == 1 || r.status == 127) << command << " " << kb << ": " << r.status;
            // A lack of memory is told as such, never blamed on a file.
            EXPECT_EQ(r.out.find("Cannot allocate memory"), std::string::npos) << command << " " << kb << ": " << r.out;
            if (r.out.find("Error: vintrel ran out of memory (its address space may be limited: ulimit -v)\n") !=
                std::string::npos)
                ++out_of_memory[command];
        }
    }
    EXPECT_GT(out_of_memory["g"], 0) << "no limit fell in the band where only the heap is short";
}
