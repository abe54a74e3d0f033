#include "volume_check.h"

#include <algorithm>

#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "disc/image.h"
#include "disc/volume_map.h"
#include "fileio/io.h"
#include "report.h"

namespace {

// Structures named one by one before the rest is only counted.
constexpr size_t LISTED = 12;

// The volume space size of the primary volume descriptor of the image (ECMA-119 8.4.8); 0
// when it cannot be read.
uint32_t volume_space(int fd)
{
    uint8_t descriptor[VD_VOLUME_SPACE_SIZE + 4];
    if (read_full_at(fd, uint64_t(DESCRIPTOR_SECTOR) * 2048, descriptor, sizeof descriptor) != 0)
        return 0;
    return read_le32(descriptor + VD_VOLUME_SPACE_SIZE);
}

// What of the extent lies past written sectors: "MOVIE.STR (50 of its 400 sectors held)" or
// the name alone when none is held.
std::string lost_text(const Map_Extent& e, uint64_t written)
{
    const std::string name = e.kind == Extent_Kind::File ? user_file_name(e.path) : describe(e);
    if (e.lba >= written)
        return name;
    return name + " (" + std::to_string(written - e.lba) + " of its " + std::to_string(e.sectors) + " sectors held)";
}

}  // namespace

bool check_volume_held(int fd, const char* name, uint64_t written, int64_t track_lba, const std::string& input,
                       std::vector<std::string>& warnings, std::string* err)
{
    const uint64_t before = track_lba > 0 ? uint64_t(track_lba) : 0;
    const uint64_t space = volume_space(fd);
    const bool short_of_volume = space > written + before;
    const std::string held =
        input + " holds " + std::to_string(written) +
        (short_of_volume ? " of the " + std::to_string(space - before) + " sectors of its volume"
                         : " sectors, as many as its volume space size says, but its directory tree reaches past them");
    // A volume of a later track names the disc's sectors, which an image of the track alone
    // does not hold: what is lost cannot be named.
    if (before > 0) {
        if (short_of_volume)
            *err = held + " (it is cut short)";
        return !short_of_volume;
    }
    // The map is read as if the volume were whole: what lies past the end is named, not read.
    // Every structure counts, as a volume space size can be wrong.
    Volume_Map map;
    std::string why;
    if (!build_volume_map(Image_File{name, fd, std::max(space, written) * 2048}, "", &map, &why)) {
        if (short_of_volume)
            *err = held + ", and its directory tree cannot be read to tell what is lost (" + why + ")";
        return !short_of_volume;  // else the report says that the tree cannot be read
    }
    // The UDF side of a bridge image lists the files' data again: named where nothing else is.
    std::vector<uint32_t> iso_files;
    for (const Map_Extent& e : map.extents)
        if (e.kind == Extent_Kind::File)
            iso_files.push_back(e.lba);
    std::vector<const Map_Extent*> lost;
    for (const Map_Extent& e : map.extents)
        if (e.sectors > 0 && uint64_t(e.lba) + e.sectors > written &&
            !(e.kind == Extent_Kind::Udf_Data && std::count(iso_files.begin(), iso_files.end(), e.lba) > 0))
            lost.push_back(&e);
    // The UDF side ends with its partition and its last anchors (ECMA-167 3/8.4.2.1).
    std::vector<std::string> udf_lost;
    if (map.udf.present)
        for (const Udf_Anchor& a : map.udf.anchors)
            if (a.sector >= written)
                udf_lost.push_back("the UDF anchor at sector " + std::to_string(a.sector));
    const uint64_t udf_end = map.udf.present ? uint64_t(map.udf.partition_start) + map.udf.partition_length : 0;
    if (lost.empty() && udf_lost.empty()) {
        const uint64_t end = std::max(space, udf_end);
        if (end > written)
            warnings.push_back("Warning: " + input + " holds " + std::to_string(written) + " of the " +
                               std::to_string(end) + " sectors of its volume; the " +
                               plural(end - written, "sector", "sectors") + " missing at its end " +
                               (end - written == 1 ? "holds" : "hold") + " no file (free space), so nothing is lost");
        return true;
    }
    std::stable_sort(lost.begin(), lost.end(), [](const Map_Extent* a, const Map_Extent* b) { return a->lba < b->lba; });
    // A bridge image lists a file in both trees: each name once.
    std::vector<std::string> names;
    for (const Map_Extent* e : lost) {
        const std::string text = lost_text(*e, written);
        if (std::find(names.begin(), names.end(), text) == names.end())
            names.push_back(text);
    }
    names.insert(names.end(), udf_lost.begin(), udf_lost.end());
    std::string listed;
    for (size_t i = 0; i < names.size() && i < LISTED; ++i)
        listed += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > LISTED)
        listed += ", and " + std::to_string(names.size() - LISTED) + " more";
    *err = held + " (it is cut short); lost or cut at its end: " + listed;
    return false;
}
