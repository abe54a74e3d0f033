// What the fuzz target found wrong, each as small a disc as shows it, read back by independent
// readers.

#include <filesystem>
#include <gtest/gtest.h>

#include "support/disc.h"
#include "support/process.h"
#include "support/readers.h"
#include "support/scratch.h"

using namespace fixture;

TEST(FuzzFindings, PatchingInPlaceAWholeSectorSystemCnfGrowsTheVolumeToo)
{
    // The image ends before sector 12231 and SYSTEM.CNF takes a whole sector: written there
    // first, its bytes made the image long enough, so the volume space was not grown and the
    // run ended in a failed check after the record had changed.
    Scratch s;
    const std::string image = s / "p.iso";
    const Placed cnf{"SYSTEM.CNF;1", 24, SECTOR, 7};
    disc(image, {cnf, {"A.BIN;1", 25, 3000, 2}});
    Run_Result r = run_vintrel({"p", image});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "Warning: sector 12231 of " + image + " belongs to no file (past the image's 27 sectors); the "
                     "image is extended to hold SYSTEM.CNF there\nPatching For GS2...Done.\n");
    EXPECT_EQ(file_length(image), 12232u * SECTOR);
    EXPECT_EQ(le_at(image, 16 * SECTOR + 80 - 2), 12232u) << "volume space size";
    EXPECT_EQ(listed_extents(image).at("/SYSTEM.CNF;1"), 12231);
    EXPECT_EQ(extract_with("xorriso", image, s / "x"), 0);
    const std::vector<uint8_t> bytes = contents(cnf);
    EXPECT_EQ(tree_files(s / "x").at("SYSTEM.CNF"), std::string(bytes.begin(), bytes.end()));
}
