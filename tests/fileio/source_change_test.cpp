// A source that changes while it is read: the copy that finds it cut short, and the stamp
// that finds any change of length or times.

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fileio/copy.h"
#include "fileio/io.h"
#include "fileio/stamp.h"
#include "support/iso_fixture.h"
#include "support/scratch.h"

using namespace fixture;

namespace {

constexpr uint64_t MB = 1 << 20;

// Where the copy's first progress report cuts the source short (0: it does not).
std::string cut_path;
uint64_t cut_to = 0;

// Progress of the copy: at the first report, cuts the source short.
bool cut_once(uint64_t)
{
    if (!cut_path.empty() && truncate(cut_path.c_str(), static_cast<off_t>(cut_to)) != 0)
        return false;
    cut_path.clear();
    return true;
}

// A sparse source of `length` bytes with data in [0, 1 MB) and, when with_tail, in the
// last megabyte; the rest a hole.
void sparse_source(const std::string& path, uint64_t length, bool with_tail)
{
    Image img = create(path, 0);
    put(img, 0, pattern(static_cast<uint32_t>(MB), 3));
    if (with_tail)
        put(img, length - MB, pattern(static_cast<uint32_t>(MB), 4));
    ASSERT_EQ(ftruncate(img.fd, static_cast<off_t>(length)), 0);
    finish(img);
}

// Lets the clock of file times move on: some file systems advance them only with the
// kernel's tick, and a change within the tick of the stamp would keep its times.
void next_tick()
{
    usleep(20000);
}

}  // namespace

TEST(SourceChange, ACopyThatFindsTheSourceCutShortFails)
{
    const struct {
        const char* what;
        uint64_t cut_to;  // 0: not cut
        bool with_tail;
    } cases[] = {
        {"cut inside the first data", MB / 2, true},
        {"cut inside the hole, before the last data", 4 * MB, true},
        {"not cut, ending in a hole", 0, false},
    };
    for (const auto& c : cases) {
        Scratch s;
        const uint64_t length = 9 * MB;
        sparse_source(s / "src", length, c.with_tail);
        const int in = open((s / "src").c_str(), O_RDONLY);
        const int out = open((s / "dst").c_str(), O_RDWR | O_CREAT, 0644);
        cut_path = c.cut_to != 0 ? s / "src" : "";
        cut_to = c.cut_to;
        uint64_t in_off = 0, out_off = 0;
        const Copy_Result r = copy_span(in, in_off, out, out_off, UINT64_MAX, cut_once);
        if (c.cut_to != 0) {
            EXPECT_EQ(r.code, IO_CHANGED) << c.what;
            EXPECT_FALSE(r.on_target) << c.what;
        } else {
            // A hole at the end gives no data to SEEK_DATA, and that is no change.
            EXPECT_EQ(r.code, 0) << c.what;
            EXPECT_EQ(in_off, length) << c.what;
            EXPECT_EQ(file_length(s / "dst"), length) << c.what;
            EXPECT_TRUE(read_file(s / "dst") == read_file(s / "src")) << c.what;
        }
        close(in);
        close(out);
    }
}

TEST(SourceChange, TheStampFindsEveryChangeOfLengthOrTimes)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        int code;
    } cases[] = {
        {"read only", [](const std::string& p) { read_file(p); }, 0},
        {"cut short", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 2048), 0); }, IO_CHANGED},
        {"made longer", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 3 * 4096), 0); }, IO_CHANGED},
        {"one byte written over",
         [](const std::string& p) {
             const int fd = open(p.c_str(), O_WRONLY);
             ASSERT_EQ(pwrite(fd, "x", 1, 100), 1);
             close(fd);
         },
         IO_CHANGED},
        {"its mode changed", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0600), 0); }, IO_CHANGED},
    };
    for (const auto& c : cases) {
        Scratch s;
        Image img = create(s / "src", 4);
        put(img, 0, pattern(8192, 5));
        finish(img);
        const int fd = open((s / "src").c_str(), O_RDONLY);
        File_Stamp stamp;
        ASSERT_EQ(stamp_file(fd, stamp), 0);
        next_tick();
        c.change(s / "src");
        EXPECT_EQ(check_stamp(fd, stamp), c.code) << c.what;
        close(fd);
    }
}
