#pragma once
// What a conversion tells after it is done: the damage it found and mended, the sectors it
// could not mend and the XA form-2 files, each named by the file of the new image it belongs
// to (read through the image's volume map).

#include <string>
#include <vector>

#include "data_track.h"

// The warning lines for the tally of the new image open at fd (its name for messages), and
// one when its volume cannot be read (track_lba: the disc sector its data track began at).
std::vector<std::string> damage_warnings(const Tally& tally, int fd, const char* name, int64_t track_lba);

// A file's path as a user knows it: no leading slash, no version, no dot of an empty
// extension (ECMA-119 7.5.1).
std::string user_file_name(const std::string& path);

// "1 sector", "2 sectors": n and the word for its number.
std::string plural(uint64_t n, const char* one, const char* many);

// "m:ss" of a count of sectors at 75 a second, rounded up.
std::string duration(uint64_t sectors);
