#include "ops/checks.h"

#include "disc/geometry.h"
#include "disc/udf/layout.h"
#include "disc/shift.h"
#include "ops/half_patch.h"
#include "ops/patch_target.h"

namespace {

// Whether sector lies strictly inside e: past its first sector and before its end.
bool strictly_inside(const Map_Extent& e, uint32_t sector)
{
    return sector > e.lba && uint64_t(sector) < uint64_t(e.lba) + e.sectors;
}

// Whether e takes the sector.
bool covers(const Map_Extent& e, uint32_t sector)
{
    return sector >= e.lba && uint64_t(sector) < uint64_t(e.lba) + e.sectors;
}

// The error for a hole over the structures that are never moved.
std::string fixed_error(uint32_t start_lba, const char* inname, uint32_t fixed_last)
{
    return "Error: a hole at sector " + std::to_string(start_lba) + " of " + inname +
           " would take the volume descriptors, path tables or root directories (up to sector " +
           std::to_string(fixed_last) + "); start it past them";
}

}  // namespace

bool check_source_for_hole(const Volume_Map& map, const char* inname, uint32_t start_lba, uint32_t end_lba,
                           std::string* err)
{
    if (start_lba <= map.fixed_last) {
        *err = fixed_error(start_lba, inname, map.fixed_last);
        return false;
    }
    if (map.udf.present && start_lba <= UDF_ANCHOR_SECTOR) {
        *err = "Error: a hole at sector " + std::to_string(start_lba) + " of " + inname +
                " would move the UDF anchor at sector 256, where every UDF reader looks for it; start it past sector 256";
        return false;
    }
    const uint32_t count = hole_sector_count(start_lba, end_lba);
    for (size_t i = 0; i < map.extents.size(); ++i) {
        const Map_Extent& e = map.extents[i];
        if (strictly_inside(e, start_lba)) {
            *err = "Error: sector " + std::to_string(start_lba) + " of " + inname + " lies inside " +
                    describe(e) + ", which begins at sector " + std::to_string(e.lba) +
                    "; start the hole at sector " + std::to_string(e.lba) + " instead";
            return false;
        }
        if (e.lba >= start_lba && uint64_t(e.lba) + count > UINT32_MAX) {
            *err = std::string("Error: ") + inname + ": the extent of " + e.path + " at sector " +
                    std::to_string(e.lba) + " would move past sector 4294967295";
            return false;
        }
        // SYSTEM.CNF on the patch sector is copied onto itself.
        if (count == 0 && covers(e, PATCH_SECTOR) && static_cast<int>(i) != map.named_file &&
            static_cast<int>(i) != map.udf.named_file) {
            *err = "Error: sector " + std::to_string(PATCH_SECTOR) + " of " + inname + " holds " +
                    describe(e) + ", which the patch would overwrite; start the hole at or before sector " +
                    std::to_string(PATCH_SECTOR);
            return false;
        }
    }
    for (const Map_Descriptor& d : map.descriptors) {
        if (uint64_t(d.volume_space) + count > UINT32_MAX) {
            *err = std::string("Error: ") + inname + ": the volume space would grow past sector 4294967295";
            return false;
        }
    }
    for (const Mbr_Partition& p : map.partitions) {
        if (uint64_t(p.start) + p.count + uint64_t(count) * 4 > UINT32_MAX) {
            *err = std::string("Error: ") + inname + ": MBR partition " + std::to_string(p.slot + 1) +
                    " would grow past what an MBR can hold";
            return false;
        }
    }
    return check_system_cnf(map, inname, err);
}

bool check_patch_in_place(const Volume_Map& map, const char* name, std::string* err)
{
    for (const Map_Extent& e : map.extents) {
        // File data is what patching in place is allowed to overwrite.
        if (e.kind == Extent_Kind::File || e.kind == Extent_Kind::Udf_Data || e.kind == Extent_Kind::Boot_Image ||
            !covers(e, PATCH_SECTOR))
            continue;
        *err = "Error: sector " + std::to_string(PATCH_SECTOR) + " of " + name + " holds " + describe(e) +
                ", which the patch would destroy; use \"vintrel a\" to build a new image instead";
        return false;
    }
    if (PATCH_SECTOR <= map.fixed_last) {
        *err = "Error: sector " + std::to_string(PATCH_SECTOR) + " of " + name +
                " holds volume descriptors, which the patch would destroy";
        return false;
    }
    return true;
}

namespace {

// Rank of a structure that patching in place may overwrite, for naming it: a file of the
// ISO 9660 trees first, then the same data as UDF names it, then a boot image; 0 for others.
int overwritable_rank(Extent_Kind kind)
{
    switch (kind) {
    case Extent_Kind::File: return 3;
    case Extent_Kind::Udf_Data: return 2;
    case Extent_Kind::Boot_Image: return 1;
    default: return 0;
    }
}

}  // namespace

std::string patch_sector_warning(const Volume_Map& map, const char* name)
{
    std::string ignored;
    if (!check_system_cnf(map, name, &ignored))
        return std::string();
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    // A half-done patch has its bytes there already (half_patch_warning).
    if (cnf.lba == PATCH_SECTOR || half_patched(map))
        return std::string();
    const std::string head = "Warning: sector " + std::to_string(PATCH_SECTOR) + " of " + name;
    const uint64_t image_sectors = map.image_bytes / SECTOR_BYTES;
    if (image_sectors <= PATCH_SECTOR)
        return head + " belongs to no file (past the image's " + std::to_string(image_sectors) +
               " sectors); the image is extended to hold SYSTEM.CNF there";
    if (cnf.bytes == 0)
        return std::string();
    const std::string tail = "; its " + std::to_string(SECTOR_BYTES) + " bytes there are overwritten by SYSTEM.CNF";
    const Map_Extent* holder = nullptr;
    for (const Map_Extent& e : map.extents)
        if (covers(e, PATCH_SECTOR) && overwritable_rank(e.kind) > (holder ? overwritable_rank(holder->kind) : 0))
            holder = &e;
    if (holder != nullptr)
        return head + " lies inside " + holder->path + " (sectors " + std::to_string(holder->lba) + "–" +
               std::to_string(uint64_t(holder->lba) + holder->sectors - 1) + ")" + tail;
    const uint32_t volume = map.descriptors.empty() ? 0 : map.descriptors[0].volume_space;
    if (volume <= PATCH_SECTOR)
        return head + " belongs to no file (past the volume's " + std::to_string(volume) + " sectors)" + tail;
    return head + " belongs to no file (free space)" + tail;
}

namespace {

// "60 bytes at sector 300": where a side of the image keeps a file's data.
std::string bytes_at(uint64_t bytes, uint64_t lba)
{
    return std::to_string(bytes) + " bytes at sector " + std::to_string(lba);
}

// Where the UDF root's SYSTEM.CNF keeps its data, when that is not the ISO 9660 root's: its
// length and sector, or its one extent's, else empty.
std::string udf_differs(const Volume_Map& map, const Map_Extent& cnf)
{
    const Udf_Volume& udf = map.udf;
    // Apart as a patch leaves them; the bytes are compared where the image is opened.
    if (!udf.named_listed || (udf.named_bytes == 0 && cnf.bytes == 0) || named_apart(map, "UDF"))
        return std::string();
    if (udf.named_embedded)
        return std::to_string(udf.named_bytes) + " bytes inside its file entry";
    if (udf.named_extents == 0)
        return std::to_string(udf.named_bytes) + " bytes in no extent";
    if (udf.named_extents > 1)
        return std::to_string(udf.named_bytes) + " bytes in " + std::to_string(udf.named_extents) + " extents";
    const Map_Extent& data = map.extents[static_cast<size_t>(udf.named_file)];
    if (udf.named_bytes == cnf.bytes && data.bytes == cnf.bytes && data.lba == data_lba(cnf))
        return std::string();
    return bytes_at(udf.named_bytes, data.lba);
}

// Where the Joliet root's SYSTEM.CNF keeps its data, when that is not the ISO 9660 root's
// extent: its length and sector, else empty.
std::string joliet_differs(const Volume_Map& map)
{
    if (map.joliet_named_file < 0 || map.joliet_named_file == map.named_file || named_apart(map, "Joliet"))
        return std::string();
    const Map_Extent& data = map.extents[static_cast<size_t>(map.joliet_named_file)];
    // Empty files name no data, wherever their records point.
    if (data.bytes == 0 && map.extents[static_cast<size_t>(map.named_file)].bytes == 0)
        return std::string();
    return bytes_at(data.bytes, data_lba(data));
}

}  // namespace

bool check_system_cnf(const Volume_Map& map, const char* name, std::string* err)
{
    if (map.named_file < 0) {
        *err = std::string("Error: ") + name + " has no " + PATCHED_FILE + " in its root directory";
        return false;
    }
    const Map_Extent& cnf = map.extents[static_cast<size_t>(map.named_file)];
    const std::string head = std::string("Error: ") + PATCHED_FILE + " of " + name;
    if (cnf.bytes > SECTOR_BYTES) {
        *err = head + " is " + std::to_string(cnf.bytes) + " bytes, more than one sector; at sector " +
               std::to_string(PATCH_SECTOR) + " it would overwrite the sectors after it";
        return false;
    }
    if (cnf.attribute_sectors != 0) {
        *err = head + " has an extended attribute record before its data at sector " + std::to_string(cnf.lba) +
               "; at sector " + std::to_string(PATCH_SECTOR) + " its data would begin " +
               std::to_string(cnf.attribute_sectors) + " sectors later";
        return false;
    }
    const std::string sides[] = {joliet_differs(map), udf_differs(map, cnf)};
    const char* trees[] = {"Joliet", "UDF"};
    for (int i = 0; i < 2; ++i) {
        if (sides[i].empty())
            continue;
        *err = head + " is " + bytes_at(cnf.bytes, data_lba(cnf)) + " in the ISO 9660 root directory but " +
               sides[i] + " in the " + trees[i] + " root directory; both must name the same data";
        return false;
    }
    return true;
}
