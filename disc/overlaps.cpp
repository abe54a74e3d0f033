#include "disc/overlaps.h"

#include <algorithm>

namespace {

// Whether structures of the kind hold fields that name sectors (file data does not, but for a
// boot image's information table).
bool holds_fields(Extent_Kind kind)
{
    switch (kind) {
    case Extent_Kind::File:
    case Extent_Kind::Named_Sector:
    case Extent_Kind::Udf_Space:
    case Extent_Kind::Udf_Data:
        return false;
    default:
        return true;
    }
}

// Whether the structure is a file's data, of the ISO 9660 side or of the UDF side.
bool is_file_data(Extent_Kind kind)
{
    return kind == Extent_Kind::File || kind == Extent_Kind::Udf_Data;
}

// A run of sectors that may not lie on a file's data, named for messages.
struct Wall {
    uint64_t lba;
    uint64_t end;  // past its last sector
    std::string name;
};

// First sector past the structure.
uint64_t end_of(const Map_Extent& e)
{
    return uint64_t(e.lba) + e.sectors;
}

// "the directory /A at sector 31": a structure named with where it begins.
std::string placed(const Map_Extent& e)
{
    return describe(e) + " at sector " + std::to_string(e.lba);
}

// Two structures that hold fields may not share a sector: their bytes would be read as fields
// of both, and moving the one would damage the other.
bool check_held_apart(const Volume_Map& map, std::string* err)
{
    std::vector<const Map_Extent*> held;
    for (const Map_Extent& e : map.extents)
        if (holds_fields(e.kind) && e.sectors > 0)
            held.push_back(&e);
    std::sort(held.begin(), held.end(), [](const Map_Extent* a, const Map_Extent* b) { return a->lba < b->lba; });
    const Map_Extent* reach = nullptr;  // the structure reaching furthest so far
    for (const Map_Extent* e : held) {
        if (reach != nullptr && e->lba < end_of(*reach)) {
            *err = placed(*reach) + " and " + placed(*e) + " overlap";
            return false;
        }
        if (reach == nullptr || end_of(*e) > end_of(*reach))
            reach = e;
    }
    return true;
}

// What may not lie on file data: the structures that hold fields (but boot images, which are
// file data themselves, and the catalog, which is checked apart), the volume descriptors, the
// UDF anchors and an MBR whose partitions are moved.
std::vector<Wall> walls_of(const Volume_Map& map, const std::vector<uint32_t>& descriptor_sectors)
{
    std::vector<Wall> walls;
    for (const Map_Extent& e : map.extents)
        if (holds_fields(e.kind) && e.kind != Extent_Kind::Boot_Image && e.kind != Extent_Kind::Boot_Catalog &&
            e.sectors > 0)
            walls.push_back({e.lba, end_of(e), placed(e)});
    for (uint32_t s : descriptor_sectors)
        walls.push_back({s, uint64_t(s) + 1, "the volume descriptor at sector " + std::to_string(s)});
    for (const Udf_Anchor& a : map.udf.anchors)
        walls.push_back({a.sector, uint64_t(a.sector) + 1, "the UDF anchor at sector " + std::to_string(a.sector)});
    if (!map.partitions.empty())
        walls.push_back({0, 1, "the MBR partition table at sector 0"});
    return walls;
}

// The reason a structure lies on a file's data.
std::string on_data(const std::string& wall, const Map_Extent& file)
{
    return wall + " lies on the data of " + describe(file) + " (sectors " + std::to_string(file.lba) + " to " +
           std::to_string(end_of(file) - 1) + ")";
}

// No wall lies on a file's data: for each, the file that reaches furthest among those beginning
// before the wall's end overlaps it if any does.
bool check_walls(const Volume_Map& map, const std::vector<Wall>& walls, std::string* err)
{
    std::vector<const Map_Extent*> files;
    for (const Map_Extent& e : map.extents)
        if (is_file_data(e.kind) && e.sectors > 0)
            files.push_back(&e);
    std::sort(files.begin(), files.end(), [](const Map_Extent* a, const Map_Extent* b) { return a->lba < b->lba; });
    std::vector<const Map_Extent*> reach(files.size());  // the furthest reaching of files[0..i]
    for (size_t i = 0; i < files.size(); ++i)
        reach[i] = i > 0 && end_of(*reach[i - 1]) >= end_of(*files[i]) ? reach[i - 1] : files[i];
    for (const Wall& w : walls) {
        const auto before = std::lower_bound(files.begin(), files.end(), w.end,
                                             [](const Map_Extent* f, uint64_t end) { return f->lba < end; });
        const size_t n = static_cast<size_t>(before - files.begin());
        if (n > 0 && end_of(*reach[n - 1]) > w.lba) {
            *err = on_data(w.name, *reach[n - 1]);
            return false;
        }
    }
    return true;
}

// The boot catalog may be a file of the trees itself (genisoimage -c, xorriso's boot.cat), but
// lie on no other file's data.
bool check_catalogs(const Volume_Map& map, std::string* err)
{
    for (const Map_Extent& c : map.extents) {
        if (c.kind != Extent_Kind::Boot_Catalog || c.sectors == 0)
            continue;
        for (const Map_Extent& f : map.extents) {
            const bool is_catalog = f.lba == c.lba && f.sectors <= c.sectors;
            if (is_file_data(f.kind) && f.sectors > 0 && f.lba < end_of(c) && end_of(f) > c.lba && !is_catalog) {
                *err = on_data(placed(c), f);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool check_structures_apart(const Volume_Map& map, const std::vector<uint32_t>& descriptor_sectors,
                            std::string* err)
{
    return check_held_apart(map, err) && check_walls(map, walls_of(map, descriptor_sectors), err) &&
           check_catalogs(map, err);
}
