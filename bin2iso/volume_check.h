#pragma once
// Whether the new image holds the whole volume: its sectors against the volume space size of
// its primary volume descriptor and the extents of everything in its trees.

#include <cstdint>
#include <string>
#include <vector>

// Checks the new image open at fd (name for its reads) of written sectors converted from
// input, its data track beginning at disc sector track_lba (the volume counts from the disc's
// start). A file, directory or other structure past its end gives false with err naming what is
// lost or cut and how many sectors of how many the input holds; free space alone missing at the
// end gives a warning line in warnings.
bool check_volume_held(int fd, const char* name, uint64_t written, int64_t track_lba, const std::string& input,
                       std::vector<std::string>& warnings, std::string* err);
