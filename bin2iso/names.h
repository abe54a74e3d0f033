#pragma once
// Finding the files that a cue sheet or a CloneCD description names, and the descriptions
// beside an image.

#include <string>

// The file name names, looked up in folder: as written (relative to folder unless absolute),
// then by its last component (after the last / or \), letter case ignored when the exact name
// is not there. Gives an empty text when there is none, or more than one by case.
std::string find_named_file(const std::string& folder, const std::string& name);

// The file beside path with its extension replaced by ext (".cue"), letter case ignored; empty
// when there is none.
std::string find_beside(const std::string& path, const char* ext);

// The last component of path.
std::string base_name(const std::string& path);

// Whether name ends in ext, letter case ignored.
bool has_extension(const std::string& name, const char* ext);

// A fault of a description file for an error line: "PATH, line N: ..." when fault starts with
// its line, "PATH: ..." otherwise.
std::string fault_in(const std::string& path, const std::string& fault);
