#pragma once
// What the a and n flows share after their opening step: the build and the one way a run
// ends.

#include <string>

#include "disc/map_types.h"
#include "ops/job_settings.h"

// Checks the hole from job.StartLBA to job.EndLBA, warns of each structure the map cannot
// move, builds the new image and says "All tasks complete."; gives the exit status.
int build_and_report(Job_Settings& job, const Volume_Map& map);

// Ends a failed a or n run: says err (or, when a signal arrived, that the new image was not
// written, and ends the process by it), closes both files and gives the status 1. The new
// image's name is left empty.
int new_image_failed(Job_Settings& job, const std::string& err);
