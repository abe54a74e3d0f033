#include "cue_sheet.h"

#include <fcntl.h>
#include <libcue.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "cue_check.h"
#include "fileio/io.h"
#include "fileio/paths.h"
#include "names.h"

namespace {

// The largest cue sheet read: far more than 99 tracks with every command need.
constexpr int64_t MAX_CUE_BYTES = 1 << 20;

// Reads the whole text of a small file; gives false with a reason.
bool read_text(const std::string& path, std::string& text, std::string* err)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = "cannot open " + path + ": " + io_reason(last_error());
        return false;
    }
    const int64_t size = file_size(fd);
    if (size > MAX_CUE_BYTES) {
        close(fd);
        *err = path + " is too large for a cue sheet (" + std::to_string(size) + " bytes)";
        return false;
    }
    text.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    const int rc = size < 0 ? last_error() : read_full_at(fd, 0, text.data(), text.size());
    close(fd);
    if (rc != 0) {
        *err = "could not read " + path + ": " + io_reason(rc);
        return false;
    }
    if (text.find('\0') != std::string::npos) {
        *err = path + " is not a cue sheet: it holds binary data";
        return false;
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);  // a UTF-8 byte order mark
    return true;
}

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

// A file named by the cue sheet.
struct Named {
    std::string path;
    std::string type;
    int line;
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
        found[f.name] = {path, f.type, f.line, static_cast<uint64_t>(st.st_size)};
    }
    return true;
}

}  // namespace

bool read_cue_sheet(const std::string& path, Disc& disc, std::string* err)
{
    std::string text;
    if (!read_text(path, text, err))
        return false;
    Cue_Lines lines;
    std::string fault;
    if (!check_cue_lines(text, lines, &fault)) {
        *err = fault_in(path, fault);
        return false;
    }
    std::map<std::string, Named> files;
    if (!find_files(path, lines, files, err))
        return false;
    Cd* cd = parse_quietly(text);
    const int count = cd != nullptr ? cd_get_ntrack(cd) : 0;
    if (cd == nullptr || count != static_cast<int>(lines.tracks.size())) {
        if (cd != nullptr)
            cd_delete(cd);
        *err = path + ": libcue could not read this cue sheet";
        return false;
    }
    std::vector<long> index0, index1, pregap, postgap;
    for (int i = 0; i < count; ++i) {
        const ::Track* ct = cd_get_track(cd, i + 1);
        const char* name = track_get_filename(ct);
        const auto f = files.find(name != nullptr ? name : "");
        if (f == files.end()) {
            cd_delete(cd);
            *err = path + ": libcue could not read this cue sheet";
            return false;
        }
        Track t;
        t.number = lines.tracks[i].number;
        t.kind = kind_of(track_get_mode(ct));
        t.sector_size = size_of(track_get_mode(ct));
        t.file = f->second.path;
        t.line = lines.tracks[i].line;
        index0.push_back(track_get_index(ct, 0));
        index1.push_back(track_get_index(ct, 1));
        t.first_frame = index0.back() >= 0 && index0.back() <= index1.back() ? index0.back() : index1.back();
        t.start_frame = index1.back();
        disc.tracks.push_back(t);
        // libcue keeps PREGAP and a stored pregap (INDEX 00 to 01) in one field.
        pregap.push_back(index0.back() < 0 ? std::max(0L, track_get_zero_pre(ct)) : 0);
        postgap.push_back(std::max(0L, track_get_zero_post(ct)));
    }
    cd_delete(cd);
    for (const auto& f : files)
        disc.files.push_back(f.second.path);
    // Tracks that share a file follow each other: lay out each run of them.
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
    // Disc addresses: track 1's INDEX 01 is LBA 0; the files follow each other, and a PREGAP
    // or POSTGAP (not stored) moves what follows.
    int64_t base = -index1[0];
    int64_t gaps = 0;
    for (size_t i = 0; i < disc.tracks.size(); ++i) {
        Track& t = disc.tracks[i];
        if (i > 0) {
            const Track& p = disc.tracks[i - 1];
            if (p.file != t.file)
                base += static_cast<int64_t>(index1[i - 1] + (p.end - p.start) / p.sector_size);
            gaps += pregap[i] + postgap[i - 1];
        }
        t.lba = base + index1[i] + gaps;
    }
    for (const Cue_File_Line& f : lines.files)
        for (Track& t : disc.tracks)
            if (t.file == files[f.name].path && t.kind != Track_Kind::Audio && f.type != "BINARY") {
                *err = path + ", line " + std::to_string(f.line) + ": data track " + std::to_string(t.number) +
                       " is in a file of type " + f.type + "; it must be BINARY";
                return false;
            }
    return true;
}
