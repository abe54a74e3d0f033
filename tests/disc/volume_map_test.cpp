#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <tuple>
#include <gtest/gtest.h>
#include <unistd.h>

#include "disc/descriptors.h"
#include "support/disc.h"
#include "support/every_kind.h"
#include "support/udf_disc.h"
#include "support/map_of.h"
#include "support/scratch.h"

using namespace fixture;

namespace {

// The structure of the map with that kind and first sector, or null.
const Map_Extent* find(const Volume_Map& map, Extent_Kind kind, uint32_t lba)
{
    for (const Map_Extent& e : map.extents)
        if (e.kind == kind && e.lba == lba)
            return &e;
    return nullptr;
}

// The offsets of the fields that name e.
std::set<uint64_t> fields_of(const Map_Extent& e)
{
    std::set<uint64_t> out;
    for (const Pointer_Field& p : e.pointers)
        out.insert(p.offset);
    return out;
}

// A boot record descriptor whose catalog pointer names sector catalog.
std::vector<uint8_t> boot_record_naming(uint32_t catalog)
{
    std::vector<uint8_t> d(75, 0);
    std::memcpy(&d[VD_IDENTIFIER], "CD001", 5);
    d[VD_VERSION] = 1;
    std::memcpy(&d[VD_BOOT_SYSTEM], EL_TORITO_ID, EL_TORITO_ID_LENGTH);
    d[71] = static_cast<uint8_t>(catalog);
    return d;
}

uint64_t record_field(const std::string& path, uint32_t dir, uint32_t sectors, const std::string& id)
{
    const int64_t at = find_record(path, dir, sectors, id);
    EXPECT_GE(at, 0) << id;
    return static_cast<uint64_t>(at) + 2;
}

}  // namespace

TEST(VolumeMap, EveryKindOnceWithEveryFieldThatNamesIt)
{
    using namespace kinds;
    Scratch s;
    const std::string img = s / "k.iso";
    every_kind_disc(img);
    const Volume_Map map = map_of(img);
    const uint64_t S = SECTOR;

    struct Expected {
        Extent_Kind kind;
        uint32_t lba;
        uint32_t sectors;
        const char* path;
        std::set<uint64_t> fields;
    };
    const std::string ucs_data = std::string("\0D\0A\0T\0A", 8);
    const Expected expected[] = {
        {Extent_Kind::Path_Table, L_TABLE, 1, "type L path table of /", {16 * S + 140, 17 * S + 140}},
        {Extent_Kind::Path_Table, M_TABLE, 1, "type M path table of /", {16 * S + 148, 17 * S + 148}},
        {Extent_Kind::Path_Table, JL_TABLE, 1, "type L path table of [Joliet] /", {18 * S + 140}},
        {Extent_Kind::Directory, ROOT, 1, "/",
         {16 * S + 158, 17 * S + 158, ROOT * S + 2, ROOT * S + 2 + 41, DATA * S + 2 + 34, RR_MOVED * S + 2 + 34,
          L_TABLE * S + 2, M_TABLE * S + 2}},
        {Extent_Kind::Directory, DATA, 2, "/DATA",
         {record_field(img, ROOT, 1, "DATA"), DATA * S + 2, record_field(img, DEEP, 1, std::string(1, '\1')) - 2 + 34 + 4,
          L_TABLE * S + 10 + 2, M_TABLE * S + 10 + 2}},
        {Extent_Kind::Directory, DEEP, 1, "/RR_MOVED/DEEP",
         {record_field(img, RR_MOVED, 1, "DEEP"), DEEP * S + 2, record_field(img, DATA, 1, "DEEP") - 2 + 38 + 4,
          L_TABLE * S + 38 + 2, M_TABLE * S + 38 + 2}},
        {Extent_Kind::Directory, JOLIET_ROOT, 1, "[Joliet] /",
         {18 * S + 158, JOLIET_ROOT * S + 2, JOLIET_ROOT * S + 34 + 2, JOLIET_DATA * S + 34 + 2, JL_TABLE * S + 2,
          JM_TABLE * S + 2}},
        {Extent_Kind::Directory, JOLIET_DATA, 1, "[Joliet] /DATA",
         {record_field(img, JOLIET_ROOT, 1, ucs_data), JOLIET_DATA * S + 2, JL_TABLE * S + 10 + 2, JM_TABLE * S + 10 + 2}},
        {Extent_Kind::File, CNF, 1, "/SYSTEM.CNF;1",
         {record_field(img, ROOT, 1, "SYSTEM.CNF;1"), record_field(img, JOLIET_ROOT, 1, std::string("\0s\0y\0s\0t\0e\0m\0.\0c\0n\0f\0;\0001", 24))}},
        {Extent_Kind::File, A, 3, "/DATA/A.BIN;1", {record_field(img, DATA, 1, "A.BIN;1"), record_field(img, JOLIET_DATA, 1, std::string("\0A\0.\0B\0I\0N\0;\0001", 14))}},
        {Extent_Kind::File, C, 1, "/DATA/C.BIN;1", {(DATA + 1) * S + 2, record_field(img, JOLIET_DATA, 1, std::string("\0C\0.\0B\0I\0N\0;\0001", 14))}},
        {Extent_Kind::Continuation_Area, CONTINUATION, 1, "Rock Ridge continuation area of /SYSTEM.CNF;1",
         {record_field(img, ROOT, 1, "SYSTEM.CNF;1") - 2 + 33 + 12 + 1 + 4}},
        {Extent_Kind::Boot_Catalog, CATALOG, 1, "El Torito boot catalog", {19 * S + 71}},
        {Extent_Kind::Boot_Image, BOOT, 2, "El Torito boot image 1", {CATALOG * S + 32 + 8, BOOT * S + 12, 432}},
    };
    for (const Expected& x : expected) {
        const Map_Extent* e = find(map, x.kind, x.lba);
        ASSERT_NE(e, nullptr) << x.path;
        EXPECT_EQ(e->path, x.path);
        EXPECT_EQ(e->sectors, x.sectors) << x.path;
        EXPECT_EQ(fields_of(*e), x.fields) << x.path;
        EXPECT_EQ(e->pointers.size(), x.fields.size()) << x.path << ": every field is taken once";
    }
    // Both sections of B.BIN, each a structure of its own.
    ASSERT_NE(find(map, Extent_Kind::File, B1), nullptr);
    ASSERT_NE(find(map, Extent_Kind::File, B2), nullptr);
    EXPECT_EQ(find(map, Extent_Kind::File, B2)->path, "/DATA/B.BIN;1");
    // Each structure is one entry, however many descriptors and hierarchies name it.
    std::set<std::tuple<Extent_Kind, uint32_t, uint64_t>> seen;
    for (const Map_Extent& e : map.extents)
        EXPECT_TRUE(seen.insert({e.kind, e.lba, e.bytes}).second) << e.path << " twice";

    EXPECT_EQ(map.extents[static_cast<size_t>(map.named_file)].path, "/SYSTEM.CNF;1");
    EXPECT_EQ(map.fixed_last, ROOT);
    EXPECT_EQ(map.root_lba, ROOT);
    ASSERT_EQ(map.descriptors.size(), 3u) << "primary, enhanced and Joliet";
    EXPECT_EQ(map.descriptors[2].sector, 18u);
    ASSERT_EQ(map.partitions.size(), 1u);
    EXPECT_EQ(map.partitions[0].count, SECTORS * 4);
    EXPECT_TRUE(map.foreign.empty());
}

TEST(VolumeMap, FurtherCopiesOfTheDescriptorSetAreFound)
{
    Scratch s;
    // As libisofs lays out an image: a copy of the set at 16, the session's own set at 32+16.
    Image img = create(s / "x.iso", 80);
    Descriptor primary;
    primary.root_lba = 60;
    primary.volume_sectors = 80;
    Descriptor end;
    end.type = 255;
    descriptors(img, 16, {primary, end});
    Descriptor session = primary;
    session.volume_sectors = 48;
    descriptors(img, 48, {session, end});
    directory(img, 60, {self(60), parent(60), file("SYSTEM.CNF;1", 70, 10)});
    finish(img);
    const Volume_Map map = map_of(s / "x.iso");
    ASSERT_EQ(map.descriptors.size(), 2u);
    EXPECT_EQ(map.descriptors[1].sector, 48u);
    EXPECT_EQ(map.descriptors[1].volume_space, 48u);
    EXPECT_EQ(map.fixed_last, 60u);
    const Map_Extent* root = find(map, Extent_Kind::Directory, 60);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(fields_of(*root).count(16 * SECTOR + 158));
    EXPECT_TRUE(fields_of(*root).count(48 * SECTOR + 158));
}

TEST(VolumeMap, StructuresThatAreNotMovedAreNamed)
{
    struct Case {
        const char* what;
        std::function<void(Image&)> add;
        const char* named;  // start of the warning text, or null for none
        size_t partitions;
    };
    const Case cases[] = {
        {"plain", [](Image&) {}, nullptr, 0},
        {"MBR", [](Image& i) { mbr(i, {{0x17, 0, 4000}, {0x83, 800, 100}}); }, nullptr, 2},
        {"GPT", [](Image& i) { mbr(i, {{0xEE, 1, 3999}}); }, "a GPT partition table", 0},
        {"boot code without a partition table", [](Image& i) {
             std::vector<uint8_t> code(512, 0x90);
             code[510] = 0x55;
             code[511] = 0xAA;
             put(i, 0, code);
         }, nullptr, 0},
        {"Apple partition map", [](Image& i) {
             put(i, 0, {'E', 'R', 8, 0});
             put(i, 2048, {'P', 'M'});
         }, "an Apple partition map", 0},
        {"HFS volume of a hybrid", [](Image& i) { put(i, 1024, {'B', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 8, 0}); },
         "an HFS volume", 0},
        {"HFS+ volume header", [](Image& i) {
             std::vector<uint8_t> h(44, 0);
             h[0] = 'H', h[1] = '+', h[3] = 4, h[42] = 0x10;
             put(i, 1024, h);
         }, "an HFS volume", 0},
        {"the letters BD without an HFS block size", [](Image& i) { put(i, 1024, {'B', 'D', 1, 2}); }, nullptr, 0},
        {"Apple partition map with an HFS volume, named once", [](Image& i) {
             put(i, 0, {'E', 'R', 8, 0});
             put(i, 1024, {'B', 'D', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 8, 0});
             put(i, 2048, {'P', 'M'});
         }, "an Apple partition map", 0},
        {"a recognition sequence without NSR, which is no UDF",
         [](Image& i) { put(i, 18 * SECTOR, {0, 'B', 'E', 'A', '0', '1', 1}); }, nullptr, 0},
        {"MD5 tags", [](Image& i) { put(i, 18 * SECTOR, {'l', 'i', 'b', 'i', 's', 'o', 'f', 's', '_'}); },
         "libisofs MD5 checksum tags", 0},
    };
    for (const Case& c : cases) {
        Scratch s;
        Image img = create(s / "f.iso", 1000);
        descriptor(img, 40, SECTOR, 1000);
        directory(img, 40, {self(40), parent(40), file("SYSTEM.CNF;1", 50, 10)});
        c.add(img);
        finish(img);
        const Volume_Map map = map_of(s / "f.iso");
        if (c.named == nullptr) {
            EXPECT_TRUE(map.foreign.empty()) << c.what;
        } else {
            ASSERT_EQ(map.foreign.size(), 1u) << c.what;
            EXPECT_EQ(map.foreign[0].text.rfind(c.named, 0), 0u) << map.foreign[0].text;
        }
        EXPECT_EQ(map.partitions.size(), c.partitions) << c.what;
    }
}

TEST(VolumeMap, ImagesWithoutASoundDescriptorAreRefused)
{
    Scratch s;
    const struct {
        const char* what;
        uint64_t sectors;
        uint64_t offset;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"too short", 16, 0, {}, "x.iso is too short to hold an ISO 9660 volume descriptor"},
        {"type 2 first", 40, 16 * SECTOR, {2}, "x.iso has no ISO 9660 primary volume descriptor at sector 16"},
        {"identifier", 40, 16 * SECTOR + 5, {'2'}, "x.iso has no ISO 9660 primary volume descriptor at sector 16"},
        {"version", 40, 16 * SECTOR + 6, {2}, "x.iso has no ISO 9660 primary volume descriptor at sector 16"},
        {"root past the end", 40, 16 * SECTOR + 158, {0, 0, 1, 0}, "x.iso: directory at sector 65536 runs past the end of the image"},
        {"damaged boot catalog", 40, 17 * SECTOR, boot_record_naming(25), nullptr},
    };
    for (const auto& c : cases) {
        Image img = create(s / "x.iso", c.sectors);
        if (c.sectors >= 40) {
            descriptor(img, 18, 2048, 40);
            directory(img, 18, {self(18), parent(18)});
        }
        if (!c.bytes.empty())
            put(img, c.offset, c.bytes);
        finish(img);
        Volume_Map map;
        std::string error;
        const bool ok = try_map_of(s / "x.iso", map, error);
        if (c.message == nullptr) {
            // A boot record whose catalog (a zero sector) has no sound validation entry.
            EXPECT_FALSE(ok) << c.what;
            EXPECT_NE(error.find("the El Torito boot catalog at sector 25 is damaged"), std::string::npos) << error;
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_EQ(error, s.dir + "/" + c.message) << c.what;
    }
}

TEST(VolumeMap, TheUdfSideWithEveryFieldThatNamesItsStructures)
{
    using namespace fixture::udf;
    Scratch s;
    udf_disc(s / "u.iso");
    const Volume_Map map = map_of(s / "u.iso");
    ASSERT_TRUE(map.udf.present);
    EXPECT_EQ(map.udf.partition_start, PARTITION);
    EXPECT_EQ(map.udf.partition_length, PARTITION_LENGTH);
    EXPECT_EQ(map.udf.start_fields.size(), 2u) << "the partition descriptors of both sequences";
    EXPECT_EQ(map.udf.length_fields.size(), 3u) << "both partition descriptors and the integrity size table";
    ASSERT_EQ(map.udf.anchors.size(), 2u);
    EXPECT_EQ(map.udf.anchors[1].sector, SECTORS - 1);
    ASSERT_GE(map.udf.named_file, 0);
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.udf.named_file)];
    EXPECT_EQ(cnf.kind, Extent_Kind::Udf_Data);
    EXPECT_EQ(cnf.lba, CNF);
    EXPECT_EQ(cnf.path, "[UDF] /SYSTEM.CNF");
    const struct {
        Extent_Kind kind;
        uint32_t lba;
        size_t fields;  // the fields that name it, its own tags' locations among them
    } expected[] = {
        {Extent_Kind::Udf_Sequence, 32, 6},     {Extent_Kind::Udf_Integrity, 64, 3},
        {Extent_Kind::Udf_File_Set, FILE_SET, 4}, {Extent_Kind::Udf_File_Entry, ROOT_ENTRY, 4},
        {Extent_Kind::Udf_Directory, ROOT_DIRECTORY, 4}, {Extent_Kind::Udf_File_Entry, DATA_ENTRY, 2},
        {Extent_Kind::Udf_Directory, DATA_DIRECTORY, 4}, {Extent_Kind::Udf_Allocation, B_ALLOCATION, 2},
        {Extent_Kind::Udf_Data, B, 1},           {Extent_Kind::File, B, 1},
    };
    for (const auto& x : expected) {
        const Map_Extent* e = find(map, x.kind, x.lba);
        ASSERT_NE(e, nullptr) << kind_name(x.kind) << " at " << x.lba;
        EXPECT_EQ(e->pointers.size(), x.fields) << describe(*e);
    }
    // Every descriptor's tag: 2 anchors, 2 x 6 volume descriptors, the integrity descriptor,
    // the file set and its terminator, 5 file entries, 6 identifiers, 1 allocation extent.
    EXPECT_EQ(map.tag_units.size(), 2u + 12 + 1 + 2 + 5 + 6 + 1);
}

TEST(VolumeMap, StructuresThatShareASectorAreRefused)
{
    Scratch s;
    // The primary descriptor's path table is said to lie on the root directory.
    Image img = create(s / "o.iso", 40);
    Descriptor primary;
    primary.root_lba = 20;
    primary.volume_sectors = 40;
    primary.path_table_size = 10;
    primary.path_tables[0] = 20;
    Descriptor end;
    end.type = 255;
    descriptors(img, 16, {primary, end});
    directory(img, 20, {self(20), parent(20), file("SYSTEM.CNF;1", 30, 10)});
    finish(img);
    Volume_Map map;
    std::string error;
    EXPECT_FALSE(try_map_of(s / "o.iso", map, error));
    EXPECT_EQ(error, s / "o.iso" + ": the type L path table of / at sector 20 and the directory / at sector 20 overlap");
}

namespace {

// A disc for the contradictions: the root at 20 with DATA (at 21 unless the case moves it),
// SYSTEM.CNF at 30 and A.BIN at 31 to 33, path tables at 18 (type L) and 19 (type M); every
// part can be changed by a case.
struct Contradiction {
    const char* what;
    Entry data_dir = dir("DATA", 21, SECTOR);  // DATA's record in the root
    std::vector<Path_Entry> table = {{std::string(1, '\0'), 20, 1}, {"DATA", 21, 1}};
    uint32_t l_table = 18;                      // 0 for no path tables
    Entry cnf = file("SYSTEM.CNF;1", 30, 60);
    std::vector<Entry> more = {};               // further records of the root
    uint32_t catalog = 0;                       // an El Torito catalog there (its boot image at 50)
    std::function<void(Image&)> extra = {};     // further writes
    const char* error = nullptr;                // after "IMAGE: "; null when the disc is sound
};

void contradiction_disc(const std::string& path, const Contradiction& c)
{
    Image img = create(path, 100);
    data(img, 30, 60, 7);
    data(img, 31, 5000, 1);
    data(img, 50, SECTOR, 9);
    Descriptor primary;
    primary.root_lba = 20;
    primary.volume_sectors = 100;
    if (c.l_table != 0) {
        primary.path_table_size = static_cast<uint32_t>(path_table(c.table, false).size());
        primary.path_tables[0] = c.l_table;
        primary.path_tables[2] = 19;
    }
    Descriptor boot;
    boot.type = 0;
    boot.boot_catalog = c.catalog;
    Descriptor end;
    end.type = 255;
    if (c.catalog != 0) {
        descriptors(img, 16, {primary, boot, end});
        boot_catalog(img, c.catalog, {{0, 4, 50}});
    } else {
        descriptors(img, 16, {primary, end});
    }
    Entry root_self = self(20);
    root_self.susp = susp_sp();
    std::vector<Entry> root = {root_self, parent(20), c.data_dir, c.cnf, file("A.BIN;1", 31, 5000)};
    root.insert(root.end(), c.more.begin(), c.more.end());
    directory(img, 20, root);
    // A directory on a file's data is zero past its records, as a directory is.
    put(img, uint64_t(c.data_dir.lba) * SECTOR, std::vector<uint8_t>(SECTOR, 0));
    directory(img, c.data_dir.lba, {self(c.data_dir.lba), parent(20)});
    if (c.l_table != 0) {
        put(img, uint64_t(c.l_table) * SECTOR, path_table(c.table, false));
        put(img, 19ull * SECTOR, path_table(c.table, true));
    }
    if (c.extra)
        c.extra(img);
    finish(img);
}

// A SYSTEM.CNF whose Rock Ridge name lies in a continuation area at lba.
Entry cnf_continued_at(uint32_t lba)
{
    Entry e = file("SYSTEM.CNF;1", 30, 60);
    e.susp = susp_ce(lba, 0, static_cast<uint32_t>(susp_nm("system.cnf").size()));
    return e;
}

}  // namespace

TEST(VolumeMap, StructuresThatContradictEachOtherAreRefused)
{
    const std::string nul(1, '\0');
    Entry data_with_attributes = dir("DATA", 21, SECTOR);
    data_with_attributes.xar = 1;
    const Contradiction cases[] = {
        {.what = "sound"},
        {.what = "no path tables", .l_table = 0},
        {.what = "a subdirectory of no bytes that the path tables list", .data_dir = dir("DATA", 21, 0),
         .error = "the directory /DATA at sector 21 has a length of 0 in its directory record while the type L "
                  "path table of / at sector 18 lists it"},
        {.what = "a subdirectory of no bytes and no path tables", .data_dir = dir("DATA", 21, 0), .l_table = 0,
         .error = "the directory /DATA at sector 21 has a length of 0 in its directory record"},
        {.what = "two records giving a directory different lengths", .more = {dir("OTHER", 21, 2 * SECTOR)},
         .error = "the records of /DATA and /OTHER give the directory at sector 21 different lengths (2048 and "
                  "4096 bytes)"},
        {.what = "a path table naming a sector that is no directory",
         .table = {{nul, 20, 1}, {"DATA", 21, 1}, {"A", 31, 1}},
         .error = "the type L path table of / at sector 18 lists a directory at sector 31, where the directory "
                  "tree has none"},
        {.what = "a directory the path tables miss", .table = {{nul, 20, 1}},
         .error = "the directory /DATA at sector 21 is missing from the type L path table of / at sector 18"},
        {.what = "a path table giving a directory an attribute record", .table = {{nul, 20, 1}, {"DATA", 21, 1, 1}},
         .error = "the type L path table of / at sector 18 gives the directory /DATA at sector 21 an extended "
                  "attribute record that its directory record does not have"},
        {.what = "a directory with an attribute record", .data_dir = data_with_attributes,
         .error = "the directory /DATA at sector 21 has an extended attribute record of 1 sector, which vintrel "
                  "does not move"},
        {.what = "a path table on a file's data", .l_table = 32,
         .error = "the type L path table of / at sector 32 lies on the data of the file /A.BIN;1 (sectors 31 to 33)"},
        {.what = "a directory on a file's data", .data_dir = dir("DATA", 32, SECTOR),
         .table = {{nul, 20, 1}, {"DATA", 32, 1}},
         .error = "the directory /DATA at sector 32 lies on the data of the file /A.BIN;1 (sectors 31 to 33)"},
        {.what = "a continuation area on a file's data", .cnf = cnf_continued_at(33),
         .extra = [](Image& i) { put(i, 33ull * SECTOR, susp_nm("system.cnf")); },
         .error = "the Rock Ridge continuation area of /SYSTEM.CNF;1 at sector 33 lies on the data of the file "
                  "/A.BIN;1 (sectors 31 to 33)"},
        {.what = "the boot catalog on a file's data", .catalog = 32,
         .error = "the El Torito boot catalog at sector 32 lies on the data of the file /A.BIN;1 (sectors 31 to 33)"},
        {.what = "a volume descriptor in a file", .more = {file("OVER.BIN;1", 15, 2 * SECTOR)},
         .error = "the volume descriptor at sector 16 lies on the data of the file /OVER.BIN;1 (sectors 15 to 16)"},
        {.what = "the MBR in a file", .more = {file("ZERO.BIN;1", 0, SECTOR)},
         .extra = [](Image& i) { mbr(i, {{0x17, 0, 400}}); },
         .error = "the MBR partition table at sector 0 lies on the data of the file /ZERO.BIN;1 (sectors 0 to 0)"},
        {.what = "the boot catalog and the boot image as files of the tree", .more = {file("BOOT.CAT;1", 60, SECTOR),
         file("BOOT.IMG;1", 50, SECTOR)}, .catalog = 60},
        {.what = "files sharing data", .more = {file("ALIAS.BIN;1", 31, 5000), file("PART.BIN;1", 32, 100)}},
        {.what = "an empty file at a directory's sector", .more = {file("EMPTY.DAT;1", 21, 0)}},
    };
    for (const Contradiction& c : cases) {
        Scratch s;
        contradiction_disc(s / "c.iso", c);
        Volume_Map map;
        std::string error;
        const bool ok = try_map_of(s / "c.iso", map, error);
        if (c.error == nullptr) {
            EXPECT_TRUE(ok) << c.what << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(error, s / "c.iso" + ": " + c.error) << c.what;
        }
    }
}

TEST(VolumeMap, AFileBeginsPastItsExtendedAttributeRecord)
{
    Scratch s;
    Contradiction c{.what = "an attribute record"};
    Entry a = file("XAR.BIN;1", 40, 3000);
    a.xar = 2;
    c.more = {a};
    contradiction_disc(s / "x.iso", c);
    const Volume_Map map = map_of(s / "x.iso");
    const Map_Extent* e = find(map, Extent_Kind::File, 40);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attribute_sectors, 2u);
    EXPECT_EQ(e->sectors, 4u) << "the record and the data's two sectors";
    EXPECT_EQ(data_lba(*e), 42u);

    // The record's sectors are the file's: a directory there lies on them.
    c.data_dir = dir("DATA", 41, SECTOR);
    c.table = {{std::string(1, '\0'), 20, 1}, {"DATA", 41, 1}};
    contradiction_disc(s / "x.iso", c);
    Volume_Map refused;
    std::string error;
    EXPECT_FALSE(try_map_of(s / "x.iso", refused, error));
    EXPECT_EQ(error, s / "x.iso" + ": the directory /DATA at sector 41 lies on the data of the file /XAR.BIN;1 "
                                   "(sectors 40 to 43)");
}

TEST(VolumeMap, AUdfDescriptorOrAnchorOnAFilesDataIsRefused)
{
    using namespace fixture::udf;
    const struct {
        uint32_t lba;
        const char* named;
    } cases[] = {
        {ROOT_ENTRY, "the UDF file entry of [UDF] / at sector 259"},
        {SECTORS - 1, "the UDF anchor at sector 1299"},
    };
    for (const auto& c : cases) {
        Scratch s;
        udf_disc(s / "u.iso");
        // The ISO 9660 root gains a file whose data is the UDF structure's sector.
        Image img = reopen(s / "u.iso");
        directory(img, ISO_ROOT, {self(ISO_ROOT), parent(ISO_ROOT), dir("DATA", ISO_DATA, SECTOR),
                                  file("SYSTEM.CNF;1", CNF, CNF_SIZE), file("X.BIN;1", c.lba, 100)});
        finish(img);
        Volume_Map map;
        std::string error;
        EXPECT_FALSE(try_map_of(s / "u.iso", map, error));
        EXPECT_EQ(error, s / "u.iso" + ": " + c.named + " lies on the data of the file /X.BIN;1 (sectors " +
                             std::to_string(c.lba) + " to " + std::to_string(c.lba) + ")");
    }
}
