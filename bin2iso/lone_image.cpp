#include "lone_image.h"

#include <cstring>
#include <map>
#include <vector>

#include "disc/descriptors.h"
#include "fileio/io.h"
#include "sector.h"

namespace {

// Whether sector 16 of an image of sectors of that size with their user data at that offset
// holds a primary volume descriptor.
bool descriptor_at(const uint8_t* head, uint64_t head_size, uint32_t sector_size, uint32_t data_offset)
{
    const uint64_t at = uint64_t(DESCRIPTOR_SECTOR) * sector_size + data_offset;
    return at + VD_VERSION < head_size && is_primary_descriptor(head + at);
}

}  // namespace

bool is_primary_descriptor(const uint8_t* data)
{
    return data[VD_TYPE] == VD_PRIMARY && std::memcmp(data + VD_IDENTIFIER, "CD001", 5) == 0 && data[VD_VERSION] == 1;
}

Raw_Probe probe_raw(const uint8_t* head, uint64_t head_size, uint32_t step)
{
    Raw_Probe probe;
    std::map<int64_t, int> bases;
    uint32_t modes[3] = {0, 0, 0};
    for (uint32_t s = 0; s < PROBE_SECTORS && uint64_t(s) * step + 2352 <= head_size; ++s) {
        ++probe.probed;
        const uint8_t* sector = head + uint64_t(s) * step;
        if (!has_data_header(sector) || header_address(sector) < 0)
            continue;
        ++probe.headed;
        ++bases[header_address(sector) - static_cast<int64_t>(s)];
        ++modes[sector[15]];
    }
    int best = 0;
    for (const auto& [b, count] : bases)
        if (count > best) {
            best = count;
            probe.base = b;
        }
    probe.mode = modes[2] > modes[1] ? 2 : 1;
    return probe;
}

int64_t first_data_sector(int fd, uint64_t length)
{
    constexpr uint64_t SECTOR = 2352, BLOCK = 512 * SECTOR;
    std::vector<uint8_t> block(BLOCK);
    // Bounded by the file's length, a block at a time.
    for (uint64_t at = 0; at + SECTOR <= length; at += BLOCK) {
        const int64_t got = read_upto_at(fd, at, block.data(), BLOCK);
        if (got <= 0)
            return -1;
        for (uint64_t s = 0; s + SECTOR <= uint64_t(got); s += SECTOR)
            if (has_data_header(block.data() + s) && header_address(block.data() + s) >= 0)
                return static_cast<int64_t>(at + s);
    }
    return -1;
}

bool probe_lone_image(const std::string& file, const uint8_t* head, uint64_t head_size, uint64_t length,
                      Lone_Image& lone)
{
    Track& t = lone.track;
    t.number = 1;
    t.file = file;
    t.end = length;
    // The step at which more sectors carry a data header: 2352, or 2448 with subchannel.
    const Raw_Probe plain = probe_raw(head, head_size), with_sub = probe_raw(head, head_size, SUBCHANNEL_SECTOR);
    const bool sub = with_sub.headed > plain.headed;
    const Raw_Probe& raw = sub ? with_sub : plain;
    if (length >= 2352 && raw.headed > 0) {
        const int64_t base = raw.base;
        t.kind = raw.mode == 1 ? Track_Kind::Mode1 : Track_Kind::Mode2;
        t.sector_size = sub ? SUBCHANNEL_SECTOR : 2352;
        // An image that begins in track 1's pregap (address below 00:02:00) holds its data
        // from the sector of address 00:02:00 on.
        const uint64_t skip = base < static_cast<int64_t>(LEAD_FRAMES) ? LEAD_FRAMES - base : 0;
        t.first = t.start = std::min(skip * t.sector_size, length);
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
