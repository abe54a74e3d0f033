#include "clone_cd.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

#include "description_text.h"
#include "names.h"

namespace {

// Lines of a description looked at before giving up.
constexpr int MAX_LINES = 100000;
// Points of the table of contents: tracks 1-99, and the lead-out of a session.
constexpr long LAST_TRACK_POINT = 0x63;
constexpr long LEAD_OUT_POINT = 0xA2;
// The control bit of a data track (ECMA-130 22.3.2.2).
constexpr long CONTROL_DATA = 0x04;

// One [Entry N] of the table of contents.
struct Entry {
    long session = 1, point = -1, control = 0, plba = -1;
    int line = 0;
};

// One [TRACK N].
struct Track_Section {
    long mode = -1, index0 = -1, index1 = -1;
};

// A number written in decimal or as 0x hex; false when it is none.
bool number(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// s without blanks at either end.
std::string trimmed(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r");
    const size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// What was read from the description.
struct Description {
    std::vector<Entry> entries;
    std::map<long, Track_Section> tracks;
    bool scrambled = false;
};

// Where the parse stands: the section it is in, and whether [CloneCD] was seen.
struct Parse_State {
    std::string section;
    long section_number = -1;  // N of [TRACK N] and the like; -1 for none
    bool opened = false;
};

// "line N: " for a fault.
std::string at_line(int no)
{
    return "line " + std::to_string(no) + ": ";
}

// Takes a "[name N]" line: the section it opens, an [Entry] added to d.
bool read_section(const std::string& line, int no, Parse_State& state, Description& d, std::string* fault)
{
    const size_t close = line.find(']');
    if (close == std::string::npos) {
        *fault = at_line(no) + "a section name is not closed by ]";
        return false;
    }
    std::string name = trimmed(line.substr(1, close - 1));
    const size_t blank = name.find(' ');
    state.section = blank == std::string::npos ? name : name.substr(0, blank);
    state.section_number = -1;
    if (blank != std::string::npos && !number(trimmed(name.substr(blank + 1)), state.section_number)) {
        *fault = at_line(no) + "bad section [" + name + "]";
        return false;
    }
    if (strcasecmp(state.section.c_str(), "CloneCD") == 0)
        state.opened = true;
    if (strcasecmp(state.section.c_str(), "Entry") == 0) {
        d.entries.push_back({});
        d.entries.back().line = no;
    }
    return true;
}

// Takes a "key=value" line into the field of the current section that it sets, if any.
bool read_key(const std::string& line, int no, const Parse_State& state, Description& d, std::string* fault)
{
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
        *fault = at_line(no) + "neither a [section] nor a key=value line";
        return false;
    }
    const std::string key = trimmed(line.substr(0, eq)), text = trimmed(line.substr(eq + 1));
    long value = 0;
    const bool numeric = number(text, value);
    auto want = [&](long& field) {
        if (!numeric) {
            *fault = at_line(no) + key + " needs a number, not \"" + text + "\"";
            return false;
        }
        field = value;
        return true;
    };
    const char* section = state.section.c_str();
    if (strcasecmp(section, "Disc") == 0 && strcasecmp(key.c_str(), "DataTracksScrambled") == 0) {
        long scrambled = 0;
        if (!want(scrambled))
            return false;
        d.scrambled = scrambled != 0;
    } else if (strcasecmp(section, "Entry") == 0) {
        Entry& e = d.entries.back();
        const char* keys[] = {"Session", "Point", "Control", "PLBA"};
        long* fields[] = {&e.session, &e.point, &e.control, &e.plba};
        for (int k = 0; k < 4; ++k)
            if (strcasecmp(key.c_str(), keys[k]) == 0 && !want(*fields[k]))
                return false;
    } else if (strcasecmp(section, "TRACK") == 0 && state.section_number >= 1 && state.section_number <= 99) {
        Track_Section& t = d.tracks[state.section_number];
        if ((strcasecmp(key.c_str(), "MODE") == 0 && !want(t.mode)) ||
            (strcasecmp(key.c_str(), "INDEX 0") == 0 && !want(t.index0)) ||
            (strcasecmp(key.c_str(), "INDEX 1") == 0 && !want(t.index1)))
            return false;
    }
    return true;
}

// Reads the sections and keys that matter; gives false with "line N: ..." in fault.
bool parse(std::istream& in, Description& d, std::string* fault)
{
    std::string line;
    Parse_State state;
    for (int no = 1; std::getline(in, line); ++no) {
        if (no > MAX_LINES) {
            *fault = "it has more than " + std::to_string(MAX_LINES) + " lines";
            return false;
        }
        line = trimmed(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (!(line[0] == '[' ? read_section(line, no, state, d, fault) : read_key(line, no, state, d, fault)))
            return false;
    }
    if (!state.opened) {
        *fault = "it has no [CloneCD] section: not a CloneCD description";
        return false;
    }
    return true;
}

// Reads the description at path; false with err when it cannot be read, is none, or stores
// its data tracks scrambled.
bool read_description(const std::string& path, Description& d, std::string* err)
{
    std::string text;
    if (!read_description_text(path, "a CloneCD description", text, err))
        return false;
    std::istringstream in(text);
    std::string fault;
    if (!parse(in, d, &fault)) {
        *err = fault_in(path, fault);
        return false;
    }
    if (d.scrambled) {
        *err = path + ": its data tracks are stored scrambled, which this converter does not read";
        return false;
    }
    return true;
}

// The table's entries of tracks 1-99, in track order, and each session's lead-out; false with
// err when a track has no PLBA or there is none.
bool track_points(const std::string& path, const Description& d, std::vector<Entry>& points,
                  std::map<long, long>& lead_out, std::string* err)
{
    for (const Entry& e : d.entries) {
        if (e.point == LEAD_OUT_POINT)
            lead_out[e.session] = e.plba;
        if (e.point < 1 || e.point > LAST_TRACK_POINT)
            continue;
        if (e.plba < 0) {
            *err = path + ", line " + std::to_string(e.line) + ": track " + std::to_string(e.point) + " has no PLBA";
            return false;
        }
        points.push_back(e);
    }
    if (points.empty()) {
        *err = path + ": its table of contents lists no track";
        return false;
    }
    std::sort(points.begin(), points.end(), [](const Entry& a, const Entry& b) { return a.point < b.point; });
    return true;
}

// The track of a table entry, stored in image (image_bytes long): its kind by the entry's
// control and its [TRACK]'s mode, its bytes from its indexes, ending at its session's lead-out.
Track track_of(const Entry& e, const Track_Section& s, const std::map<long, long>& lead_out,
               const std::string& image, uint64_t image_bytes)
{
    Track t;
    t.number = static_cast<int>(e.point);
    t.kind = !(e.control & CONTROL_DATA) || s.mode == 0 ? Track_Kind::Audio
             : s.mode == 1                             ? Track_Kind::Mode1
                                                       : Track_Kind::Mode2;
    t.file = image;
    t.lba = s.index1 >= 0 ? s.index1 : e.plba;
    t.first = static_cast<uint64_t>(s.index0 >= 0 && s.index0 <= t.lba ? s.index0 : t.lba) * 2352;
    t.start = static_cast<uint64_t>(t.lba) * 2352;
    const auto lo = lead_out.find(e.session);
    t.end = lo != lead_out.end() && lo->second > t.lba ? static_cast<uint64_t>(lo->second) * 2352 : image_bytes;
    t.line = e.line;
    return t;
}

// Ends each track where the next one of its session begins, and every track within the image.
void end_tracks(const std::vector<Entry>& points, uint64_t image_bytes, Disc& disc)
{
    for (size_t i = 0; i + 1 < disc.tracks.size(); ++i)
        if (points[i].session == points[i + 1].session)
            disc.tracks[i].end = std::min(disc.tracks[i].end, disc.tracks[i + 1].first);
    for (Track& t : disc.tracks) {
        t.end = std::min(t.end, image_bytes);
        t.first = std::min(t.first, t.end);
        t.start = std::min(t.start, t.end);
    }
}

}  // namespace

bool read_clone_cd(const std::string& path, Disc& disc, std::string* err)
{
    Description d;
    if (!read_description(path, d, err))
        return false;
    const std::string image = find_beside(path, ".img");
    struct stat st;
    if (image.empty() || stat(image.c_str(), &st) != 0) {
        *err = path + ": its image file (the same name ending in .img) does not exist";
        return false;
    }
    const uint64_t image_bytes = static_cast<uint64_t>(st.st_size);
    std::vector<Entry> points;
    std::map<long, long> lead_out;  // by session
    if (!track_points(path, d, points, lead_out, err))
        return false;
    for (const Entry& e : points)
        disc.tracks.push_back(track_of(e, d.tracks[e.point], lead_out, image, image_bytes));
    end_tracks(points, image_bytes, disc);
    disc.files = {path, image};
    const std::string sub = find_beside(path, ".sub");
    if (!sub.empty())
        disc.files.push_back(sub);
    return true;
}
