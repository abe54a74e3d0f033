#include "ops/whole_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "disc/geometry.h"

namespace {

// Structures named in the error line before "and N more".
constexpr size_t NAMED_CUT = 3;

// The sectors the image holds.
uint64_t image_sectors(const Volume_Map& map)
{
    return map.image_bytes / SECTOR_BYTES;
}

// The sectors the volume needs: its largest volume space, or further where a structure ends
// past it (the second layer of a DVD may lie past the first volume).
uint64_t volume_sectors(const Volume_Map& map)
{
    uint64_t needed = 0;
    for (const Map_Descriptor& d : map.descriptors)
        needed = std::max<uint64_t>(needed, d.volume_space);
    for (const Map_Extent& e : map.extents)
        needed = std::max<uint64_t>(needed, uint64_t(e.lba) + e.sectors);
    return needed;
}

// The head of the error line for an image that holds fewer sectors than its volume needs.
std::string incomplete(const std::string& name, uint64_t held, uint64_t needed)
{
    return "Error: " + name + " is incomplete (a download or copy cut short?): it holds " + std::to_string(held) +
           " of the " + std::to_string(needed) + " sectors its volume needs";
}

// "the file /A.BIN;1 (sectors 1600–1799, cut short)": a structure past the image's end.
std::string cut_text(const Map_Extent& e, uint64_t held)
{
    const uint64_t end = uint64_t(e.lba) + e.sectors;
    return describe(e) + " (sectors " + std::to_string(e.lba) + "–" + std::to_string(end - 1) +
           (e.lba < held ? ", cut short)" : ", lost)");
}

}  // namespace

bool check_whole_image(const Volume_Map& map, const char* name, std::string* err)
{
    const uint64_t held = image_sectors(map);
    std::vector<const Map_Extent*> cut;
    for (const Map_Extent& e : map.extents)
        if (e.sectors > 0 && uint64_t(e.lba) + e.sectors > held)
            cut.push_back(&e);
    if (cut.empty())
        return true;
    std::stable_sort(cut.begin(), cut.end(), [](const Map_Extent* a, const Map_Extent* b) { return a->lba < b->lba; });
    std::string named;
    for (size_t i = 0; i < cut.size() && i < NAMED_CUT; ++i)
        named += (i == 0 ? "" : ", ") + cut_text(*cut[i], held);
    if (cut.size() > NAMED_CUT)
        named += " and " + std::to_string(cut.size() - NAMED_CUT) + " more";
    *err = incomplete(name, held, volume_sectors(map)) + "; past its end: " + named;
    return false;
}

std::string unreadable_image_error(const Image_File& image, const std::string& why)
{
    uint8_t d[SECTOR_BYTES];
    std::string ignored;
    // Only a primary volume descriptor (ECMA-119 8.4: type 1, "CD001") says how long the volume is.
    if (!read_bytes(image, sector_offset(DESCRIPTOR_SECTOR), d, sizeof d, &ignored) || d[0] != 1 ||
        std::memcmp(d + 1, "CD001", 5) != 0)
        return "Error: " + why;
    const uint64_t held = image.length / SECTOR_BYTES;
    const uint32_t space = read_le32(d + VD_VOLUME_SPACE_SIZE);
    if (held >= space)
        return "Error: " + why;
    return incomplete(image.name, held, space) + " (" + why + ")";
}

std::string missing_padding_warning(const Volume_Map& map, const char* name)
{
    const uint64_t held = image_sectors(map);
    const uint64_t needed = volume_sectors(map);
    if (held >= needed)
        return std::string();
    return std::string("Warning: ") + name + " holds " + std::to_string(held) + " of the " + std::to_string(needed) +
           " sectors its volume gives; the " + std::to_string(needed - held) +
           " missing at its end hold no file or structure (free space)";
}
