// Auto mode's choice of the hole's start.

#include <gtest/gtest.h>

#include "ops/auto_start.h"
#include "support/disc.h"
#include "support/map_of.h"
#include "support/scratch.h"

using namespace fixture;

namespace {

// The start that find_start_lba picks on the image at path.
uint32_t best_start(const std::string& path)
{
    return find_start_lba(map_of(path), 12231);
}

}  // namespace

TEST(AutoMode, StartIsTheLastFileBeginningAtOrBeforeThePatchSector)
{
    struct Case {
        const char* what;
        std::vector<Placed> root;
        std::vector<Placed> sub;
        uint32_t best;
    };
    const Case cases[] = {
        {"20, 500, 12000 and past 12231", {system_cnf(20), {"B;1", 500, 10, 1}, {"C;1", 13000, 10, 2}},
         {{"D;1", 12000, 10, 3}}, 12000},
        {"exactly 12231", {system_cnf(20), {"B;1", 12231, 10, 1}}, {}, 12231},
        {"files at sector 0 never count", {{"ZERO;1", 0, 0, 1}}, {}, 0},
        {"only files past 12231", {{"SYSTEM.CNF;1", 12300, 10, 1}}, {}, 0},
        {"a file without version suffix counts", {system_cnf(20), {"PLAIN", 600, 10, 1}}, {}, 600},
        {"an empty file, which takes no sector, does not count", {system_cnf(20), {"B;1", 500, 10, 1}},
         {{"EMPTY;1", 12000, 0, 2}}, 500},
    };
    for (const Case& c : cases) {
        Scratch s;
        disc(s / "a.iso", c.root, c.sub);
        EXPECT_EQ(best_start(s / "a.iso"), c.best) << c.what;
    }
}

TEST(AutoMode, ADirectoryLateOnTheDiscDoesNotCount)
{
    Scratch s;
    Image img = create(s / "a.iso", 12100);
    descriptor(img, 18, SECTOR, 12100);
    directory(img, 18, {self(18), parent(18), file("SYSTEM.CNF;1", 24, 60), dir("LATE", 12050, SECTOR)});
    directory(img, 12050, {self(12050), parent(18), file("IN.BIN;1", 300, 10)});
    finish(img);
    EXPECT_EQ(best_start(s / "a.iso"), 300u);
}
