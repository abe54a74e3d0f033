#include "report.h"

#include <algorithm>
#include <map>

#include "fileio/io.h"
#include "disc/image.h"
#include "disc/volume_map.h"

namespace {

// Sectors listed by number before the rest is only counted.
constexpr size_t LISTED_SECTORS = 10;
// Form-2 files named one by one before the rest is only counted.
constexpr size_t LISTED_FILES = 20;

// A structure of the new image that sectors may belong to.
struct Owner {
    uint32_t lba;
    uint32_t sectors;
    std::string name;
    bool file;
};

// The structures of the image by first sector; false with why when its map cannot be read.
bool owners_of(int fd, const char* name, std::vector<Owner>& owners, std::string* why)
{
    const int64_t length = file_size(fd);
    Volume_Map map;
    if (length <= 0) {
        *why = "its length cannot be read";
        return false;
    }
    // No file of the root is of interest here: the map is read for where everything lies.
    if (!build_volume_map(Image_File{name, fd, static_cast<uint64_t>(length)}, "", &map, why))
        return false;
    for (const Map_Extent& e : map.extents) {
        if (e.sectors == 0)
            continue;
        // The files of the ISO 9660 side; the UDF side of a bridge image lists the same data
        // again, and is named only where nothing else is.
        const bool file = e.kind == Extent_Kind::File;
        // A file's extended attribute record is not its data.
        if (file && e.sectors > e.attribute_sectors)
            owners.push_back({static_cast<uint32_t>(data_lba(e)), e.sectors - e.attribute_sectors, user_file_name(e.path), true});
        else if (!file)
            owners.push_back({e.lba, e.sectors, describe(e), false});
    }
    std::stable_sort(owners.begin(), owners.end(), [](const Owner& a, const Owner& b) {
        return a.lba != b.lba ? a.lba < b.lba : a.file > b.file;
    });
    return true;
}

// The line for a new image whose volume cannot be read; a data track that does not begin the
// disc is most likely a later session, whose addresses count from the disc's start.
std::string unreadable_volume(int64_t track_lba, const std::string& why)
{
    std::string line = "Warning: the ISO 9660 volume of the new image cannot be read (" + why + ")";
    if (track_lba > 0)
        line += ": its data track begins at sector " + std::to_string(track_lba) +
                " of the disc, not at its start (a later session, as on CD-Extra discs), and the addresses of "
                "its files count from the disc's start, which an image of the track alone does not hold";
    return line;
}

// What a sector belongs to, for a list: "sector 40 in A.BIN".
std::string placed(const std::vector<Owner>& owners, bool mapped, uint32_t sector)
{
    std::string text = "sector " + std::to_string(sector);
    if (!mapped)
        return text;
    for (const Owner& o : owners)
        if (sector >= o.lba && sector - o.lba < o.sectors)
            return text + " in " + o.name;
    return text + (sector < 16 ? " in the system area" : " in no file");
}

// The listed sectors of runs, at most LISTED_SECTORS, then "and N more".
std::string listed(const std::vector<Sector_Run>& runs, const std::vector<Owner>& owners, bool mapped)
{
    std::string text;
    size_t shown = 0;
    const uint64_t total = run_total(runs);
    for (const Sector_Run& r : runs)
        for (uint32_t k = 0; k < r.count && shown < LISTED_SECTORS; ++k, ++shown)
            text += (text.empty() ? "" : ", ") + placed(owners, mapped, r.first + k);
    if (total > shown)
        text += ", and " + std::to_string(total - shown) + " more";
    return text;
}

// "1 sector", "2 sectors".
std::string sectors_text(uint64_t n)
{
    return plural(n, "sector", "sectors");
}

// Form-2 sectors by the file they belong to, in the order of the files on the disc.
std::vector<std::pair<std::string, uint64_t>> form2_by_file(const std::vector<Sector_Run>& runs,
                                                             const std::vector<Owner>& owners)
{
    std::vector<std::pair<std::string, uint64_t>> files;
    std::map<std::string, size_t> index;
    for (const Owner& o : owners) {
        if (!o.file)
            continue;
        const uint64_t end = uint64_t(o.lba) + o.sectors;
        // The first run that ends past the file's start.
        auto r = std::lower_bound(runs.begin(), runs.end(), o.lba,
                                  [](const Sector_Run& run, uint32_t lba) { return uint64_t(run.first) + run.count <= lba; });
        uint64_t count = 0;
        for (; r != runs.end() && r->first < end; ++r)
            count += std::min<uint64_t>(uint64_t(r->first) + r->count, end) - std::max<uint64_t>(r->first, o.lba);
        if (count == 0)
            continue;
        const auto [at, added] = index.emplace(o.name, files.size());
        if (added)
            files.push_back({o.name, 0});
        files[at->second].second += count;
    }
    return files;
}

}  // namespace

std::string user_file_name(const std::string& path)
{
    std::string name = path.size() > 1 && path[0] == '/' ? path.substr(1) : path;
    const size_t semicolon = name.rfind(';');
    if (semicolon != std::string::npos)
        name.erase(semicolon);
    if (name.size() > 1 && name.back() == '.')
        name.pop_back();
    return name;
}

std::string plural(uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string duration(uint64_t sectors)
{
    const uint64_t seconds = (sectors + 74) / 75;
    char text[32];
    snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
             static_cast<unsigned long long>(seconds % 60));
    return text;
}

std::vector<std::string> damage_warnings(const Tally& tally, int fd, const char* name, int64_t track_lba)
{
    std::vector<std::string> lines;
    std::vector<Owner> owners;
    std::string why;
    const bool mapped = owners_of(fd, name, owners, &why);
    if (!mapped)
        lines.push_back(unreadable_volume(track_lba, why));
    if (tally.repaired > 0)
        lines.push_back("Warning: " + sectors_text(tally.repaired) + (tally.repaired == 1 ? " was" : " were") +
                        " damaged and repaired with the error correction code (P and Q parity) of the sector");
    if (tally.unprotected > 0)
        lines.push_back("Warning: " + sectors_text(tally.unprotected) + (tally.unprotected == 1 ? " carries" : " carry") +
                        " no error detection code (EDC and parity are zero); their data is kept as read");
    if (tally.header_damaged > 0)
        lines.push_back("Warning: " + sectors_text(tally.header_damaged) + (tally.header_damaged == 1 ? " has" : " have") +
                        " a damaged sync, header or subheader; the data passed its check and is kept");
    if (!tally.misplaced.empty())
        lines.push_back("Warning: " + sectors_text(run_total(tally.misplaced)) +
                        (run_total(tally.misplaced) == 1 ? " carries" : " carry") + " the address of another sector, so sectors may be missing or repeated in the image: " +
                        listed(tally.misplaced, owners, mapped));
    if (!tally.unrepaired.empty()) {
        const uint64_t total = run_total(tally.unrepaired);
        std::string line = "Warning: " + sectors_text(total) + (total == 1 ? " is" : " are") +
                           " damaged beyond repair and kept as read";
        if (tally.unreadable > 0)
            line += total == 1 ? std::string(" (unreadable: all zeros)")
                               : " (" + std::to_string(tally.unreadable) + " of them unreadable: all zeros)";
        lines.push_back(line + ": " + listed(tally.unrepaired, owners, mapped));
    }
    if (tally.form2.empty())
        return lines;
    if (!mapped) {
        lines.push_back("Warning: " + sectors_text(run_total(tally.form2)) +
                        " are XA form-2 sectors; an ISO image keeps 2048 of their 2324 bytes, so the files stored "
                        "in them will not play back correctly");
        return lines;
    }
    const auto files = form2_by_file(tally.form2, owners);
    for (size_t i = 0; i < files.size() && i < LISTED_FILES; ++i)
        lines.push_back("Warning: " + files[i].first + " is stored in " + std::to_string(files[i].second) +
                        (files[i].second == 1 ? " XA form-2 sector" : " XA form-2 sectors") + "; an ISO image keeps 2048 of their 2324 bytes, so it will not play back "
                        "correctly");
    if (files.size() > LISTED_FILES) {
        uint64_t rest = 0;
        for (size_t i = LISTED_FILES; i < files.size(); ++i)
            rest += files[i].second;
        lines.push_back("Warning: " + std::to_string(files.size() - LISTED_FILES) +
                        " more files are stored in XA form-2 sectors (" + std::to_string(rest) +
                        " sectors) and will not play back correctly either");
    }
    return lines;
}
