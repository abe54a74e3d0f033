// The checks of opening an image before anything is written.

#include <gtest/gtest.h>
#include <unistd.h>

#include "ops/open_job.h"
#include "support/iso_fixture.h"
#include "support/scratch.h"

using namespace fixture;

TEST(OpenJob, SectorSizeCheckGivesThreeLinesNamingTheFile)
{
    Scratch s;
    Image_File good = image_of_length(s / "good.iso", 0);
    std::string error;
    EXPECT_TRUE(check_sector_size(good, 2048, &error));
    EXPECT_EQ(error, "");
    close_image(&good, &error);

    Image_File raw = image_of_length(s / "raw.bin", 1000 * 2352);
    EXPECT_FALSE(check_sector_size(raw, 2048, &error));
    EXPECT_EQ(error, "Error:\n"
                     "   " + (s / "raw.bin") + " sector size does not match needed sector size!\n"
                     "   Convert " + (s / "raw.bin") + " to a 2048bytes/sector image first.");
    close_image(&raw, &error);
}
