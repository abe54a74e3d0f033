#pragma once
// The file that a new image (a, n) is written into. The new image's name is created empty when
// the command starts, so that every failure leaves it empty; the image itself is written into a
// temporary file beside it, which takes the name only once the image is complete, verified and
// on disk. A device given as the new image is written directly.

#include <cstdint>
#include <string>

#include "fileio/replace.h"
#include "ops/job_settings.h"

// The new image being written: its temporary file, and the handle the build writes through
// (named as the new image, for messages).
struct New_Image {
    Pending_File pending;
    Image_File file;
};

// Checks, before anything is written, that a new image of bytes bytes, whose data take about
// data_bytes of disk space, fits where job.outname lies: under the file system's largest file,
// the process's file size limit and the free space. Gives false with the error line.
bool check_room(const Job_Settings& job, uint64_t bytes, uint64_t data_bytes, std::string* err);

// Creates the temporary file that will become the new image (or takes the device itself).
// Gives false with the error line.
bool begin_new_image(const Job_Settings& job, New_Image* image, std::string* err);

// Closes the source and the new image's name, and makes the temporary file the new image
// (synced, renamed, the folder synced). Gives false with the error line; the name is then left
// empty.
bool commit_new_image(Job_Settings& job, New_Image* image, std::string* err);

// Removes the temporary file; the new image's name stays as the command left it, empty.
void discard_new_image(New_Image* image);
