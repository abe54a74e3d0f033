#include "disc/map_compare.h"

#include <algorithm>

#include "disc/foreign.h"
#include "disc/geometry.h"
#include "disc/udf/anchors.h"

namespace {

// "N structures" for messages.
std::string count_of(size_t n, const char* what)
{
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The first difference between two structures, or an empty text.
std::string extent_difference(const Map_Extent& b, const Map_Extent& a, uint64_t expected_lba,
                              const Sector_Shift& shift)
{
    const std::string what = describe(b);
    if (a.kind != b.kind || a.path != b.path)
        return what + " is missing; " + describe(a) + " stands in its place";
    if (a.lba != expected_lba)
        return what + " lies at sector " + std::to_string(a.lba) + " instead of sector " +
               std::to_string(expected_lba);
    if (a.bytes != b.bytes || a.sectors != b.sectors)
        return what + " is " + std::to_string(a.bytes) + " bytes long instead of " + std::to_string(b.bytes);
    if (a.attribute_sectors != b.attribute_sectors)
        return what + " has an extended attribute record of " + std::to_string(a.attribute_sectors) +
               " sectors instead of " + std::to_string(b.attribute_sectors);
    if (a.pointers.size() != b.pointers.size())
        return what + " is named by " + count_of(a.pointers.size(), "field") + " instead of " +
               std::to_string(b.pointers.size());
    for (size_t i = 0; i < b.pointers.size(); ++i)
        if (a.pointers[i].offset != moved_offset(b.pointers[i].offset, shift) ||
            a.pointers[i].form != b.pointers[i].form || a.pointers[i].delta != b.pointers[i].delta ||
            a.pointers[i].base != moved_sector(b.pointers[i].base, shift))
            return what + " is named from byte " + std::to_string(a.pointers[i].offset) +
                   " instead of byte " + std::to_string(moved_offset(b.pointers[i].offset, shift));
    return std::string();
}

}  // namespace

uint64_t expected_image_bytes(const Volume_Map& before, const Sector_Shift& shift, const Expected_Change& change)
{
    const uint64_t bytes = before.image_bytes + sector_offset(shift.count);
    return change.extended_to != 0 ? std::max<uint64_t>(bytes, sector_offset(change.extended_to)) : bytes;
}

namespace {

// The image's length and every volume space size: grown by the hole, or to the extension.
bool same_size(const Volume_Map& before, const Volume_Map& after, const Sector_Shift& shift,
               const Expected_Change& change, std::string* err)
{
    const uint64_t expected_bytes = expected_image_bytes(before, shift, change);
    if (after.image_bytes != expected_bytes) {
        *err = "the image is " + std::to_string(after.image_bytes) + " bytes long instead of " +
               std::to_string(expected_bytes);
        return false;
    }
    if (after.descriptors.size() != before.descriptors.size()) {
        *err = "it has " + count_of(after.descriptors.size(), "volume descriptor") + " instead of " +
               std::to_string(before.descriptors.size());
        return false;
    }
    for (size_t i = 0; i < before.descriptors.size(); ++i) {
        const Map_Descriptor& b = before.descriptors[i];
        const Map_Descriptor& a = after.descriptors[i];
        const uint64_t space = std::max<uint64_t>(uint64_t(b.volume_space) + shift.count, change.extended_to);
        if (a.sector != b.sector || a.volume_space != space) {
            *err = "the volume descriptor at sector " + std::to_string(b.sector) + " gives a volume space of " +
                   std::to_string(a.volume_space) + " sectors instead of " + std::to_string(space);
            return false;
        }
    }
    return true;
}

// Every structure where the hole or the caller put it, and nothing more or less.
bool same_extents(const Volume_Map& before, const Volume_Map& after, const Sector_Shift& shift,
                  const Expected_Change& change, std::string* err)
{
    const size_t common = std::min(before.extents.size(), after.extents.size());
    for (size_t i = 0; i < common; ++i) {
        uint64_t expected = moved_sector(before.extents[i].lba, shift);
        for (const Placed_Extent& p : change.placed)
            if (p.index == static_cast<int>(i))
                expected = p.lba;
        *err = extent_difference(before.extents[i], after.extents[i], expected, shift);
        if (!err->empty())
            return false;
    }
    if (after.extents.size() < before.extents.size()) {
        *err = describe(before.extents[common]) + " is missing";
        return false;
    }
    if (after.extents.size() > before.extents.size()) {
        *err = describe(after.extents[common]) + " is not in the source image";
        return false;
    }
    if (after.named_file != before.named_file || after.joliet_named_file != before.joliet_named_file) {
        *err = before.file_name + " is not where it should be in the root directory";
        return false;
    }
    return true;
}

// The UDF partition and anchors after the hole: the partition moved or grown, every anchor
// that moved with the data at its new place, naming the moved sequences.
bool same_udf(const Udf_Volume& b, const Udf_Volume& a, uint64_t after_sectors, const Sector_Shift& shift,
              uint32_t given_length, std::string* err)
{
    if (a.present != b.present) {
        *err = b.present ? "its UDF side cannot be read" : "it has a UDF side that the source lacks";
        return false;
    }
    if (!b.present)
        return true;
    const uint64_t start = moved_sector(b.partition_start, shift);
    const uint32_t length =
        given_length != 0 ? given_length : grown_length(b.partition_start, b.partition_length, shift);
    if (a.partition_start != start || a.partition_length != length) {
        *err = "its UDF partition covers " + std::to_string(a.partition_length) + " sectors from sector " +
               std::to_string(a.partition_start) + " instead of " + std::to_string(length) + " from " +
               std::to_string(start);
        return false;
    }
    for (const Udf_Anchor& anchor : b.anchors) {
        const uint64_t at = moved_sector(anchor.sector, shift);
        const Udf_Anchor* found = nullptr;
        for (const Udf_Anchor& x : a.anchors)
            if (x.sector == at)
                found = &x;
        // One that no longer lies where anchors are looked for (the image grew past it) is not
        // looked for.
        if (found == nullptr && !anchor_place(at, after_sectors, uint64_t(a.partition_start) + a.partition_length))
            continue;
        if (found == nullptr || found->main_lba != moved_sector(anchor.main_lba, shift) ||
            found->reserve_lba != moved_sector(anchor.reserve_lba, shift)) {
            *err = "the UDF anchor at sector " + std::to_string(at) + " is missing or names the wrong sequences";
            return false;
        }
    }
    return true;
}

// The MBR partitions moved or grown by the hole.
bool same_partitions(const Volume_Map& before, const Volume_Map& after, const Sector_Shift& shift, std::string* err)
{
    if (after.partitions.size() != before.partitions.size()) {
        *err = "its MBR has " + count_of(after.partitions.size(), "partition") + " instead of " +
               std::to_string(before.partitions.size());
        return false;
    }
    for (size_t i = 0; i < before.partitions.size(); ++i) {
        const Mbr_Partition want = moved_partition(before.partitions[i], shift);
        const Mbr_Partition& got = after.partitions[i];
        if (got.slot != want.slot || got.start != want.start || got.count != want.count) {
            *err = "MBR partition " + std::to_string(want.slot + 1) + " covers " + std::to_string(got.count) +
                   " sectors of 512 bytes from " + std::to_string(got.start) + " instead of " +
                   std::to_string(want.count) + " from " + std::to_string(want.start);
            return false;
        }
    }
    return true;
}

}  // namespace

bool compare_maps(const Volume_Map& before, const Volume_Map& after, const Sector_Shift& shift,
                  const Expected_Change& change, std::string* err)
{
    return same_size(before, after, shift, change, err) && same_extents(before, after, shift, change, err) &&
           same_udf(before.udf, after.udf, after.image_bytes / SECTOR_BYTES, shift, change.udf_partition_length, err) &&
           same_partitions(before, after, shift, err);
}
