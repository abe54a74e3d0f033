#include "left_out.h"

#include "report.h"

namespace {

// The line that tells what else the disc holds and is not kept; empty when nothing.
std::string left_out_line(const Plan& plan)
{
    if (plan.describer.empty())
        return "";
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

}  // namespace

std::vector<std::string> left_out_warnings(const Plan& plan, const std::string& input, const Tally& tally)
{
    std::vector<std::string> lines;
    const std::string left = left_out_line(plan);
    if (!left.empty())
        lines.push_back(left);
    if (tally.left_out > 0)
        lines.push_back("Warning: the last " + plural(tally.left_out, "sector", "sectors") + " (" +
                        duration(tally.left_out) + ") of " +
                        (plan.describer.empty() ? input : plan.disc.tracks[plan.data].file) +
                        " carry no data header (audio tracks?) and are not kept: an ISO image holds the data track "
                        "only");
    if (tally.missing_bytes > 0)
        lines.push_back("Warning: " + plan.disc.tracks[plan.data].file + " ends " +
                        std::to_string(tally.missing_bytes) +
                        " bytes short of a whole last sector; the missing bytes are taken as zeros");
    return lines;
}
