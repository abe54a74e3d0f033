#include "disc/foreign.h"

#include <cstring>

#include "disc/byte_order.h"
#include "disc/geometry.h"

namespace {

// MBR layout: four 16-byte entries from byte 446, signature 55 AA at 510.
constexpr size_t MBR_TABLE = 446;
constexpr size_t MBR_ENTRY = 16;
constexpr size_t MBR_TYPE = 4;
constexpr size_t MBR_START = 8;
constexpr size_t MBR_COUNT = 12;
constexpr uint8_t GPT_PROTECTIVE = 0xEE;
// An HFS master directory block or HFS+ volume header at byte 1024, and their block size fields.
constexpr size_t HFS_HEADER = 1024;
constexpr size_t HFS_BLOCK_SIZE = 20;
constexpr size_t HFS_PLUS_BLOCK_SIZE = 40;

// The MBR's partitions, when sector 0 holds a sound one; a GPT when it is protective.
void read_mbr(const uint8_t* s, std::vector<Mbr_Partition>& partitions,
              std::vector<Foreign_Structure>& foreign)
{
    if (s[510] != 0x55 || s[511] != 0xAA)
        return;
    std::vector<Mbr_Partition> found;
    for (int slot = 0; slot < 4; ++slot) {
        const uint8_t* e = s + MBR_TABLE + slot * MBR_ENTRY;
        if (e[MBR_TYPE] == 0 && read_le32(e + MBR_COUNT) == 0)
            continue;
        // Only a boot indicator of 0 or 0x80 makes a partition table rather than boot code.
        if (e[0] != 0 && e[0] != 0x80)
            return;
        if (e[MBR_TYPE] == GPT_PROTECTIVE || std::memcmp(s + 512, "EFI PART", 8) == 0) {
            foreign.push_back({"a GPT partition table, which is not moved: EFI firmware and readers of "
                               "its partitions will see moved files wrong"});
            return;
        }
        found.push_back({slot, read_le32(e + MBR_START), read_le32(e + MBR_COUNT)});
    }
    partitions = found;
}

// Whether the system area holds an HFS master directory block or an HFS+ volume header at byte
// 1024 (Apple Inside Macintosh: Files, 2-60; Technical Note TN1150): the signature, and an
// allocation block size that is a multiple of 512 (HFS) or a power of two of at least 512 (HFS+).
bool hfs_volume(const uint8_t* s)
{
    const uint8_t* v = s + HFS_HEADER;
    if (v[0] == 'B' && v[1] == 'D') {
        const uint32_t block = read_be32(v + HFS_BLOCK_SIZE);
        return block != 0 && block % 512 == 0;
    }
    const bool plus = (v[0] == 'H' && v[1] == '+' && read_be16(v + 2) == 4) ||
                      (v[0] == 'H' && v[1] == 'X' && read_be16(v + 2) == 5);
    const uint32_t block = read_be32(v + HFS_PLUS_BLOCK_SIZE);
    return plus && block >= 512 && (block & (block - 1)) == 0;
}

}  // namespace

uint64_t mbr_start_field(int slot)
{
    return MBR_TABLE + static_cast<uint64_t>(slot) * MBR_ENTRY + MBR_START;
}

uint64_t mbr_count_field(int slot)
{
    return MBR_TABLE + static_cast<uint64_t>(slot) * MBR_ENTRY + MBR_COUNT;
}

Mbr_Partition moved_partition(const Mbr_Partition& p, const Sector_Shift& shift)
{
    const uint64_t start = uint64_t(shift.start) * 4, count = uint64_t(shift.count) * 4;
    Mbr_Partition q = p;
    if (p.start >= start)
        q.start = static_cast<uint32_t>(p.start + count);
    else if (uint64_t(p.start) + p.count > start)
        q.count = static_cast<uint32_t>(p.count + count);
    return q;
}

bool find_foreign_structures(const Image_File& image, const std::vector<uint32_t>& set_ends,
                             std::vector<Mbr_Partition>& partitions,
                             std::vector<Foreign_Structure>& foreign, std::string* err)
{
    partitions.clear();
    foreign.clear();
    uint8_t s[SECTOR_BYTES];
    if (!read_image(image, 0, s, sizeof s, "the system area", err))
        return false;
    read_mbr(s, partitions, foreign);
    // Apple partition map: driver descriptor "ER" at byte 0, a map entry "PM" in block 1
    // of 512 or of 2048 bytes.
    bool apple = false;
    if (s[0] == 'E' && s[1] == 'R') {
        apple = s[512] == 'P' && s[513] == 'M';
        uint8_t b[2];
        if (!apple && image.length >= 2 * SECTOR_BYTES &&
            read_image(image, SECTOR_BYTES, b, sizeof b, "the system area", err))
            apple = b[0] == 'P' && b[1] == 'M';
    }
    if (apple)
        foreign.push_back({"an Apple partition map (and the HFS+ volume it may hold), which is not "
                           "moved: macOS and other readers of its partitions will see moved files wrong"});
    else if (hfs_volume(s))
        foreign.push_back({"an HFS volume (an ISO 9660/HFS hybrid), which is not moved: macOS and other "
                           "readers of its HFS side will see moved files wrong"});

    // libisofs writes its first checksum tag right after a descriptor set.
    for (uint32_t end : set_ends) {
        const uint64_t off = sector_offset(end + 1);
        if (off + SECTOR_BYTES > image.length)
            continue;
        if (!read_image(image, off, s, sizeof s, "the sector after the volume descriptors", err))
            return false;
        if (std::memcmp(s, "libisofs_", 9) == 0) {
            foreign.push_back({"libisofs MD5 checksum tags, which are not updated: xorriso -check_md5 "
                               "will report the new image as damaged"});
            break;
        }
    }
    return true;
}
