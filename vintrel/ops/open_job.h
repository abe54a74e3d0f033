#pragma once
// Opening a command's images and checking them before anything is written: the step that a
// and n share, and the one of p. Every image is opened here, once, into the job's handles.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_types.h"
#include "ops/job_settings.h"

// The sector-size check: true when the image's sector size is needed_size; otherwise false
// with the three lines that name the image.
bool check_sector_size(const Image_File& image, uint32_t needed_size, std::string* err);

// Builds the map of the image, finding SYSTEM.CNF in it, and stores the primary root
// directory's extent and length in the record. False with the error line.
bool read_root_directory(const Image_File& image, Job_Settings& job, Volume_Map* map, std::string* err);

// The a and n commands' opening and checking: the source opened for reading and its sector
// size checked, the new image's name created (or a new empty file put under it, its links
// followed as cp follows them), a new image that is the source (by any name) refused, and
// the source mapped. n opens both files before it tests either, so that its new
// image exists (empty) whatever follows; a creates the new image only once the source has
// passed. Each command has its own lines for a file that cannot be opened. False with the
// error line; the new image, if created, stays empty.
bool open_new_image_job(Job_Settings& job, char command, Volume_Map* map, std::string* err);

// What p knows once its image is open and checked.
struct Patch_Job {
    Volume_Map map;
    std::vector<uint8_t> patched_bytes;  // SYSTEM.CNF's bytes, when the patch can take it
    std::vector<std::string> warnings;   // image_warnings, then what the patch overwrites
};

// The p command's opening and checking: the image opened for reading and writing, its sector
// size checked, mapped, its patch sector checked and what it holds told, and SYSTEM.CNF's
// bytes read (when it has one that the patch can take). False with the error line; the image
// is unchanged.
bool open_patch_job(Job_Settings& job, Patch_Job* p, std::string* err);

// Closes the job's images, where they are open.
void close_job(Job_Settings& job);
