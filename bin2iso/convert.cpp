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
#include "volume_check.h"

namespace {

// Prints the lines of the conversion's one list of warnings and notices not told yet, in their
// order; told counts those printed.
void tell(const std::vector<std::string>& lines, size_t& told)
{
    for (; told < lines.size(); ++told)
        printf("%s\n", lines[told].c_str());
    fflush(stdout);
}

// Describes the input and chooses the track it is converted from; a CHD is extracted first,
// as a line tells. Gives false with err.
bool plan_conversion(const std::string& input, const char* output, Plan& plan, std::string* err)
{
    Input_Head head;
    if (!read_head(input, head, err) || !describe_input(input, head, output, plan, err))
        return false;
    if (!plan.chd.folder.empty()) {
        plan.said.push_back(extraction_line(input, output, plan.chd));
        tell(plan.said, plan.told);
        if (!read_chd(input, plan, err))
            return false;
    }
    return choose_data_track(input, plan, err);
}

// Copies the data track (its file open at in) into the output, each sector checked and
// mended, with a progress line after the line that tells what is converted; gives false with
// err.
bool copy_track(int in, const std::string& input, const char* output, Plan& plan, const Output& out,
                Tally& tally, std::string* err)
{
    const Track& track = plan.disc.tracks[plan.data];
    tell(plan.said, plan.told);
    printf("Converting %s (%s) to %s\n", input.c_str(), track_description(plan).c_str(), output);
    fflush(stdout);
    progress_start(track.end - track.start);
    const bool copied = copy_data_track(in, track, plan.find_end, out.fd, output, tally, err, !out.unsynced);
    progress_end();
    return copied;
}

// Whether the new image holds every structure of its volume (a device written directly cannot
// be read back); gives false with err, saying that output was not written.
bool volume_held(const std::string& input, const char* output, const Plan& plan, const Output& out,
                 const Tally& tally, std::vector<std::string>& warnings, std::string* err)
{
    if (check_volume_held(out.fd, output, tally.sectors, plan.disc.tracks[plan.data].lba, input, warnings, err))
        return true;
    *err += "; " + std::string(output) + " was not written";
    return false;
}

// Writes the new image: copied and mended, checked, its warnings added to the plan's lines,
// committed under the output's name (without a sync, and only as a new file, unless sync); on
// failure nothing is left under it. Gives false with err.
bool write_image(const std::string& input, const char* output, Plan& plan, uint64_t& written, bool sync,
                 std::string* err)
{
    int in = -1;
    Output out;
    out.unsynced = !sync;
    Output_Name name;
    struct stat taken;
    if (!sync && lstat(output, &taken) == 0) {
        *err = std::string(output) + " exists already; with --no-sync bin2iso writes only a new file";
        return false;
    }
    if (!open_track(plan.disc.tracks[plan.data], &in, err))
        return false;
    if (!output_is_free(input, plan.disc.files, in, output, &name, err) || !open_output(output, name, in, out, err)) {
        close(in);
        return false;
    }
    Tally tally;
    const bool copied = copy_track(in, input, output, plan, out, tally, err);
    close(in);
    std::vector<std::string> warnings;
    bool ok = copied && check_converted(input, output, out.direct, tally, err) &&
              (out.direct || volume_held(input, output, plan, out, tally, warnings, err));
    if (ok) {
        const std::vector<std::string> left = left_out_warnings(plan, input, tally);
        plan.said.insert(plan.said.end(), left.begin(), left.end());
        plan.said.insert(plan.said.end(), warnings.begin(), warnings.end());
        if (!out.direct) {
            const std::vector<std::string> damage = damage_warnings(tally, out.fd, output, plan.disc.tracks[plan.data].lba);
            plan.said.insert(plan.said.end(), damage.begin(), damage.end());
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
    uint64_t written = 0;
    std::string err;
    const bool ok = plan_conversion(input, output, plan, &err) && !interrupted() &&
                    write_image(input, output, plan, written, sync, &err);
    remove_extract(plan.chd);
    if (!ok && interrupted()) {
        printf("Interrupted: %s was not written\n", output);
        end_by_interruption();
    }
    if (!ok) {
        printf("Error: %s\n", err.c_str());
        return 1;
    }
    tell(plan.said, plan.told);
    printf("Done: %llu sectors of 2048 bytes\n", static_cast<unsigned long long>(written));
    return 0;
}
