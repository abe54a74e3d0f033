// The conversion's flow: each step in turn, each returning; the one place that prints what
// the conversion does and its outcome, and chooses the exit status.

#include "convert.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "data_track.h"
#include "describe.h"
#include "fileio/interrupt.h"
#include "fileio/progress.h"
#include "image_check.h"
#include "left_out.h"
#include "output_file.h"
#include "report.h"
#include "track_choice.h"

namespace {

// Describes the input and chooses the track it is converted from; a CHD is extracted first,
// as a line tells. Gives false with err.
bool plan_conversion(const std::string& input, const char* output, Plan& plan, std::string* err)
{
    Input_Head head;
    if (!read_head(input, head, err) || !describe_input(input, head, output, plan, err))
        return false;
    if (!plan.chd.folder.empty()) {
        printf("%s\n", extraction_line(input, output, plan.chd).c_str());
        fflush(stdout);
        if (!read_chd(input, plan, err))
            return false;
    }
    return choose_data_track(input, plan, err);
}

// Copies the data track (its file open at in) into the output, each sector checked and
// mended, with a progress line after the line that tells what is converted; gives false with
// err.
bool copy_track(int in, const std::string& input, const char* output, const Plan& plan, const Output& out,
                Tally& tally, std::string* err)
{
    const Track& track = plan.disc.tracks[plan.data];
    for (const std::string& line : plan.said)
        printf("%s\n", line.c_str());
    printf("Converting %s (%s) to %s\n", input.c_str(), track_description(plan).c_str(), output);
    fflush(stdout);
    progress_start(track.end - track.start);
    const bool copied = copy_data_track(in, track, plan.find_end, out.fd, output, tally, err, !out.unsynced);
    progress_end();
    return copied;
}

// Writes the new image: copied and mended, checked, its warnings gathered, committed under
// the output's name; on failure nothing is left under it. Gives false with err.
bool write_image(const std::string& input, const char* output, const Plan& plan, std::vector<std::string>& warnings,
                 uint64_t& written, bool sync, std::string* err)
{
    int in = -1;
    Output out;
    out.unsynced = !sync;
    struct stat taken;
    if (!sync && lstat(output, &taken) == 0) {
        *err = std::string(output) + " exists already; with --no-sync bin2iso writes only a new file";
        return false;
    }
    if (!output_is_free(input, plan.disc.files, output, err) || !open_track(plan.disc.tracks[plan.data], &in, err))
        return false;
    if (!open_output(output, out, err)) {
        close(in);
        return false;
    }
    Tally tally;
    const bool copied = copy_track(in, input, output, plan, out, tally, err);
    close(in);
    bool ok = copied && check_converted(input, output, out.direct, tally, err);
    if (ok) {
        warnings = left_out_warnings(plan, input, tally);
        if (!out.direct) {
            const std::vector<std::string> damage = damage_warnings(tally, out.fd, output, plan.disc.tracks[plan.data].lba);
            warnings.insert(warnings.end(), damage.begin(), damage.end());
        }
        ok = !interrupted() && commit_output(output, out, err);
    }
    if (!ok) {
        drop_output(out);
        return false;
    }
    written = tally.sectors;
    return true;
}

}  // namespace

int convert_image(const char* input, const char* output, bool sync)
{
    watch_interruptions();
    Plan plan;
    std::vector<std::string> warnings;
    uint64_t written = 0;
    std::string err;
    const bool ok = plan_conversion(input, output, plan, &err) && !interrupted() &&
                    write_image(input, output, plan, warnings, written, sync, &err);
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
