#pragma once
// CHD images (MAME's compressed hunks of data): verified with chdman verify, then a CD image
// extracted with chdman extractcd into a cue sheet and its raw image, a DVD (or other image of
// 2048-byte units) with chdman extractraw into an image of 2048-byte sectors, in a private
// folder, which goes again at the end. The folder is in $TMPDIR when that has room for the
// files, else a hidden one beside the output.

#include <cstdint>
#include <string>

// Whether the first bytes are a CHD header's tag.
bool is_chd(const uint8_t* head, uint64_t head_size);

// A CHD image being extracted.
struct Chd_Extract {
    std::string chdman;       // the program, as found on PATH
    std::string folder;       // the private folder the files go to
    std::string cue;          // the cue sheet chdman writes there (a CD)
    std::string image;        // the image of 2048-byte sectors it writes there (a DVD)
    bool dvd = false;         // units of 2048 bytes: extracted as they are
    std::string tmp;          // $TMPDIR, or /tmp
    uint64_t needed = 0;      // bytes the extracted files take at most (0: unknown)
    uint64_t tmp_free = 0;    // bytes free in tmp
    bool beside_output = false;  // tmp lacks room: the folder is beside the output
};

// Finds chdman and a place for the files of the CHD image at path (head holds its first
// head_size bytes, whose header gives its size and unit), and makes the private folder there.
// Gives false with err when chdman is not installed, the CHD holds neither a CD nor 2048-byte
// sectors, or no place has room (the sizes in MB or GB).
bool prepare_chd(const std::string& path, const uint8_t* head, uint64_t head_size, const char* output,
                 Chd_Extract& extract, std::string* err);

// Runs chdman verify on path, then chdman extractcd or extractraw into the prepared folder; an
// interruption stops chdman at once. On failure (a damaged CHD included) gives false with err
// carrying chdman's own reason (nothing when interrupted); the folder stays until
// remove_extract, as on success.
bool extract_chd(const std::string& path, Chd_Extract& extract, std::string* err);

// The line that tells the extraction of path as it starts: where the files go when that is
// beside output, for want of room in the temporary folder.
std::string extraction_line(const std::string& path, const char* output, const Chd_Extract& extract);

// Removes the extracted files and their folder.
void remove_extract(Chd_Extract& extract);
