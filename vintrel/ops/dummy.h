#pragma once
// Generate dummy mode's operation: a file of a given number of zero bytes.

#include <string>

#include "ops/job_settings.h"

// Writes the file outname with sizeDummy zero bytes, in large blocks, saying so (the steps'
// lines, "Done." once written). Gives false with the error line, the partial file removed (a
// device is never removed); an interruption stops it, with no line.
bool make_dummy_file(Job_Settings job, std::string* err);
