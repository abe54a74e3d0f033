#pragma once
// Names of files: whether two name one file, and the folder a name lies in.

#include <string>

// True when both names exist and are the same file (same device and inode).
bool same_file(const char* a, const char* b);

// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);
