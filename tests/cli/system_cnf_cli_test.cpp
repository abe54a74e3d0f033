// The file that the image commands put at sector 12231 is SYSTEM.CNF itself, on images
// mastered by genisoimage with Joliet and UDF (and HFS for a resource fork), read back by
// isoinfo, isoinfo -J and 7z -tudf; and what p says about the sector it overwrites.

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <gtest/gtest.h>
#include <sstream>

#include "support/disc.h"
#include "support/process.h"
#include "support/readers.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using namespace fixture;

namespace {

const std::string CNF_TEXT = "BOOT2 = cdrom0:\\SLUS_123.45;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";

// One record of a root directory as isoinfo lists it.
struct Listed {
    std::string name;
    long extent;
    int flags;  // file flags (ECMA-119 9.1.6)
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l)
{
    return out << l.name << " [" << l.extent << " " << l.flags << "]";
}

// The records of the root directory (self and parent left out) that `isoinfo -l` lists, with
// flags such as -J, in their order.
std::vector<Listed> root_listing(const std::string& image, const std::string& flags = "")
{
    std::string out;
    run_shell("isoinfo -l " + flags + " -i '" + image + "' 2>/dev/null", &out);
    std::vector<Listed> root;
    std::istringstream lines(out);
    int listings = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Directory listing of ", 0) == 0 && ++listings > 1)
            break;
        const size_t open = line.find('['), close = line.find(']', open);
        if (open == std::string::npos || close == std::string::npos || close + 3 > line.size())
            continue;
        std::string name = line.substr(close + 3);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        std::istringstream fields(line.substr(open + 1, close - open - 1));
        long extent = 0;
        std::string flag_text;
        fields >> extent >> flag_text;
        if (name != "." && name != "..")
            root.push_back({name, extent, std::stoi(flag_text, nullptr, 16)});
    }
    return root;
}

// The listing with each extent where a hole of count sectors at start puts it, and SYSTEM.CNF
// (the file named exactly so, no resource fork) at 12231.
std::vector<Listed> expected_listing(std::vector<Listed> root, const std::string& cnf, uint32_t start, uint32_t count)
{
    for (Listed& l : root)
        l.extent = l.name == cnf && l.flags == 0 ? 12231 : l.extent >= start ? l.extent + count : l.extent;
    return root;
}

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A MacOS X AppleDouble file (RFC 1740) with Finder info and a resource fork of fork_bytes,
// which genisoimage --osx-double records as an associated file beside its data file.
std::string apple_double(size_t fork_bytes)
{
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string finder = "TEXTttxt" + std::string(24, '\0');
    const uint32_t first = 26 + 2 * 12;
    return be32(0x00051607) + be32(0x00020000) + "Mac OS X        " + std::string{0, 2} + be32(9) + be32(first) +
           be32(static_cast<uint32_t>(finder.size())) + be32(2) + be32(first + static_cast<uint32_t>(finder.size())) +
           be32(static_cast<uint32_t>(fork_bytes)) + finder + std::string(fork_bytes, 'R');
}

// Names in the root of a tree besides SYSTEM.CNF and the data files.
struct Name_Case {
    const char* what;
    std::vector<std::string> others;
    bool cnf;   // SYSTEM.CNF is there
    bool fork;  // with a resource fork named SYSTEM.CNF;1 before it (genisoimage -hfs --osx-double)
};

// Masters the case's tree into image with genisoimage: Joliet, UDF, names of several dots kept.
void master(const Scratch& s, const Name_Case& c, const std::string& image)
{
    const fs::path tree = s / "tree";
    fs::remove_all(tree);
    fs::create_directories(tree);
    if (c.cnf)
        write(tree / "SYSTEM.CNF", CNF_TEXT);
    if (c.fork)
        write(tree / "._SYSTEM.CNF", apple_double(1200));
    for (const std::string& other : c.others)
        write(tree / other, "not the boot configuration: " + other + "\r\n");
    write(tree / "SLUS_123.45", std::string(100000, 'x'));
    // Data after SYSTEM.CNF's: 7z takes data past the last file that no file names (SYSTEM.CNF's
    // old copy, were it last) for a damaged end of the UDF volume.
    write(tree / "ZZ.DAT", std::string(5000, 'z'));
    const std::string hfs = c.fork ? " -hfs --osx-double" : "";
    ASSERT_EQ(run_shell("genisoimage -quiet -J -udf -allow-multidot -l" + hfs + " -o '" + image + "' '" +
                        tree.string() + "' 2>/dev/null"),
              0)
        << c.what;
}

// The names of the files that 7z reads differently from the UDF side of image once sector 12231
// of a copy of it is overwritten: those that the UDF side reads from sector 12231. 7z must end
// as it ends on the source (status: it takes an HFS hybrid's HFS data for a damaged UDF end).
std::set<std::string> udf_files_at_12231(const Scratch& s, const std::string& image, int status,
                                         const std::string& what)
{
    const std::string damaged = s / "damaged.iso";
    fs::copy_file(image, damaged, fs::copy_options::overwrite_existing);
    {
        std::fstream f(damaged, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(12231 * 2048);
        f.write(std::string(2048, '\xFF').data(), 2048);
    }
    EXPECT_EQ(extract_with("7z-udf", image, s / "udf"), status) << what;
    EXPECT_EQ(extract_with("7z-udf", damaged, s / "udf-damaged"), status) << what;
    const std::map<std::string, std::string> whole = tree_files(s / "udf"), hurt = tree_files(s / "udf-damaged");
    std::set<std::string> changed;
    for (const auto& [name, bytes] : whole)
        if (hurt.count(name) == 0 || hurt.at(name) != bytes)
            changed.insert(name);
    return changed;
}

}  // namespace

TEST(SystemCnf, OnlySystemCnfItselfIsPutAtSector12231)
{
    const Name_Case cases[] = {
        {"SYSTEM.CNF alone", {}, true, false},
        {"ASYSTEM.CNF before it", {"ASYSTEM.CNF"}, true, false},
        {"SYSTEM.CNF.BAK beside it", {"SYSTEM.CNF.BAK"}, true, false},
        {"its resource fork before it", {}, true, true},
        {"only ASYSTEM.CNF", {"ASYSTEM.CNF"}, false, false},
        {"only SYSTEM.CNF.BAK", {"SYSTEM.CNF.BAK"}, false, false},
    };
    for (const Name_Case& c : cases) {
        Scratch s;
        const std::string src = s / "src.iso";
        master(s, c, src);
        const std::vector<Listed> iso = root_listing(src), joliet = root_listing(src, "-J");
        ASSERT_EQ(iso.size(), c.others.size() + (c.cnf ? 1 : 0) + (c.fork ? 1 : 0) + 2) << c.what;
        ASSERT_EQ(joliet.size(), c.others.size() + (c.cnf ? 1 : 0) + 2) << c.what;
        long data = -1;
        for (const Listed& l : iso)
            if (l.name == "SLUS_123.45;1")
                data = l.extent;
        ASSERT_GT(data, 0) << c.what;
        const std::vector<uint8_t> before = read_file(src);
        const int udf_status = extract_with("7z-udf", src, s / "udf");
        const std::string missing = "Error: " + src + " has no SYSTEM.CNF in its root directory\n";

        for (const std::string command : {"a", "n", "p"}) {
            const std::string what = std::string(c.what) + ", " + command;
            std::string out = s / "out.iso";
            Run_Result r;
            uint32_t start = 0, count = 0;
            if (command == "p") {
                fs::copy_file(src, out, fs::copy_options::overwrite_existing);
                r = run_vintrel({"p", out});
            } else if (command == "a") {
                r = run_vintrel({"a", src, out});
                start = static_cast<uint32_t>(std::stoul(r.out.substr(r.out.find(':') + 2)));
            } else {
                start = static_cast<uint32_t>(data);
                r = run_vintrel({"n", src, out, std::to_string(start)});
            }
            if (command != "p")
                count = 12231 - start + 1;
            if (!c.cnf) {
                EXPECT_EQ(r.status, 1) << what;
                if (command == "p") {
                    EXPECT_EQ(r.out, "Patching For GS2...\nError: " + out + " has no SYSTEM.CNF in its root directory\n");
                    EXPECT_TRUE(read_file(out) == before) << what;
                } else {
                    ASSERT_NE(r.out.find("Error"), std::string::npos) << what << "\n" << r.out;
                    EXPECT_EQ(r.out.substr(r.out.find("Error")), missing) << what;
                    EXPECT_EQ(file_length(out), 0u) << what;
                }
                continue;
            }
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
            if (command == "p") {
                EXPECT_EQ(r.out, "Warning: sector 12231 of " + out + " belongs to no file (past the image's " +
                                     std::to_string(before.size() / 2048) +
                                     " sectors); the image is extended to hold SYSTEM.CNF there\n"
                                     "Patching For GS2...Done.\n");
            }
            EXPECT_EQ(root_listing(out), expected_listing(iso, "SYSTEM.CNF;1", start, count)) << what;
            EXPECT_EQ(root_listing(out, "-J"), expected_listing(joliet, "SYSTEM.CNF", start, count)) << what;
            const std::vector<uint8_t> at = read_bytes(out, 12231ull * 2048, CNF_TEXT.size());
            EXPECT_EQ(std::string(at.begin(), at.end()), CNF_TEXT) << what;
            // The UDF side reads SYSTEM.CNF, and nothing else, from 12231 once its partition
            // reaches that sector: after a hole, or grown with the image in place; not where an
            // HFS side lies past the partition, which keeps its end.
            const bool kept = command == "p" && c.fork;
            const std::set<std::string> want = kept ? std::set<std::string>{} : std::set<std::string>{"SYSTEM.CNF"};
            EXPECT_EQ(udf_files_at_12231(s, out, udf_status, what), want) << what;
            std::map<std::string, std::string> files = tree_files(s / "tree");
            files.erase("._SYSTEM.CNF");
            EXPECT_EQ(tree_files(s / "udf"), files) << what;
        }
        EXPECT_TRUE(read_file(src) == before) << c.what << ": the source must not change";
    }
}

TEST(SystemCnf, PatchModeNamesWhatSector12231Held)
{
    const std::string overwritten = "; its 2048 bytes there are overwritten by SYSTEM.CNF\n";
    struct Case {
        const char* what;
        std::vector<Placed> root, sub;
        uint32_t volume;      // sectors of the volume space, of an image of 12300 sectors
        std::string warning;  // after "Warning: sector 12231 of IMAGE "; empty for no warning
    };
    const Case cases[] = {
        {"a file of the tree, named by its path", {system_cnf(24)}, {{"LATE.BIN;1", 12228, 5 * 2048, 2}}, 12300,
         "lies inside /DATA/LATE.BIN;1 (sectors 12228\u201312232)" + overwritten},
        {"free space", {system_cnf(24), {"A.BIN;1", 40, 3000, 1}}, {}, 12300, "belongs to no file (free space)" + overwritten},
        {"an empty file there, which takes no sector", {system_cnf(24), {"EMPTY;1", 12231, 0, 3}}, {}, 12300,
         "belongs to no file (free space)" + overwritten},
        {"past the volume", {system_cnf(24), {"A.BIN;1", 40, 3000, 1}}, {}, 12000,
         "belongs to no file (past the volume's 12000 sectors)" + overwritten},
        {"SYSTEM.CNF already there", {{"SYSTEM.CNF;1", 12231, 60, 7}, {"A.BIN;1", 40, 3000, 1}}, {}, 12300, ""},
        {"SYSTEM.CNF empty, nothing written", {{"SYSTEM.CNF;1", 24, 0, 7}, {"A.BIN;1", 40, 3000, 1}}, {}, 12300, ""},
    };
    for (const Case& c : cases) {
        Scratch s;
        const std::string img = s / "p.iso";
        disc(img, c.root, c.sub, 12300);
        Image i{img, open(img.c_str(), O_RDWR)};
        descriptor(i, ROOT_LBA, SECTOR, c.volume);
        finish(i);
        Run_Result r = run_vintrel({"p", img});
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.out;
        const std::string warning = c.warning.empty() ? "" : "Warning: sector 12231 of " + img + " " + c.warning;
        EXPECT_EQ(r.out, warning + "Patching For GS2...Done.\n") << c.what;
        EXPECT_EQ(le_at(img, find_record(img, ROOT_LBA, 1, "SYSTEM.CNF;1")), 12231u) << c.what;
    }
}

TEST(SystemCnf, PatchModeNamesTheMasteredFileItOverwrites)
{
    Scratch s;
    const fs::path tree = s / "tree";
    fs::create_directories(tree / "DATA");
    write(tree / "SYSTEM.CNF", CNF_TEXT);
    std::string big(30u << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    write(tree / "DATA" / "BIG.BIN", big);
    const std::string img = s / "big.iso";
    ASSERT_EQ(run_shell("genisoimage -quiet -J -udf -o '" + img + "' '" + tree.string() + "'"), 0);
    const std::map<std::string, long> extents = listed_extents(img);
    const long first = extents.at("/DATA/BIG.BIN;1"), last = first + long(big.size() / 2048) - 1;
    ASSERT_LE(first, 12231);
    ASSERT_GE(last, 12231);

    Run_Result r = run_vintrel({"p", img});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Warning: sector 12231 of " + img + " lies inside /DATA/BIG.BIN;1 (sectors " +
                         std::to_string(first) + "\u2013" + std::to_string(last) +
                         "); its 2048 bytes there are overwritten by SYSTEM.CNF\n"
                         "Patching For GS2...Done.\n");
    // BIG.BIN, read back, differs from what it was exactly where SYSTEM.CNF now lies.
    std::string expected = big;
    expected.replace(size_t(12231 - first) * 2048, CNF_TEXT.size(), CNF_TEXT);
    for (const std::string reader : {"7z", "7z-udf"}) {
        ASSERT_EQ(extract_with(reader, img, s / reader), 0) << reader;
        const std::map<std::string, std::string> files = tree_files(s / reader);
        EXPECT_TRUE(files.at("DATA/BIG.BIN") == expected) << reader;
        EXPECT_EQ(files.at("SYSTEM.CNF"), CNF_TEXT) << reader;
    }
    EXPECT_EQ(listed_extents(img).at("/SYSTEM.CNF;1"), 12231);
}
