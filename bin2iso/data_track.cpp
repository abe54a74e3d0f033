#include "data_track.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>

#include "fileio/copy.h"
#include "fileio/io.h"
#include "fileio/progress.h"
#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "ecc.h"
#include "lone_image.h"
#include "fileio/interrupt.h"

namespace {

// Sectors read and written per block.
constexpr uint32_t BLOCK_SECTORS = 256;

// Adds sector to the runs, joining it to the last run when it follows it.
void add_to(std::vector<Sector_Run>& runs, uint32_t sector)
{
    if (!runs.empty() && runs.back().first + runs.back().count == sector)
        ++runs.back().count;
    else
        runs.push_back({sector, 1});
}

// Counts a piece of a copy for the progress line; false stops the copy when interrupted.
bool show_progress(uint64_t bytes)
{
    progress_advance(bytes);
    return !interrupted();
}

// The state of one copy.
struct Copy {
    int in, out;
    uint64_t written;  // bytes written to out
    const Track& track;
    const char* out_name;
    Tally& tally;
    std::string* err;
    std::unique_ptr<uint8_t[]> data;  // user data waiting to be written
    uint32_t waiting = 0;             // sectors of it
    bool writeback = true;            // written data starts on its way to the disk at once
};

// Sets the error of a failed read of the input; gives false.
bool read_failed(Copy& c, int rc)
{
    *c.err = "could not read " + c.track.file + ": " +
             (rc == IO_SHORT || rc == IO_CHANGED ? "it became shorter while it was read" : io_reason(rc));
    return false;
}

// Writes the user data waiting; gives false with the error set.
bool flush(Copy& c)
{
    if (c.waiting == 0)
        return true;
    const size_t bytes = static_cast<size_t>(c.waiting) * USER_DATA;
    const int rc = write_full(c.out, c.data.get(), bytes);
    if (rc != 0) {
        *c.err = std::string("could not write ") + c.out_name + ": " + io_reason(rc == IO_SHORT ? EIO : rc);
        return false;
    }
    // Writeback starts at once, so that the sync before the rename has little left to do.
    if (c.writeback)
        sync_file_range(c.out, static_cast<off_t>(c.written), static_cast<off_t>(bytes), SYNC_FILE_RANGE_WRITE);
    c.written += bytes;
    c.waiting = 0;
    return true;
}

// Checks the sector of the track numbered index (its bytes at sector) and takes its data.
bool take(Copy& c, uint8_t* sector, uint64_t index)
{
    Sector_Check check;
    if (c.track.sector_size == MODE2_BODY) {
        check = check_mode2_body(sector);
    } else {
        const uint32_t address = static_cast<uint32_t>(c.track.lba + static_cast<int64_t>(index) + LEAD_FRAMES);
        check = check_raw_sector(sector, address, c.track.kind == Track_Kind::Mode1 ? 1 : 2);
    }
    const uint32_t out_sector = static_cast<uint32_t>(c.tally.sectors);
    switch (check.state) {
    case Sector_State::Good: break;
    case Sector_State::Header_Damaged: ++c.tally.header_damaged; break;
    case Sector_State::Repaired: ++c.tally.repaired; break;
    case Sector_State::Unprotected: ++c.tally.unprotected; break;
    case Sector_State::Misplaced: add_to(c.tally.misplaced, out_sector); break;
    case Sector_State::Unreadable: ++c.tally.unreadable; [[fallthrough]];
    case Sector_State::Unrepaired: add_to(c.tally.unrepaired, out_sector); break;
    }
    if (check.form2)
        add_to(c.tally.form2, out_sector);
    if (out_sector == DESCRIPTOR_SECTOR) {
        c.tally.descriptor = is_primary_descriptor(sector + check.data);
        c.tally.sector16 = check.state;
        if (c.tally.descriptor)
            c.tally.volume_space = read_le32(sector + check.data + VD_VOLUME_SPACE_SIZE);
    }
    std::memcpy(c.data.get() + static_cast<size_t>(c.waiting) * USER_DATA, sector + check.data, USER_DATA);
    ++c.tally.sectors;
    return ++c.waiting < BLOCK_SECTORS || flush(c);
}

// Whether a sector of a lone raw image still belongs to its data track.
bool in_data_track(const Track& track, const uint8_t* sector, uint64_t index)
{
    return has_data_header(sector) && header_address(sector) == track.lba + static_cast<int64_t>(index) + LEAD_FRAMES;
}

// Reads again and takes the held sectors [from, to): sectors without a data header that lie
// inside the data track after all.
bool take_held(Copy& c, uint64_t from, uint64_t to)
{
    uint8_t sector[RAW_SECTOR];
    for (uint64_t i = from; i < to; ++i) {
        const uint64_t at = c.track.start + i * c.track.sector_size;
        // The last sector of an image cut short: what is missing reads as zeros, as above.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof sector, c.track.end - at));
        const int rc = read_full_at(c.in, at, sector, want);
        if (rc != 0)
            return read_failed(c, rc);
        std::memset(sector + want, 0, sizeof sector - want);
        if (at + c.track.sector_size > c.track.end)
            c.tally.missing_bytes = static_cast<uint32_t>(at + c.track.sector_size - c.track.end);
        if (!take(c, sector, i))
            return false;
    }
    return true;
}

// Copies a track of 2048-byte sectors as it is.
bool copy_plain(Copy& c)
{
    uint64_t in_off = c.track.start, out_off = 0;
    const uint64_t bytes = c.track.end - c.track.start;
    Copy_Result r = copy_span(c.in, in_off, c.out, out_off, bytes, show_progress);
    if (r.code == 0 && in_off < c.track.end)
        r = {IO_SHORT, false};
    if (r.code == EINTR && interrupted())
        return false;
    if (r.code != 0 && !r.on_target)
        return read_failed(c, r.code);
    if (r.code != 0) {
        *c.err = std::string("could not write ") + c.out_name + ": " + io_reason(r.code == IO_SHORT ? EIO : r.code);
        return false;
    }
    if (interrupted())
        return false;
    c.tally.sectors = (bytes + USER_DATA - 1) / USER_DATA;
    c.tally.missing_bytes = static_cast<uint32_t>(c.tally.sectors * USER_DATA - bytes);
    // A last sector cut short is made whole with zeros, as the other layouts make it.
    int rc = write_zeros(c.out, out_off, c.tally.missing_bytes, show_progress);
    if (rc == EINTR && interrupted())
        return false;
    if (rc != 0) {
        *c.err = std::string("could not write ") + c.out_name + ": " + io_reason(rc);
        return false;
    }
    uint8_t descriptor[VD_VERSION + 1];
    const uint64_t at = c.track.start + uint64_t(DESCRIPTOR_SECTOR) * USER_DATA;
    rc = at + sizeof descriptor <= c.track.end ? read_full_at(c.in, at, descriptor, sizeof descriptor) : IO_SHORT;
    if (rc != 0 && rc != IO_SHORT)
        return read_failed(c, rc);
    c.tally.descriptor = rc == 0 && is_primary_descriptor(descriptor);
    return true;
}

}  // namespace

uint64_t run_total(const std::vector<Sector_Run>& runs)
{
    uint64_t total = 0;
    for (const Sector_Run& r : runs)
        total += r.count;
    return total;
}

bool open_track(const Track& track, int* fd, std::string* err)
{
    *fd = open(track.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (*fd < 0) {
        *err = "cannot open " + track.file + ": " + io_reason(last_error());
        return false;
    }
    return true;
}

bool copy_data_track(int in, const Track& track, bool find_end, int out, const char* out_name, Tally& tally,
                     std::string* err, bool writeback)
{
    Copy c{in, out, 0, track, out_name, tally, err, std::unique_ptr<uint8_t[]>(new uint8_t[BLOCK_SECTORS * USER_DATA]), 0,
           writeback};
    if (track.sector_size == USER_DATA)
        return copy_plain(c);
    posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    const uint32_t size = track.sector_size;
    const uint64_t bytes = track.end - track.start;
    const uint64_t sectors = (bytes + size - 1) / size;
    const size_t block_bytes = static_cast<size_t>(BLOCK_SECTORS) * size;
    std::unique_ptr<uint8_t[]> raw(new uint8_t[block_bytes]);
    int64_t held_from = -1;  // first sector held back without a data header, or -1
    for (uint64_t i = 0; i < sectors; i += BLOCK_SECTORS) {
        if (interrupted())
            return false;
        const uint64_t n = std::min<uint64_t>(BLOCK_SECTORS, sectors - i);
        const size_t want = static_cast<size_t>(std::min<uint64_t>(n * size, bytes - i * size));
        const int rc = read_full_at(in, track.start + i * size, raw.get(), want);
        if (rc != 0)
            return read_failed(c, rc);
        // The last sector of an image cut short: what is missing reads as zeros.
        std::memset(raw.get() + want, 0, n * size - want);
        const uint32_t missing = static_cast<uint32_t>(n * size - want);
        for (uint64_t j = 0; j < n; ++j) {
            uint8_t* sector = raw.get() + j * size;
            if (find_end && !in_data_track(track, sector, i + j)) {
                if (held_from < 0)
                    held_from = static_cast<int64_t>(i + j);
                continue;
            }
            if (held_from >= 0 && !take_held(c, static_cast<uint64_t>(held_from), i + j))
                return false;
            held_from = -1;
            if (!take(c, sector, i + j))
                return false;
            if (i + j + 1 == sectors)
                tally.missing_bytes = missing;
        }
        progress_advance(want);
    }
    if (held_from >= 0) {
        // Sectors without a data header that the volume still covers are damaged sectors of
        // the track, not what follows it; the volume counts from the disc's start.
        const uint64_t from = static_cast<uint64_t>(held_from);
        const int64_t volume_end = int64_t(tally.volume_space) - std::max<int64_t>(track.lba, 0);
        const uint64_t owed = volume_end > int64_t(tally.sectors) ? uint64_t(volume_end) - tally.sectors : 0;
        const uint64_t to = from + std::min(owed, sectors - from);
        if (!take_held(c, from, to))
            return false;
        tally.left_out = sectors - to;
    }
    return flush(c);
}
