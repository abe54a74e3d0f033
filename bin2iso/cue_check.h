#pragma once
// A line-by-line check of a cue sheet, for what libcue does not tell: which line is wrong
// and why (libcue mends a line it cannot parse by skipping it, and reports only to standard
// error), times out of range, and the type of each FILE.

#include <string>
#include <vector>

// A FILE line.
struct Cue_File_Line {
    std::string name;  // as written
    std::string type;  // BINARY, WAVE, ... in capitals
    int line;
};

// A TRACK line.
struct Cue_Track_Line {
    int number;
    int line;
};

// What the check saw.
struct Cue_Lines {
    std::vector<Cue_File_Line> files;
    std::vector<Cue_Track_Line> tracks;
};

// Checks every line of the cue sheet text; on the first fault gives false with err saying
// "line N: what is wrong".
bool check_cue_lines(const std::string& text, Cue_Lines& lines, std::string* err);

// Frames of an "mm:ss:ff" time; -1 when it is not one (seconds below 60, frames below 75).
long cue_time(const std::string& text);

// The cue sheet text with its keywords in capitals, as libcue reads them (rippers also write
// "file", "track 01 mode2/2352", "binary"): the command of every line, a FILE's type, a TRACK's
// number and mode, FLAGS; names and everything else as written, and the lines where they were.
std::string keywords_in_capitals(const std::string& text);
