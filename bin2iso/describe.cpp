#include "describe.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "clone_cd.h"
#include "cue_sheet.h"
#include "fileio/io.h"
#include "fileio/paths.h"
#include "lone_image.h"
#include "names.h"
#include "sector.h"
#include "disc/descriptors.h"
#include "report.h"

namespace {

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
                plan.describer = "the " + std::string(k.what) + " " + path;
                plan.by_line = true;
                plan.said.push_back("Using the " + std::string(k.what) + " " + path + " found beside " + input);
                return true;
            }
    }
    return false;
}

// Sectors after the first one with a data header searched for the data track's start: its
// pregap, stored as data sectors.
constexpr uint32_t PREGAP_SEARCH = 300;

// The byte of the first sector at or after first (within PREGAP_SEARCH sectors) whose sector
// 16 holds a primary volume descriptor: where the data track of an image that begins with
// audio begins; first when there is none.
uint64_t data_track_start(int fd, uint64_t first)
{
    std::vector<uint8_t> window((PREGAP_SEARCH + DESCRIPTOR_SECTOR + 1) * 2352ull);
    const int64_t got = read_upto_at(fd, first, window.data(), window.size());
    for (uint64_t p = 0; got > 0 && (p + DESCRIPTOR_SECTOR + 1) * 2352 <= uint64_t(got); ++p) {
        const uint8_t* sector = window.data() + (p + DESCRIPTOR_SECTOR) * 2352;
        if (has_data_header(sector) && is_primary_descriptor(sector + (sector[15] == 1 ? MODE1_DATA : MODE2_DATA)))
            return first + p * 2352;
    }
    return first;
}

// Takes a raw image whose first sectors are audio from its data track on (found by its data
// headers and volume descriptor), as a line before the conversion tells; false when it has none.
bool after_audio(const std::string& input, const Input_Head& head, Lone_Image& lone, Plan& plan)
{
    if (head.length % 2352 != 0)
        return false;
    const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const int64_t first = first_data_sector(fd, head.length);
    const uint64_t start = first < 0 ? 0 : data_track_start(fd, static_cast<uint64_t>(first));
    std::vector<uint8_t> bytes(PROBE_BYTES, 0);
    const int64_t got = first < 0 ? -1 : read_upto_at(fd, start, bytes.data(), PROBE_BYTES);
    close(fd);
    if (got <= 0 || !probe_lone_image(input, bytes.data(), static_cast<uint64_t>(got), head.length, lone) ||
        lone.track.sector_size != 2352)
        return false;
    const uint64_t skipped = start / 2352;
    lone.track.first = lone.track.start = start;
    plan.said.push_back("Warning: the first " + plural(skipped, "sector", "sectors") + " (" + duration(skipped) + ") of " +
                        input + ", before its data track, are not kept (audio tracks?): an ISO image holds the data "
                                "track only");
    return true;
}

// Takes input as a lone image: its one track, as its first bytes show it (or, for a raw image
// that begins with audio, its first data sectors).
bool describe_lone_image(const std::string& input, const Input_Head& head, Plan& plan, std::string* err)
{
    Lone_Image lone;
    if (!probe_lone_image(input, head.bytes.data(), head.size, head.length, lone) && !after_audio(input, head, lone, plan)) {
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

}  // namespace

bool read_head(const std::string& input, Input_Head& head, std::string* err)
{
    const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0;
    if (!ok)
        *err = "cannot open " + input + ": " + io_reason(last_error());
    else if (S_ISDIR(st.st_mode)) {
        *err = input + " is a folder, not a CD image";
        ok = false;
    } else {
        head.length = static_cast<uint64_t>(st.st_size);
        head.bytes.assign(PROBE_BYTES, 0);
        const int64_t got = read_upto_at(fd, 0, head.bytes.data(), PROBE_BYTES);
        ok = got >= 0;
        if (!ok)
            *err = "could not read " + input + ": " + io_reason(last_error());
        head.size = ok ? static_cast<uint64_t>(got) : 0;
    }
    if (fd >= 0)
        close(fd);
    return ok;
}

bool describe_input(const std::string& input, const Input_Head& head, const char* output, Plan& plan,
                    std::string* err)
{
    const uint8_t* bytes = head.bytes.data();
    if (has_extension(input, ".cue")) {
        if (!read_cue_sheet(input, plan.disc, err))
            return false;
        plan.describer = "the cue sheet " + input;
        plan.by_line = true;
        return true;
    }
    if (has_extension(input, ".ccd") || (head.size >= 9 && std::memcmp(bytes, "[CloneCD]", 9) == 0)) {
        if (!read_clone_cd(input, plan.disc, err))
            return false;
        plan.describer = "the CloneCD description " + input;
        return true;
    }
    if (is_chd(bytes, head.size))
        return prepare_chd(input, bytes, head.size, output, plan.chd, err);
    return use_description_beside(input, plan) || describe_lone_image(input, head, plan, err);
}

bool read_chd(const std::string& input, Plan& plan, std::string* err)
{
    if (!extract_chd(input, plan.chd, err))
        return false;
    if (plan.chd.dvd) {
        // Its 2048-byte sectors as they are, taken as a lone ISO image is.
        struct stat st;
        if (stat(plan.chd.image.c_str(), &st) != 0) {
            *err = "chdman extracted nothing of " + input + ": " + io_reason(last_error());
            return false;
        }
        Track t;
        t.number = 1;
        t.kind = Track_Kind::Mode1;
        t.sector_size = 2048;
        t.file = plan.chd.image;
        t.end = static_cast<uint64_t>(st.st_size);
        plan.disc.tracks = {t};
        plan.disc.files = {plan.chd.image};
        return true;
    }
    if (!read_cue_sheet(plan.chd.cue, plan.disc, err))
        return false;
    plan.describer = "the CHD image " + input;
    return true;
}
