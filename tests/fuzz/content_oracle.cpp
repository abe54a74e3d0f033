#include "content_oracle.h"

#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "disc/fields.h"
#include "disc/volume_map.h"
#include "ops/patch_target.h"

namespace {

// The new image, mapped for reading.
struct Mapped {
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
};

// Byte ranges [first, second) of the new image that may differ from the source.
using Ranges = std::vector<std::pair<uint64_t, uint64_t>>;

// Whether a kind is file data, which must read back unchanged.
bool is_file(Extent_Kind kind)
{
    return kind == Extent_Kind::File || kind == Extent_Kind::Udf_Data || kind == Extent_Kind::Boot_Image;
}

// The ranges sorted, those that overlap or touch made one.
Ranges merged(Ranges ranges)
{
    std::sort(ranges.begin(), ranges.end());
    Ranges out;
    for (const auto& r : ranges) {
        if (!out.empty() && r.first <= out.back().second)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    return out;
}

// Whether byte at of the new image lies in one of the ranges (merged).
bool may_differ(const Ranges& ranges, uint64_t at)
{
    auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(at, UINT64_MAX));
    return it != ranges.begin() && at < std::prev(it)->second;
}

// The fields of the new image's map that the build rewrote where file data may hold them: inside
// a boot image (its information table) or the boot catalog (a file of the trees); in place, the
// patch sector too.
Ranges rewritten(const Volume_Map& after, bool in_place)
{
    Ranges boot;
    for (const Map_Extent& e : after.extents)
        if (e.kind == Extent_Kind::Boot_Image || e.kind == Extent_Kind::Boot_Catalog)
            boot.push_back({sector_offset(e.lba), sector_offset(e.lba) + sector_offset(e.sectors)});
    boot = merged(boot);
    Ranges ranges;
    for (const Map_Extent& e : after.extents)
        for (const Pointer_Field& p : e.pointers)
            if (may_differ(boot, p.offset))
                ranges.push_back({p.offset, p.offset + field_length(p.form)});
    if (in_place)
        ranges.push_back({sector_offset(PATCH_SECTOR), sector_offset(PATCH_SECTOR + 1)});
    return merged(ranges);
}

// The first byte of count bytes from source offset from and new offset to that differs where
// nothing was rewritten, or -1.
int64_t first_difference(const std::vector<uint8_t>& source, uint64_t from, const Mapped& image, uint64_t to,
                         uint64_t count, const Ranges& ranges)
{
    if (to + count > image.length)
        return static_cast<int64_t>(image.length > to ? image.length - to : 0);
    if (std::equal(source.begin() + static_cast<std::ptrdiff_t>(from),
                   source.begin() + static_cast<std::ptrdiff_t>(from + count), image.bytes + to))
        return -1;
    for (uint64_t i = 0; i < count; ++i)
        if (source[from + i] != image.bytes[to + i] && !may_differ(ranges, to + i))
            return static_cast<int64_t>(i);
    return -1;
}

// For each source sector, whether it differs from its moved place in the new image where nothing
// was rewritten; as counts up to each sector, so that a run of sectors is asked at once.
std::vector<uint32_t> differing_sectors(const std::vector<uint8_t>& source, const Mapped& image,
                                        const Sector_Shift& shift, const Ranges& ranges)
{
    const uint64_t sectors = source.size() / SECTOR_BYTES;
    std::vector<uint32_t> before(sectors + 1, 0);
    for (uint64_t s = 0; s < sectors; ++s) {
        const uint64_t to = moved_sector(static_cast<uint32_t>(s), shift) * SECTOR_BYTES;
        const bool differs = first_difference(source, s * SECTOR_BYTES, image, to, SECTOR_BYTES, ranges) >= 0;
        before[s + 1] = before[s] + (differs ? 1 : 0);
    }
    return before;
}

// What differs of one file: b of the source, a the same file in the new image's map.
std::string file_difference(const std::vector<uint8_t>& source, const Map_Extent& b, const Map_Extent& a,
                            const Mapped& image, const Sector_Shift& shift, const Ranges& ranges,
                            const std::vector<uint32_t>& differing)
{
    const uint64_t from = data_lba(b) * SECTOR_BYTES;
    if (from >= source.size())
        return std::string();
    // Only what the source holds can be compared.
    const uint64_t count = std::min<uint64_t>(b.bytes, source.size() - from);
    const uint64_t to = data_lba(a) * SECTOR_BYTES;
    const uint64_t first = data_lba(b), end = (from + count + SECTOR_BYTES - 1) / SECTOR_BYTES;
    // Moved whole with the hole, as nearly every file is: its sectors were compared once for all.
    const bool whole = shift.count == 0 || end <= shift.start || first >= shift.start;
    if (whole && data_lba(a) == moved_sector(static_cast<uint32_t>(first), shift) && differing[end] == differing[first])
        return std::string();
    const int64_t at = first_difference(source, from, image, to, count, ranges);
    if (at < 0)
        return std::string();
    return describe(b) + " reads back changed at its byte " + std::to_string(at) + " (new image sector " +
           std::to_string((to + static_cast<uint64_t>(at)) / SECTOR_BYTES) + ")";
}

}  // namespace

std::string content_difference(const std::vector<uint8_t>& source, const Volume_Map& before, int new_fd,
                               const Sector_Shift& shift, bool in_place)
{
    struct stat st;
    if (fstat(new_fd, &st) != 0 || st.st_size <= 0)
        return "the new image cannot be measured";
    const Image_File written{"new.iso", new_fd, static_cast<uint64_t>(st.st_size)};
    Volume_Map after;
    std::string why;
    if (!build_volume_map(written, before.file_name.c_str(), &after, &why))
        return "the new image has no map: " + why;
    if (after.extents.size() != before.extents.size())
        return "the new image's map has " + std::to_string(after.extents.size()) + " structures instead of " +
               std::to_string(before.extents.size());
    void* view = mmap(nullptr, written.length, PROT_READ, MAP_SHARED, new_fd, 0);
    if (view == MAP_FAILED)
        return "the new image cannot be mapped";
    const Mapped image{static_cast<const uint8_t*>(view), written.length};
    const Ranges ranges = rewritten(after, in_place);
    const std::vector<uint32_t> differing = differing_sectors(source, image, shift, ranges);
    std::string found;
    for (size_t i = 0; i < before.extents.size() && found.empty(); ++i) {
        const Map_Extent& b = before.extents[i];
        const Map_Extent& a = after.extents[i];
        if (a.kind != b.kind || a.path != b.path)
            found = describe(b) + " is " + describe(a) + " in the new image";
        else if (is_file(b.kind))
            found = file_difference(source, b, a, image, shift, ranges, differing);
    }
    munmap(view, written.length);
    return found;
}
