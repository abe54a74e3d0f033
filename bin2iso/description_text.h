#pragma once
// Reading the whole text of a file that describes a disc image (a cue sheet, a CloneCD
// description): small, and text rather than an image given under such a name.

#include <string>

// Reads the text of the description at path; what names its kind for messages ("a cue
// sheet"). Gives false with err when it cannot be read, is too large for one, or holds binary
// data. A UTF-8 byte order mark is dropped.
bool read_description_text(const std::string& path, const char* what, std::string& text, std::string* err);
