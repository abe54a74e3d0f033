#include "image_check.h"

#include "disc/descriptors.h"
#include "report.h"

bool check_converted(const std::string& input, const char* output, bool direct, const Tally& tally,
                     std::string* err)
{
    if (tally.sectors == 0) {
        *err = input + ": its data track holds no whole sector";
        return false;
    }
    if (tally.descriptor)
        return true;
    std::string why;
    if (tally.sectors <= DESCRIPTOR_SECTOR)
        why = " (it has only " + plural(tally.sectors, "sector", "sectors") + ")";
    else if (tally.sector16 == Sector_State::Unreadable)
        why = " (sector 16 is unreadable: all zeros)";
    else if (tally.sector16 == Sector_State::Unrepaired)
        why = " (sector 16 is damaged beyond repair)";
    else if (tally.sector16 == Sector_State::Misplaced)
        why = " (sector 16 carries the address of another sector)";
    *err = "the image converted from " + input + " lacks an ISO 9660 primary volume descriptor at sector 16" + why +
           ", so it is not an ISO 9660 image" + (direct ? "" : "; " + std::string(output) + " was not written");
    return false;
}
