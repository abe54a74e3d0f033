#include <gtest/gtest.h>
#include <unistd.h>

#include "disc/geometry.h"
#include "disc/image.h"
#include "support/iso_fixture.h"
#include "support/scratch.h"

using namespace fixture;

TEST(Geometry, SectorSizeFromTheLengthInTheOrder2048_2352_2336)
{
    Scratch s;
    const struct {
        uint64_t length;
        uint32_t size;
    } cases[] = {
        {0, 2048}, {2047, 0}, {2048, 2048}, {147 * 2048, 2048}, {146 * 2352, 2352},
        {1000 * 2336, 2336}, {1000 * 2352, 2352}, {5ull * 1024 * 1024 * 1024 + 2048, 2048},
        {2352 + 1, 0},
    };
    for (const auto& c : cases) {
        Image_File f = image_of_length(s / "img", c.length);
        ASSERT_EQ(lseek(f.fd, 100, SEEK_SET), 100);
        std::string error;
        ASSERT_TRUE(measure_image(&f, &error)) << error;
        EXPECT_EQ(detect_sector_size(f.length), c.size) << c.length;
        EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 100) << "the position is kept";
        close_image(&f, &error);
    }
}
