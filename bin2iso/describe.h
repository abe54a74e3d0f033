#pragma once
// The first step of a conversion: what the input is, read from its first bytes and its name
// (a cue sheet, a CloneCD description, a CHD, a lone image or a description beside it).

#include <cstdint>
#include <string>
#include <vector>

#include "plan.h"

// The first bytes of the input and its length.
struct Input_Head {
    std::vector<uint8_t> bytes;  // PROBE_BYTES, zeros past what the file holds
    uint64_t size = 0;           // bytes read
    uint64_t length = 0;         // the file's length
};

// Reads the first bytes of input; gives false with err when it cannot be read or is a folder.
bool read_head(const std::string& input, Input_Head& head, std::string* err);

// Reads what describes input into plan: its description's tracks, or the one track of a lone
// image. A CHD is only prepared (plan.chd): read_chd extracts and reads it. Gives false with err.
bool describe_input(const std::string& input, const Input_Head& head, const char* output, Plan& plan,
                    std::string* err);

// Extracts the prepared CHD input with chdman and reads the cue sheet it writes; gives false
// with err.
bool read_chd(const std::string& input, Plan& plan, std::string* err);
