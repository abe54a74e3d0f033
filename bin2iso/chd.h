#pragma once
// CHD images (MAME's compressed hunks of data): extracted with chdman extractcd into a cue
// sheet and its raw image in a private temporary folder, which goes again at the end.

#include <cstdint>
#include <string>

// Whether the first bytes are a CHD header's tag.
bool is_chd(const uint8_t* head, uint64_t head_size);

// A CHD image extracted.
struct Chd_Extract {
    std::string folder;  // the private temporary folder
    std::string cue;     // the cue sheet chdman wrote there
};

// Extracts the CHD image at path; on failure gives false with err saying why (chdman missing
// included) and leaves nothing behind.
bool extract_chd(const std::string& path, Chd_Extract& extract, std::string* err);

// Removes the extracted files and their folder.
void remove_extract(Chd_Extract& extract);
