#include "cue_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Lines of a cue sheet looked at before giving up: far more than 99 tracks can need.
constexpr size_t MAX_LINES = 100000;

const char* const TRACK_MODES[] = {"AUDIO", "MODE1/2048", "MODE1/2352", "MODE2/2048", "MODE2/2336", "MODE2/2352"};
const char* const FILE_TYPES[] = {"BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3", "FLAC"};
const char* const FLAGS[] = {"DCP", "4CH", "PRE", "SCMS"};
// Commands whose arguments are kept by nobody here.
const char* const IGNORED[] = {"CATALOG", "CDTEXTFILE", "ISRC", "TITLE", "PERFORMER", "SONGWRITER", "COMPOSER",
                               "ARRANGER", "MESSAGE", "DISC_ID", "GENRE", "TOC_INFO1", "TOC_INFO2", "UPC_EAN",
                               "SIZE_INFO"};

// s in capitals.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

template <size_t N>
bool one_of(const std::string& word, const char* const (&list)[N])
{
    return std::find_if(std::begin(list), std::end(list), [&](const char* w) { return word == w; }) != std::end(list);
}

template <size_t N>
std::string listed(const char* const (&list)[N])
{
    std::string out;
    for (const char* w : list)
        out += (out.empty() ? "" : ", ") + std::string(w);
    return out;
}

// Splits a line into words; a word opened by a quotation mark runs to the matching one.
bool split(const std::string& line, std::vector<std::string>& words, std::string* fault)
{
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        if (line[i] == '"' || line[i] == '\'') {
            const size_t close = line.find(line[i], i + 1);
            if (close == std::string::npos) {
                *fault = "a quotation mark is not closed";
                return false;
            }
            words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        words.push_back(line.substr(i, j - i));
        i = j;
    }
    return true;
}

// Whether s is a decimal number of at most nine digits.
bool all_digits(const std::string& s)
{
    return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "mm:ss:ff" of frames.
std::string time_text(long frames)
{
    char text[32];
    snprintf(text, sizeof text, "%02ld:%02ld:%02ld", frames / 4500, frames / 75 % 60, frames % 75);
    return text;
}

// The state of the check between lines.
struct Walk {
    Cue_Lines& lines;
    bool have_file = false;
    long last_time = -1;        // the last INDEX time in the current file
    bool track_has_index1 = true;
};

// Checks a FILE line (its words after the command) and notes the file.
bool check_file(Walk& w, const std::vector<std::string>& words, int line_no, std::string* fault)
{
    if (words.size() != 3) {
        *fault = "FILE needs a name (in quotation marks when it has blanks) and a type (BINARY)";
        return false;
    }
    const std::string type = upper(words[2]);
    if (!one_of(type, FILE_TYPES)) {
        *fault = "unknown file type " + words[2] + " (known: " + listed(FILE_TYPES) + ")";
        return false;
    }
    w.lines.files.push_back({words[1], type, line_no});
    w.have_file = true;
    w.last_time = -1;
    return true;
}

// Checks a TRACK line: after a FILE, the track before it given its INDEX 01, numbered next.
bool check_track(Walk& w, const std::vector<std::string>& words, int line_no, std::string* fault)
{
    if (!w.have_file) {
        *fault = "TRACK before any FILE";
        return false;
    }
    if (!w.track_has_index1) {
        *fault = "track " + std::to_string(w.lines.tracks.back().number) + " (line " +
                 std::to_string(w.lines.tracks.back().line) + ") has no INDEX 01";
        return false;
    }
    if (words.size() != 3 || !all_digits(words[1])) {
        *fault = "TRACK needs a number and a mode";
        return false;
    }
    const int number = std::atoi(words[1].c_str());
    const int expected = w.lines.tracks.empty() ? number : w.lines.tracks.back().number + 1;
    if (number < 1 || number > 99 || number != expected) {
        *fault = "track " + words[1] + (number < 1 || number > 99 ? " is not a track number (1-99)"
                                                                    : " does not follow track " +
                                                                          std::to_string(expected - 1));
        return false;
    }
    if (!one_of(upper(words[2]), TRACK_MODES)) {
        *fault = "unknown track mode " + words[2] + " (known: " + listed(TRACK_MODES) + ")";
        return false;
    }
    w.lines.tracks.push_back({number, line_no});
    w.track_has_index1 = false;
    return true;
}

// Checks a FLAGS line: every flag a known one.
bool check_flags(const std::vector<std::string>& words, std::string* fault)
{
    for (size_t i = 1; i < words.size(); ++i)
        if (!one_of(upper(words[i]), FLAGS)) {
            *fault = "unknown flag " + words[i] + " (known: " + listed(FLAGS) + ")";
            return false;
        }
    return true;
}

// Checks an INDEX, PREGAP or POSTGAP line (command in capitals): inside a track, its time
// well formed; an INDEX in order within its file, INDEX 01 noted.
bool check_timed(Walk& w, const std::string& command, const std::vector<std::string>& words, std::string* fault)
{
    const bool index = command == "INDEX";
    if (w.lines.tracks.empty()) {
        *fault = command + " before any TRACK";
        return false;
    }
    if (words.size() - 1 != (index ? 2u : 1u) || (index && !all_digits(words[1]))) {
        *fault = index ? "INDEX needs a number and a time (mm:ss:ff)" : command + " needs a time (mm:ss:ff)";
        return false;
    }
    const std::string& time = words[index ? 2 : 1];
    const long frames = cue_time(time);
    if (frames < 0) {
        *fault = "bad time " + time + " (minutes:seconds:frames, with seconds below 60 and frames below 75)";
        return false;
    }
    if (!index)
        return true;
    const int number = std::atoi(words[1].c_str());
    if (number > 99) {
        *fault = "INDEX " + words[1] + " is not an index number (0-99)";
        return false;
    }
    if (frames < w.last_time) {
        *fault = "INDEX " + words[1] + " at " + time + " lies before the index at " + time_text(w.last_time) +
                 " of the same file";
        return false;
    }
    w.last_time = frames;
    if (number == 1)
        w.track_has_index1 = true;
    return true;
}

// Checks one command; gives false with fault set.
bool check_line(Walk& w, const std::vector<std::string>& words, int line_no, std::string* fault)
{
    const std::string command = upper(words[0]);
    if (command == "REM" || one_of(command, IGNORED))
        return true;
    if (command == "FILE")
        return check_file(w, words, line_no, fault);
    if (command == "TRACK")
        return check_track(w, words, line_no, fault);
    if (command == "FLAGS")
        return check_flags(words, fault);
    if (command == "INDEX" || command == "PREGAP" || command == "POSTGAP")
        return check_timed(w, command, words, fault);
    *fault = "unknown command " + words[0];
    return false;
}

}  // namespace

long cue_time(const std::string& text)
{
    const size_t a = text.find(':');
    const size_t b = a == std::string::npos ? a : text.find(':', a + 1);
    if (b == std::string::npos || text.find(':', b + 1) != std::string::npos)
        return -1;
    const std::string m = text.substr(0, a), s = text.substr(a + 1, b - a - 1), f = text.substr(b + 1);
    if (!all_digits(m) || m.size() > 4 || !all_digits(s) || s.size() > 2 || !all_digits(f) || f.size() > 2)
        return -1;
    const long minutes = std::atol(m.c_str()), seconds = std::atol(s.c_str()), frames = std::atol(f.c_str());
    if (seconds >= 60 || frames >= 75)
        return -1;
    return (minutes * 60 + seconds) * 75 + frames;
}

bool check_cue_lines(const std::string& text, Cue_Lines& lines, std::string* err)
{
    Walk w{lines};
    size_t at = 0;
    int line_no = 0;
    while (at < text.size()) {
        if (static_cast<size_t>(line_no) >= MAX_LINES) {
            *err = "it has more than " + std::to_string(MAX_LINES) + " lines";
            return false;
        }
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words;
        std::string fault;
        if (!split(line, words, &fault) || (!words.empty() && !check_line(w, words, line_no, &fault))) {
            *err = "line " + std::to_string(line_no) + ": " + fault;
            return false;
        }
    }
    if (lines.tracks.empty()) {
        *err = "it has no TRACK";
        return false;
    }
    if (!w.track_has_index1) {
        *err = "line " + std::to_string(lines.tracks.back().line) + ": track " +
               std::to_string(lines.tracks.back().number) + " has no INDEX 01";
        return false;
    }
    return true;
}

std::string keywords_in_capitals(const std::string& text)
{
    std::string out = text;
    // Bounded by the text's length: each line is looked at once.
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos)
            end = out.size();
        const size_t word = out.find_first_not_of(" \t", at);
        if (word < end) {
            size_t word_end = out.find_first_of(" \t\r\n", word);
            word_end = std::min(word_end == std::string::npos ? out.size() : word_end, end);
            const std::string command = upper(out.substr(word, word_end - word));
            size_t from = word_end;
            if (command == "FILE") {
                // The type is the last word, after the name however it is quoted.
                const size_t last = out.find_last_not_of(" \t\r", end - 1);
                const size_t blank = last == std::string::npos || last < word_end ? std::string::npos
                                                                                  : out.find_last_of(" \t\"'", last);
                from = blank == std::string::npos || blank < word_end ? end : blank + 1;
            } else if (command != "TRACK" && command != "FLAGS") {
                from = end;
            }
            auto capital = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
            std::transform(out.begin() + word, out.begin() + word_end, out.begin() + word, capital);
            std::transform(out.begin() + from, out.begin() + end, out.begin() + from, capital);
        }
        at = end + 1;
    }
    return out;
}
