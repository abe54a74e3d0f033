#pragma once
// A job record with the source opened for reading and the new image created, as the n and
// a flows leave them before the build, and the source's map.

#include <string>

#include "ops/job_settings.h"
#include "support/map_of.h"

struct New_Image_Job {
    Job_Settings job;
    Volume_Map map;
};

inline New_Image_Job new_image_job(const std::string& src, const std::string& dst)
{
    New_Image_Job j;
    init_settings(j.job);
    j.job.inname = src.c_str();
    j.job.outname = dst.c_str();
    std::string error;
    EXPECT_TRUE(open_image(src.c_str(), Open_Mode::Read, &j.job.infile, &error)) << error;
    EXPECT_TRUE(open_image(dst.c_str(), Open_Mode::Create, &j.job.outfile, &error)) << error;
    j.map = map_of(src);
    return j;
}
