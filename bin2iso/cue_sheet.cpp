#include "cue_sheet.h"

#include <fcntl.h>
#include <libcue.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "cue_check.h"
#include "description_text.h"
#include "fileio/paths.h"
#include "names.h"

namespace {

// Parses text with libcue, which writes what it cannot parse to standard error: that goes
// nowhere, as the line check has told it already.
Cd* parse_quietly(const std::string& text)
{
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0)
        dup2(null, STDERR_FILENO);
    Cd* cd = cue_parse_string(text.c_str());
    if (saved >= 0 && null >= 0)
        dup2(saved, STDERR_FILENO);
    if (saved >= 0)
        close(saved);
    if (null >= 0)
        close(null);
    return cd;
}

// What a track of libcue's mode holds.
Track_Kind kind_of(enum TrackMode mode)
{
    switch (mode) {
    case MODE_MODE1:
    case MODE_MODE1_RAW: return Track_Kind::Mode1;
    case MODE_AUDIO: return Track_Kind::Audio;
    default: return Track_Kind::Mode2;
    }
}

// Bytes per sector of a track of libcue's mode.
uint32_t size_of(enum TrackMode mode)
{
    switch (mode) {
    case MODE_MODE1:
    case MODE_MODE2_FORM1: return 2048;
    case MODE_MODE2: return 2336;
    default: return 2352;
    }
}

// A file named by the cue sheet: where it was found, and its size.
struct Named {
    std::string path;
    uint64_t bytes;
};

// Finds every FILE; gives false naming the first one missing.
bool find_files(const std::string& cue, const Cue_Lines& lines, std::map<std::string, Named>& found,
                std::string* err)
{
    const std::string folder = folder_of(cue);
    for (const Cue_File_Line& f : lines.files) {
        if (found.count(f.name))
            continue;
        const std::string path = find_named_file(folder, f.name);
        struct stat st;
        if (path.empty() || stat(path.c_str(), &st) != 0) {
            *err = cue + ", line " + std::to_string(f.line) + ": the file \"" + f.name + "\" does not exist";
            return false;
        }
        found[f.name] = {path, static_cast<uint64_t>(st.st_size)};
    }
    return true;
}

// What libcue gives of each track besides its track record, in frames: INDEX 01 from the start
// of its file, and the gaps before and after it that are not stored.
struct Track_Times {
    std::vector<long> index1, pregap, postgap;
};

// Takes the tracks that libcue read of text into disc, in the files found; false with err
// when libcue could not read it as the line check did.
bool read_tracks(const std::string& path, const std::string& text, const Cue_Lines& lines,
                 const std::map<std::string, Named>& files, Disc& disc, Track_Times& times, std::string* err)
{
    Cd* cd = parse_quietly(text);
    const int count = cd != nullptr ? cd_get_ntrack(cd) : 0;
    bool read = cd != nullptr && count == static_cast<int>(lines.tracks.size());
    for (int i = 0; read && i < count; ++i) {
        const ::Track* ct = cd_get_track(cd, i + 1);
        const char* name = track_get_filename(ct);
        const auto f = files.find(name != nullptr ? name : "");
        read = f != files.end();
        if (!read)
            break;
        const long index0 = track_get_index(ct, 0), index1 = track_get_index(ct, 1);
        Track t;
        t.number = lines.tracks[i].number;
        t.kind = kind_of(track_get_mode(ct));
        t.sector_size = size_of(track_get_mode(ct));
        t.file = f->second.path;
        t.line = lines.tracks[i].line;
        t.first_frame = index0 >= 0 && index0 <= index1 ? index0 : index1;
        t.start_frame = index1;
        disc.tracks.push_back(t);
        times.index1.push_back(index1);
        // libcue keeps PREGAP and a stored pregap (INDEX 00 to 01) in one field.
        times.pregap.push_back(index0 < 0 ? std::max(0L, track_get_zero_pre(ct)) : 0);
        times.postgap.push_back(std::max(0L, track_get_zero_post(ct)));
    }
    if (cd != nullptr)
        cd_delete(cd);
    if (!read)
        *err = path + ": libcue could not read this cue sheet";
    return read;
}

// Sets the bytes of every track from its frames; tracks that share a file follow each other,
// and each run of them is laid out in its file.
bool lay_out_files(const std::string& path, const std::map<std::string, Named>& files, Disc& disc,
                   std::string* err)
{
    for (size_t from = 0, to = 0; from < disc.tracks.size(); from = to) {
        tracks_of_file(disc, from, from, to);
        uint64_t bytes = 0;
        for (const auto& f : files)
            if (f.second.path == disc.tracks[from].file)
                bytes = f.second.bytes;
        std::string fault;
        if (!lay_out_file(disc.tracks, from, to, bytes, &fault)) {
            *err = fault_in(path, fault);
            return false;
        }
    }
    return true;
}

// Sets the disc address of every track: track 1's INDEX 01 is LBA 0; the files follow each
// other, and a PREGAP or POSTGAP (not stored) moves what follows.
void set_addresses(const Track_Times& times, Disc& disc)
{
    int64_t base = -times.index1[0];
    int64_t gaps = 0;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        Track& t = disc.tracks[i];
        if (i > 0) {
            const Track& p = disc.tracks[i - 1];
            if (p.file != t.file)
                base += static_cast<int64_t>(times.index1[i - 1] + (p.end - p.start) / p.sector_size);
            gaps += times.pregap[i] + times.postgap[i - 1];
        }
        t.lba = base + times.index1[i] + gaps;
    }
}

// Refuses a data track in a file of another type than BINARY (a WAVE, an MP3, ...).
bool check_file_types(const std::string& path, const Cue_Lines& lines, std::map<std::string, Named>& files,
                      const Disc& disc, std::string* err)
{
    for (const Cue_File_Line& f : lines.files)
        for (const Track& t : disc.tracks)
            if (t.file == files[f.name].path && t.kind != Track_Kind::Audio && f.type != "BINARY") {
                *err = path + ", line " + std::to_string(f.line) + ": data track " + std::to_string(t.number) +
                       " is in a file of type " + f.type + "; it must be BINARY";
                return false;
            }
    return true;
}

}  // namespace

bool read_cue_sheet(const std::string& path, Disc& disc, std::string* err)
{
    std::string text;
    if (!read_description_text(path, "a cue sheet", text, err))
        return false;
    Cue_Lines lines;
    std::string fault;
    if (!check_cue_lines(text, lines, &fault)) {
        *err = fault_in(path, fault);
        return false;
    }
    std::map<std::string, Named> files;
    Track_Times times;
    if (!find_files(path, lines, files, err) ||
        !read_tracks(path, keywords_in_capitals(text), lines, files, disc, times, err))
        return false;
    disc.files.push_back(path);
    for (const auto& f : files)
        disc.files.push_back(f.second.path);
    if (!lay_out_files(path, files, disc, err))
        return false;
    set_addresses(times, disc);
    return check_file_types(path, lines, files, disc, err);
}
