// Block devices as images: measured by the device, never extended, and a loop device is the
// file behind it to every same-file refusal (vintrel's and bin2iso's).

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/disc.h"
#include "support/process.h"
#include "support/scratch.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// A loop device over a file, detached when it goes out of scope (also when a test fails).
struct Loop_Device {
    std::string path;
    explicit Loop_Device(const std::string& file)
    {
        std::string out;
        if (run_shell("losetup -f --show '" + file + "' 2>/dev/null", &out) == 0 && out.rfind("/dev/", 0) == 0)
            path = out.substr(0, out.find('\n'));
    }
    ~Loop_Device()
    {
        if (!path.empty())
            run_shell("losetup -d '" + path + "'");
    }
};

// Why loop devices cannot be made here, or empty when they can.
std::string no_loop_devices()
{
    if (geteuid() != 0)
        return "loop devices need root";
    if (run_shell("command -v losetup >/dev/null && losetup -f >/dev/null 2>&1") != 0)
        return "losetup is missing or has no free loop device";
    return std::string();
}

// A disc with SYSTEM.CNF at 24 and A.BIN at 40, sectors long.
void small_disc(const std::string& path, uint64_t sectors)
{
    disc(path, {system_cnf(24), {"A.BIN;1", 40, 3000, 1}}, {}, sectors);
}

}  // namespace

TEST(Devices, PatchModeOnALoopDeviceNeverExtendsIt)
{
    if (const std::string why = no_loop_devices(); !why.empty())
        GTEST_SKIP() << why;
    const struct {
        const char* what;
        uint64_t sectors;
        bool patched;
    } cases[] = {{"below sector 12232", 2624, false}, {"past sector 12231", 12300, true}};
    for (const auto& c : cases) {
        Scratch s;
        const std::string img = s / "img.iso";
        small_disc(img, c.sectors);
        const std::vector<uint8_t> before = read_file(img);
        Loop_Device loop(img);
        ASSERT_FALSE(loop.path.empty()) << c.what;
        Run_Result r = run_vintrel({"p", loop.path});
        if (c.patched) {
            EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out;
            EXPECT_EQ(le_at(img, find_record(img, ROOT_LBA, 1, "SYSTEM.CNF;1")), 12231u) << c.what;
            EXPECT_EQ(read_bytes(img, 12231ull * SECTOR, 60), contents(system_cnf(24))) << c.what;
        } else {
            EXPECT_EQ(r.out, "Error: " + loop.path +
                                 " is a device of 2624 sectors, which ends before sector 12231; a device cannot be "
                                 "extended to hold SYSTEM.CNF there\n");
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(read_file(img) == before) << c.what << ": not a byte may change";
        }
        EXPECT_EQ(file_length(img), c.sectors * SECTOR) << c.what;
    }
}

TEST(Devices, ALoopDeviceOverTheOtherSidesFileIsThatFile)
{
    if (const std::string why = no_loop_devices(); !why.empty())
        GTEST_SKIP() << why;
    Scratch s;
    const std::string src = s / "src.iso", copy = s / "copy.iso";
    small_disc(src, 600);
    small_disc(copy, 600);
    const std::vector<uint8_t> before = read_file(src);
    Loop_Device over_src(src), over_copy(copy);
    ASSERT_FALSE(over_src.path.empty());
    ASSERT_FALSE(over_copy.path.empty());

    // The new image onto a loop device over the source.
    Run_Result r = run_vintrel({"a", src, over_src.path});
    EXPECT_EQ(r.out, "Error: " + over_src.path + " is the source image " + src +
                         " itself; name another file for the new image\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(src) == before);
    // bin2iso's output the same way.
    r = run_program({BIN2ISO_BINARY, src, over_src.path});
    EXPECT_EQ(r.out, "Error: the output " + over_src.path + " is the input image " + src +
                         " itself; name another file for the output\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(src) == before);
    // The source a loop device over the file named as the new image.
    r = run_vintrel({"a", over_copy.path, copy});
    EXPECT_EQ(r.out, "Error: " + copy + " is the source image " + over_copy.path +
                         " itself; name another file for the new image\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(copy) == before);
}

TEST(Devices, ANewImageOntoADeviceMustFitAndIsCheckedOverItsOwnBytes)
{
    if (const std::string why = no_loop_devices(); !why.empty())
        GTEST_SKIP() << why;
    Scratch s;
    const std::string src = s / "src.iso", device_file = s / "device.img", plain = s / "plain.iso";
    small_disc(src, 600);
    ASSERT_EQ(run_vintrel({"a", src, plain}).status, 0);
    const std::vector<uint8_t> wanted = read_file(plain);
    // The device is 20000 sectors long, the image about 12400.
    {
        Image device = create(device_file, 20000);
        finish(device);
    }
    Loop_Device loop(device_file);
    ASSERT_FALSE(loop.path.empty());
    Run_Result r = run_vintrel({"a", src, loop.path});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("All tasks complete.\n"), std::string::npos) << r.out;
    EXPECT_TRUE(read_bytes(device_file, 0, wanted.size()) == wanted);
    EXPECT_EQ(file_length(device_file), 20000ull * SECTOR);

    // A device too small for the image is refused before a byte of it is written.
    const std::string small_file = s / "small.img";
    {
        Image device = create(small_file, 5000);
        put(device, 0, std::vector<uint8_t>(SECTOR, 0x5A));
        finish(device);
    }
    const std::vector<uint8_t> small_before = read_file(small_file);
    Loop_Device small(small_file);
    ASSERT_FALSE(small.path.empty());
    r = run_vintrel({"a", src, small.path});
    EXPECT_EQ(r.out, "LBA selected : 40\nError: " + small.path + " would be 26.2 MB (" +
                         std::to_string(wanted.size()) + " bytes), more than the device holds, 10.2 MB (10240000 bytes)\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(read_file(small_file) == small_before);
}
