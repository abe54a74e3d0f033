#include "lone_image.h"

#include <cstring>
#include <map>

#include "sector.h"

namespace {

// Where the primary volume descriptor's identifier lies (ECMA-119 8.4) if the image has
// sectors of that size with their user data at that offset.
bool descriptor_at(const uint8_t* head, uint64_t head_size, uint32_t sector_size, uint32_t data_offset)
{
    const uint64_t at = 16ull * sector_size + data_offset;
    return at + 6 <= head_size && head[at] == 1 && std::memcmp(head + at + 1, "CD001", 5) == 0;
}

// The address of sector 0 and the mode that most probed sectors with a data header agree
// on; false when no probed sector has one.
bool raw_consensus(const uint8_t* head, uint64_t head_size, int64_t& base, uint8_t& mode)
{
    std::map<int64_t, int> bases;
    int modes[3] = {0, 0, 0};
    for (uint32_t s = 0; s < PROBE_SECTORS && (s + 1) * 2352ull <= head_size; ++s) {
        const uint8_t* sector = head + s * 2352ull;
        if (!has_data_header(sector) || header_address(sector) < 0)
            continue;
        ++bases[header_address(sector) - static_cast<int64_t>(s)];
        ++modes[sector[15]];
    }
    if (bases.empty())
        return false;
    int best = 0;
    for (const auto& [b, count] : bases)
        if (count > best) {
            best = count;
            base = b;
        }
    mode = modes[2] > modes[1] ? 2 : 1;
    return true;
}

}  // namespace

bool probe_lone_image(const std::string& file, const uint8_t* head, uint64_t head_size, uint64_t length,
                      Lone_Image& lone)
{
    Track& t = lone.track;
    t.number = 1;
    t.file = file;
    t.end = length;
    int64_t base = 0;
    uint8_t mode = 0;
    if (length >= 2352 && raw_consensus(head, head_size, base, mode)) {
        t.kind = mode == 1 ? Track_Kind::Mode1 : Track_Kind::Mode2;
        t.sector_size = 2352;
        // An image that begins in track 1's pregap (address below 00:02:00) holds its data
        // from the sector of address 00:02:00 on.
        const uint64_t skip = base < static_cast<int64_t>(LEAD_FRAMES) ? LEAD_FRAMES - base : 0;
        lone.pregap = skip;
        t.first = t.start = std::min(skip * 2352, length);
        t.lba = base + static_cast<int64_t>(skip) - LEAD_FRAMES;
        lone.find_end = true;
        return true;
    }
    if (descriptor_at(head, head_size, 2048, 0)) {
        t.kind = Track_Kind::Mode1;
        t.sector_size = 2048;
        return true;
    }
    if (length % MODE2_BODY == 0 && descriptor_at(head, head_size, MODE2_BODY, BODY_DATA)) {
        t.kind = Track_Kind::Mode2;
        t.sector_size = MODE2_BODY;
        return true;
    }
    return false;
}
