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

// Takes input as a lone image: its one track, as its first bytes show it.
bool describe_lone_image(const std::string& input, const Input_Head& head, Plan& plan, std::string* err)
{
    Lone_Image lone;
    if (!probe_lone_image(input, head.bytes.data(), head.size, head.length, lone)) {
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
