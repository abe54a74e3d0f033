#pragma once
// Whether an existing file may be replaced by this process's user: as a desktop program
// refuses to replace a file that its user could not write, and as the kernel refuses the
// rename over a file in a sticky folder that the user owns neither the file nor the folder of.

#include <string>

#include "fileio/output_name.h"

// Checks the regular file at a resolved output name before any work is done for it (nothing
// to check when nothing is there, or when it is no regular file): this user must be allowed
// to write it, and in a sticky folder own it or the folder (root may do both). Gives 0, or an
// errno value with the one-line reason in *err ("cannot be written by you: ...").
int may_replace(const Output_Name& out, std::string* err);
