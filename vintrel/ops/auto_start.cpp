#include "ops/auto_start.h"

#include <vector>

#include "disc/geometry.h"

uint32_t find_start_lba(const Volume_Map& map, uint32_t limit)
{
    uint32_t best = 0;
    for (const Map_Extent& e : map.extents)
        // An empty file takes no sector: tools give it the sector of a neighbour.
        if (e.kind == Extent_Kind::File && e.sectors > 0 && e.lba <= limit && e.lba > best)
            best = e.lba;
    return best;
}

std::string start_not_found(const Job_Settings& job)
{
    const std::string head = "Error: Could not find a suitable LBA\n";
    std::vector<uint8_t> sector(job.SectorSize);
    const uint64_t at = sector_offset(job.PatchLBA, job.SectorSize);
    bool empty = true;
    // A source that ends before the patch sector has nothing there to overwrite.
    if (at + sector.size() <= job.infile.length) {
        std::string why;
        if (!read_bytes(job.infile, at, sector.data(), sector.size(), &why))
            return head + "Error: " + why;
        for (uint8_t b : sector)
            empty = empty && b == 0;
    }
    const std::string lba = std::to_string(job.PatchLBA);
    if (!empty)
        return head + "   Extra info: Empty sector not present at " + lba;
    return head + "   Extra info: Empty sector present at " + lba + "\n   Its possible that patching using the\n" +
           "   Vintrel p " + job.inname + "\n   command will not cause any corruption of data.";
}
