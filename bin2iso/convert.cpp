#include "convert.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "chd.h"
#include "clone_cd.h"
#include "cue_sheet.h"
#include "data_track.h"
#include "fileio/interrupt.h"
#include "fileio/io.h"
#include "fileio/paths.h"
#include "fileio/progress.h"
#include "fileio/replace.h"
#include "iso/descriptors.h"
#include "lone_image.h"
#include "names.h"
#include "report.h"
#include "track_layout.h"

namespace {

// How the input is read.
struct Plan {
    Disc disc;
    size_t data = 0;               // index of the data track
    bool find_end = false;         // a lone raw image: its data track's end is found
    std::string described_by;      // the cue sheet or description read, empty for a lone image
    std::string describer;         // what that is, for messages: "the cue sheet game.cue"
    bool by_line = false;          // the describer's lines are the user's: they are named
    std::vector<std::string> said;  // lines to print before converting
    Chd_Extract chd;
};

// The output being written: a temporary file renamed into place, or a device written directly.
struct Output {
    Pending_File pending;
    int fd = -1;
    bool direct = false;
};

// The last component of path.
std::string base_name(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "1 track", "2 tracks".
std::string plural(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "2352-byte sectors, mode 2" and the like.
std::string layout_text(const Track& t, bool lone)
{
    if (t.sector_size == 2048 && lone)
        return "2048-byte sectors (ISO 9660)";
    return std::to_string(t.sector_size) + "-byte sectors, mode " + (t.kind == Track_Kind::Mode1 ? "1" : "2");
}

// Uses the cue sheet or CloneCD description beside a lone image when it describes that image.
bool use_description_beside(const std::string& input, Plan& plan)
{
    const struct {
        const char* ext;
        const char* what;
        bool (*read)(const std::string&, Disc&, std::string*);
    } kinds[] = {{".cue", "cue sheet", read_cue_sheet}, {".ccd", "CloneCD description", read_clone_cd}};
    for (const auto& k : kinds) {
        const std::string path = find_beside(input, k.ext);
        if (path.empty())
            continue;
        Disc disc;
        std::string why;
        if (!k.read(path, disc, &why)) {
            plan.said.push_back("Warning: the " + std::string(k.what) + " " + path + " beside " + input +
                                " is not used: " + why);
            continue;
        }
        for (const std::string& f : disc.files)
            if (same_file(f.c_str(), input.c_str())) {
                plan.disc = disc;
                plan.described_by = path;
                plan.describer = "the " + std::string(k.what) + " " + path;
                plan.by_line = true;
                plan.said.push_back("Using the " + std::string(k.what) + " " + path + " found beside " + input);
                return true;
            }
    }
    return false;
}

// Extracts a CHD image and reads chdman's cue sheet; gives false with err.
bool plan_chd(const std::string& input, const uint8_t* head, uint64_t head_size, const char* output, Plan& plan,
              std::string* err)
{
    if (!prepare_chd(input, head, head_size, output, plan.chd, err))
        return false;
    if (plan.chd.beside_output)
        printf("Extracting %s with chdman into a hidden folder beside %s, as %s has %s free of the %s needed\n",
               input.c_str(), output, plan.chd.tmp.c_str(), size_text(plan.chd.tmp_free).c_str(),
               size_text(plan.chd.needed).c_str());
    else
        printf("Extracting %s with chdman\n", input.c_str());
    fflush(stdout);
    if (!extract_chd(input, plan.chd, err) || !read_cue_sheet(plan.chd.cue, plan.disc, err))
        return false;
    plan.described_by = input;
    plan.describer = "the CHD image " + input;
    return true;
}

// Where the description gives the data track a mode its sectors do not have: the sectors
// decide, and a warning says so; gives false with err when they show no layout at all.
bool settle_layout(Plan& plan, std::string* err)
{
    const Track& t = plan.disc.tracks[plan.data];
    const std::string given = plan.describer + " gives track " + std::to_string(t.number) + " as " + mode_name(t) +
                              (plan.by_line && t.line > 0 ? " (line " + std::to_string(t.line) + ")" : "");
    const std::string in = plan.chd.folder.empty() ? " in " + base_name(t.file) : "";
    Layout_Finding finding;
    if (!settle_track_layout(plan.disc, plan.data, finding, err))
        return false;
    if (!finding.known) {
        *err = given + ", but its sectors" + in + " are of no layout that holds an ISO 9660 image: they carry " +
               "no sync pattern every 2352 bytes, and no sector size puts an ISO 9660 primary volume descriptor at "
               "sector 16";
        return false;
    }
    if (!finding.found.empty())
        plan.said.push_back("Warning: " + given + ", which does not match its sectors" + in + ": they are " +
                            finding.found + " (" + layout_text(plan.disc.tracks[plan.data], false) +
                            "), and are converted as such");
    return true;
}

// Reads what the input is and which track is converted; gives false with err.
bool plan_input(const std::string& input, const char* output, const uint8_t* head, uint64_t head_size,
                uint64_t length, Plan& plan, std::string* err)
{
    if (has_extension(input, ".cue")) {
        if (!read_cue_sheet(input, plan.disc, err))
            return false;
        plan.described_by = input;
        plan.describer = "the cue sheet " + input;
        plan.by_line = true;
    } else if (has_extension(input, ".ccd") || (head_size >= 9 && std::memcmp(head, "[CloneCD]", 9) == 0)) {
        if (!read_clone_cd(input, plan.disc, err))
            return false;
        plan.described_by = input;
        plan.describer = "the CloneCD description " + input;
    } else if (is_chd(head, head_size)) {
        if (!plan_chd(input, head, head_size, output, plan, err))
            return false;
    } else if (!use_description_beside(input, plan)) {
        Lone_Image lone;
        if (!probe_lone_image(input, head, head_size, length, lone)) {
            *err = input + " is not a CD image of a known layout (a cue sheet, a CloneCD .ccd, a CHD, 2352-byte "
                           "sectors of mode 1 or 2, 2336-byte sectors of mode 2, or an ISO 9660 image of 2048-byte "
                           "sectors)";
            return false;
        }
        plan.disc.tracks = {lone.track};
        plan.disc.files = {input};
        plan.find_end = lone.find_end;
        return true;
    }
    const auto& tracks = plan.disc.tracks;
    while (plan.data < tracks.size() && tracks[plan.data].kind == Track_Kind::Audio)
        ++plan.data;
    if (plan.data == tracks.size()) {
        *err = input + " has no data track: " + (tracks.size() == 1 ? "its one track is" : "all its tracks are") +
               " audio, and an ISO image holds data only";
        return false;
    }
    if (!settle_layout(plan, err))
        return false;
    const Track& t = tracks[plan.data];
    if (t.start >= t.end) {
        *err = input + ": its data track " + std::to_string(t.number) + " stores no sectors in " + t.file;
        return false;
    }
    return true;
}

// The line that tells what else the disc holds and is not kept.
std::string left_out_line(const Plan& plan, const std::string& input, const Tally& tally)
{
    if (plan.find_end)
        return tally.left_out == 0
                   ? ""
                   : "Warning: the last " + plural(tally.left_out, "sector", "sectors") + " (" + duration(tally.left_out) +
                         ") of " + input +
                         " carry no data header (audio tracks?) and are not kept: an ISO image holds the data track only";
    uint64_t audio = 0, data = 0, sectors = 0;
    for (size_t i = 0; i < plan.disc.tracks.size(); ++i) {
        if (i == plan.data)
            continue;
        const Track& t = plan.disc.tracks[i];
        ++(t.kind == Track_Kind::Audio ? audio : data);
        sectors += t.end > t.first ? stored_sectors(t) : 0;
    }
    if (audio + data == 0)
        return "";
    std::string what;
    if (data > 0)
        what = plural(data, "more data track", "more data tracks");
    if (audio > 0)
        what += (what.empty() ? "" : " and ") + plural(audio, "audio track", "audio tracks");
    return "Warning: " + what + " (" + duration(sectors) + ") " + (audio + data == 1 ? "is" : "are") +
           " not kept: an ISO image holds " + (data > 0 ? "the first data track only" : "the data track only");
}

// Refuses an output that is one of the files the conversion reads.
bool output_is_free(const std::string& input, const Plan& plan, const char* output, std::string* err)
{
    // The output is named only where the user wrote it otherwise than the file it is.
    auto the_output = [&](const std::string& file) {
        return file == output ? std::string("the output") : "the output " + std::string(output);
    };
    if (same_file(input.c_str(), output)) {
        *err = the_output(input) + " is the input image " + input + " itself; name another file for the output";
        return false;
    }
    for (const std::string& f : plan.disc.files)
        if (same_file(f.c_str(), output)) {
            *err = the_output(f) + " is the file " + f + " that " + input + " names; name another file for the output";
            return false;
        }
    return true;
}

// Opens the output: a temporary file beside it that becomes it at the end, or, for a device or
// other file that is not a regular one, the file itself.
bool open_output(const char* output, Output& o, std::string* err)
{
    struct stat st;
    if (stat(output, &st) == 0 && S_ISDIR(st.st_mode)) {
        *err = std::string(output) + " is a folder; name a file for the output";
        return false;
    }
    if (stat(output, &st) == 0 && !S_ISREG(st.st_mode)) {
        o.direct = true;
        o.fd = open(output, O_WRONLY | O_CLOEXEC);
        if (o.fd < 0) {
            *err = std::string("cannot create ") + output + ": " + io_reason(last_error());
            return false;
        }
        return true;
    }
    const int rc = pending_create(output, o.pending);
    if (rc != 0) {
        *err = std::string("cannot create ") + output + ": " + io_reason(rc);
        return false;
    }
    o.fd = o.pending.fd;
    return true;
}

// Makes the output what it names; gives false with err.
bool finish_output(const char* output, Output& o, std::string* err)
{
    const int rc = o.direct ? (close(o.fd) == 0 ? 0 : last_error()) : pending_commit(o.pending);
    o.fd = -1;
    if (rc != 0) {
        *err = std::string("could not write ") + output + ": " + io_reason(rc);
        return false;
    }
    return true;
}

// Gives up the output: the temporary file goes, a device is closed.
void drop_output(Output& o)
{
    if (o.direct && o.fd >= 0)
        close(o.fd);
    else if (!o.direct)
        pending_discard(o.pending);
    o.fd = -1;
}

// Reads the first bytes of the input; gives false with err.
bool open_input(const char* input, int& fd, uint64_t& length, std::unique_ptr<uint8_t[]>& head, uint64_t& head_size,
                std::string* err)
{
    fd = open(input, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        *err = std::string("cannot open ") + input + ": " + io_reason(last_error());
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        *err = std::string(input) + " is a folder, not a CD image";
        return false;
    }
    length = static_cast<uint64_t>(st.st_size);
    head.reset(new uint8_t[PROBE_BYTES]());
    errno = 0;
    const int64_t got = read_upto_at(fd, 0, head.get(), PROBE_BYTES);
    if (got < 0) {
        *err = std::string("could not read ") + input + ": " + io_reason(last_error());
        return false;
    }
    head_size = static_cast<uint64_t>(got);
    return true;
}

// The error of a converted image that is no ISO 9660 image.
std::string no_descriptor(const std::string& input, const char* output, bool direct, const Tally& tally)
{
    std::string why;
    if (tally.sectors <= DESCRIPTOR_SECTOR)
        why = " (it has only " + plural(tally.sectors, "sector", "sectors") + ")";
    else if (tally.sector16 == Sector_State::Unreadable)
        why = " (sector 16 is unreadable: all zeros)";
    else if (tally.sector16 == Sector_State::Unrepaired)
        why = " (sector 16 is damaged beyond repair)";
    else if (tally.sector16 == Sector_State::Misplaced)
        why = " (sector 16 carries the address of another sector)";
    return "the image converted from " + input + " lacks an ISO 9660 primary volume descriptor at sector 16" + why +
           ", so it is not an ISO 9660 image" + (direct ? "" : "; " + std::string(output) + " was not written");
}

// The conversion once the input is planned: gives false with err.
bool run(const std::string& input, const char* output, Plan& plan, std::vector<std::string>& warnings,
         uint64_t& written, std::string* err)
{
    if (!output_is_free(input, plan, output, err))
        return false;
    const Track& track = plan.disc.tracks[plan.data];
    const int in = open(track.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *err = "cannot open " + track.file + ": " + io_reason(last_error());
        return false;
    }
    Output out;
    if (!open_output(output, out, err)) {
        close(in);
        return false;
    }
    for (const std::string& line : plan.said)
        printf("%s\n", line.c_str());
    const bool lone = plan.described_by.empty();
    const std::string where = lone ? layout_text(track, true)
                                   : "track " + std::to_string(track.number) + " of " +
                                         std::to_string(plan.disc.tracks.size()) + ": " + layout_text(track, false) +
                                         (plan.chd.folder.empty() ? ", in " + base_name(track.file) : "");
    printf("Converting %s (%s) to %s\n", input.c_str(), where.c_str(), output);
    fflush(stdout);
    Tally tally;
    progress_start(track.end - track.start);
    bool ok = copy_data_track(in, track, plan.find_end, out.fd, track.file.c_str(), output, tally, err);
    progress_end();
    close(in);
    if (ok && tally.sectors == 0) {
        *err = input + ": its data track holds no whole sector";
        ok = false;
    } else if (ok && !tally.descriptor) {
        *err = no_descriptor(input, output, out.direct, tally);
        ok = false;
    }
    if (ok) {
        const std::string left = left_out_line(plan, input, tally);
        if (!left.empty())
            warnings.push_back(left);
        if (tally.missing_bytes > 0)
            warnings.push_back("Warning: " + track.file + " ends " + std::to_string(tally.missing_bytes) +
                               " bytes short of a whole last sector; the missing bytes are taken as zeros");
        const std::vector<std::string> damage = out.direct ? std::vector<std::string>{}
                                                           : damage_warnings(tally, out.fd, output);
        warnings.insert(warnings.end(), damage.begin(), damage.end());
        ok = !interrupted() && finish_output(output, out, err);
    }
    if (!ok) {
        drop_output(out);
        return false;
    }
    written = tally.sectors;
    return true;
}

}  // namespace

int convert_image(const char* input, const char* output)
{
    watch_interruptions();
    int fd = -1;
    uint64_t length = 0, head_size = 0, written = 0;
    std::unique_ptr<uint8_t[]> head;
    std::string err;
    Plan plan;
    std::vector<std::string> warnings;
    bool ok = open_input(input, fd, length, head, head_size, &err) &&
              plan_input(input, output, head.get(), head_size, length, plan, &err);
    if (fd >= 0)
        close(fd);
    ok = ok && !interrupted() && run(input, output, plan, warnings, written, &err);
    remove_extract(plan.chd);
    if (!ok && interrupted()) {
        printf("Interrupted: %s was not written\n", output);
        end_by_interruption();
    }
    if (!ok) {
        printf("Error: %s\n", err.c_str());
        return 1;
    }
    for (const std::string& line : warnings)
        printf("%s\n", line.c_str());
    printf("Done: %llu sectors of 2048 bytes\n", static_cast<unsigned long long>(written));
    return 0;
}
