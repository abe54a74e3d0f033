#include "ops/half_patch.h"

#include <algorithm>
#include <vector>

#include "disc/geometry.h"
#include "ops/patch_target.h"
#include "ops/system_cnf.h"

namespace {

// Where one root directory names SYSTEM.CNF's data.
struct Root_Place {
    const char* tree;  // "ISO 9660", "Joliet", "UDF"
    uint64_t lba;
    bool repointed;    // a whole patch points it at the patch sector
};

// The UDF root's SYSTEM.CNF data, or null when it has none in one extent.
const Map_Extent* udf_data(const Volume_Map& map)
{
    const Udf_Volume& udf = map.udf;
    if (map.named_file < 0 || udf.named_file < 0 || !udf.named_listed || udf.named_embedded || udf.named_extents != 1)
        return nullptr;
    return &map.extents[static_cast<size_t>(udf.named_file)];
}

// The Joliet root's SYSTEM.CNF record's extent when it is not the ISO 9660 record's, or null.
const Map_Extent* joliet_data(const Volume_Map& map)
{
    if (map.named_file < 0 || map.joliet_named_file < 0 || map.joliet_named_file == map.named_file)
        return nullptr;
    return &map.extents[static_cast<size_t>(map.joliet_named_file)];
}

// Whether e holds data of SYSTEM.CNF's length in one sector at most, with no record before it.
bool one_sector_like(const Map_Extent& e, const Map_Extent& cnf)
{
    return e.bytes == cnf.bytes && e.attribute_sectors == 0 && cnf.attribute_sectors == 0 &&
           cnf.bytes <= SECTOR_BYTES;
}

// Where each root directory names SYSTEM.CNF's data: the ISO 9660 root's, then the Joliet
// and UDF roots' where they name data of its length elsewhere than the ISO 9660 record does.
std::vector<Root_Place> root_places(const Volume_Map& map)
{
    std::vector<Root_Place> places;
    if (map.named_file < 0)
        return places;
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    places.push_back({"ISO 9660", data_lba(cnf), true});
    const Map_Extent* joliet = joliet_data(map);
    if (joliet != nullptr && one_sector_like(*joliet, cnf))
        places.push_back({"Joliet", data_lba(*joliet), true});
    const Map_Extent* udf = udf_data(map);
    if (udf != nullptr && one_sector_like(*udf, cnf) && map.udf.named_bytes == cnf.bytes)
        places.push_back({"UDF", udf->lba, udf_repoints_system_cnf(map, Sector_Shift{0, 0})});
    return places;
}

// The place other than the patch sector where the root directories name SYSTEM.CNF, when
// every one names either that place or the patch sector and both are named; else 0.
uint64_t old_place(const std::vector<Root_Place>& places)
{
    uint64_t old = 0;
    bool patched = false;
    for (const Root_Place& p : places) {
        if (p.lba == PATCH_SECTOR)
            patched = true;
        else if (old == 0 || old == p.lba)
            old = p.lba;
        else
            return 0;
    }
    return patched ? old : 0;
}

// "the Joliet", "the Joliet and UDF": the trees of the places at lba (or not at it).
std::vector<const char*> trees_at(const std::vector<Root_Place>& places, uint64_t lba, bool at)
{
    std::vector<const char*> trees;
    for (const Root_Place& p : places)
        if ((p.lba == lba) == at)
            trees.push_back(p.tree);
    return trees;
}

// "ISO 9660", "ISO 9660 and Joliet".
std::string listed(const std::vector<const char*>& trees)
{
    std::string text;
    for (size_t i = 0; i < trees.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == trees.size() ? " and " : ", ") + trees[i];
    return text;
}

}  // namespace

bool patched_apart(const Volume_Map& map)
{
    return old_place(root_places(map)) != 0;
}

bool half_patched(const Volume_Map& map)
{
    const std::vector<Root_Place> places = root_places(map);
    const uint64_t old = old_place(places);
    return old != 0 && std::any_of(places.begin(), places.end(),
                                   [old](const Root_Place& p) { return p.lba == old && p.repointed; });
}

bool named_apart(const Volume_Map& map, const char* tree)
{
    const std::vector<Root_Place> places = root_places(map);
    return old_place(places) != 0 && std::any_of(places.begin(), places.end(), [tree](const Root_Place& p) {
               return std::string(p.tree) == tree;
           });
}

int joliet_copy(const Volume_Map& map)
{
    return named_apart(map, "Joliet") ? map.joliet_named_file : -1;
}

Volume_Map joined_records(const Volume_Map& map)
{
    Volume_Map joined = map;
    const int copy = joliet_copy(map);
    if (copy < 0)
        return joined;
    const int kept = std::min(copy, map.named_file), gone = std::max(copy, map.named_file);
    Map_Extent& into = joined.extents[static_cast<size_t>(kept)];
    const Map_Extent& from = map.extents[static_cast<size_t>(gone)];
    into.pointers.insert(into.pointers.end(), from.pointers.begin(), from.pointers.end());
    // The record met first gives the extent its path and sector, as a reader of the image finds it.
    if (kept == copy) {
        into.path = map.extents[static_cast<size_t>(map.named_file)].path;
        into.lba = map.extents[static_cast<size_t>(map.named_file)].lba;
    }
    joined.extents.erase(joined.extents.begin() + gone);
    joined.named_file = kept;
    joined.joliet_named_file = kept;
    if (joined.udf.named_file > gone)
        --joined.udf.named_file;
    return joined;
}

bool check_half_patch(const Image_File& image, const Volume_Map& map, std::string* err)
{
    const uint64_t old = old_place(root_places(map));
    if (old == 0)
        return true;
    const size_t n = static_cast<size_t>(map.extents[static_cast<size_t>(map.named_file)].bytes);
    std::vector<uint8_t> there(n), before(n);
    std::string why;
    if (!read_bytes(image, sector_offset(PATCH_SECTOR), there.data(), n, &why) ||
        !read_bytes(image, sector_offset(old), before.data(), n, &why)) {
        *err = "Error: " + why;
        return false;
    }
    if (there == before)
        return true;
    *err = "Error: " + std::string(PATCHED_FILE) + " of " + image.name + " is named at sector " +
           std::to_string(PATCH_SECTOR) + " by one root directory and at sector " + std::to_string(old) +
           " by another, which hold different bytes; all must name the same data";
    return false;
}

std::string half_patch_warning(const Volume_Map& map, const char* name)
{
    if (!half_patched(map))
        return std::string();
    const std::vector<Root_Place> places = root_places(map);
    const uint64_t old = old_place(places);
    const std::vector<const char*> done = trees_at(places, PATCH_SECTOR, true);
    const std::vector<const char*> left = trees_at(places, PATCH_SECTOR, false);
    std::vector<const char*> repointed;
    for (const Root_Place& p : places)
        if (p.lba == old && p.repointed)
            repointed.push_back(p.tree);
    std::string ending;
    if (repointed.size() == left.size())
        ending = places.size() == 2 ? "both are" : "all three are";
    else
        ending = "the " + listed(repointed) + (repointed.size() == 1 ? " one is" : " ones are");
    return std::string("Warning: ") + PATCHED_FILE + " of " + name +
           " is half patched (a patch stopped between its writes): the " + listed(done) +
           (done.size() == 1 ? " root directory names" : " root directories name") + " its bytes at sector " +
           std::to_string(PATCH_SECTOR) + ", the " + listed(left) + (left.size() == 1 ? " one" : " ones") +
           " the same bytes at sector " + std::to_string(old) + "; " + ending + " pointed at sector " +
           std::to_string(PATCH_SECTOR) + " now";
}
