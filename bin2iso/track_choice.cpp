#include "track_choice.h"

#include "names.h"
#include "report.h"
#include "ecc.h"
#include "track_layout.h"

namespace {

// "2352-byte sectors, mode 2" and the like.
std::string layout_text(const Track& t, bool lone)
{
    if (t.sector_size == 2048 && lone)
        return "2048-byte sectors (ISO 9660)";
    return std::to_string(t.sector_size) + "-byte sectors, mode " + (t.kind == Track_Kind::Mode1 ? "1" : "2");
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
    const Track& settled = plan.disc.tracks[plan.data];
    const std::string track = "Track " + std::to_string(settled.number) + (in.empty() ? "" : in);
    if (finding.described_lba >= 0)
        plan.said.push_back(track + " lies in a later session (as on CD-Extra discs): its sectors carry the addresses "
                                    "of disc sector " + std::to_string(settled.lba) + " on, not of sector " +
                            std::to_string(finding.described_lba) + " as " + plan.describer +
                            " gives, and are checked against them");
    if (finding.pregap_skipped > 0)
        plan.said.push_back(track + " stores its pregap: its first " +
                            plural(finding.pregap_skipped, "sector carries an address", "sectors carry addresses") +
                            " before 00:02:00, and the data track begins after " +
                            (finding.pregap_skipped == 1 ? "it" : "them"));
    if (!finding.found.empty())
        plan.said.push_back("Warning: " + given + ", which does not match its sectors" + in + ": they are " +
                            finding.found + " (" + layout_text(plan.disc.tracks[plan.data], false) +
                            "), and are converted as such");
    return true;
}

}  // namespace

bool choose_data_track(const std::string& input, Plan& plan, std::string* err)
{
    if (plan.describer.empty())
        return true;
    const auto& tracks = plan.disc.tracks;
    while (plan.data < tracks.size() && tracks[plan.data].kind == Track_Kind::Audio)
        ++plan.data;
    if (plan.data == tracks.size()) {
        *err = input + " has no data track: " + (tracks.size() == 1 ? "its one track is" : "all its tracks are") +
               " audio, and an ISO image holds data only";
        return false;
    }
    // Before its layout is settled: no layout is found in sectors that are not there.
    const Track& t = tracks[plan.data];
    if (t.start >= t.end) {
        *err = input + ": its data track " + std::to_string(t.number) + " stores no sectors in " + t.file;
        return false;
    }
    if (!settle_layout(plan, err))
        return false;
    // The last track of its file ends, as a lone image does, where its sectors stop carrying
    // their own addresses: a sheet may list fewer tracks than the file holds.
    size_t from = 0, to = 0;
    tracks_of_file(plan.disc, plan.data, from, to);
    plan.find_end = to == plan.data + 1 && tracks[plan.data].sector_size == RAW_SECTOR;
    return true;
}

std::string track_description(const Plan& plan)
{
    const Track& track = plan.disc.tracks[plan.data];
    if (plan.describer.empty())
        return layout_text(track, true);
    return "track " + std::to_string(track.number) + " of " + std::to_string(plan.disc.tracks.size()) + ": " +
           layout_text(track, false) + (plan.chd.folder.empty() ? ", in " + base_name(track.file) : "");
}
