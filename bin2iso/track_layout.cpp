#include "track_layout.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "ecc.h"
#include "fileio/io.h"
#include "disc/descriptors.h"
#include "lone_image.h"
#include "sector.h"

namespace {

// A layout a data track may have: its sector size, mode, and where its user data begins.
struct Layout {
    uint32_t size;
    Track_Kind kind;
    uint32_t data;
};

// The layouts tried when the sectors carry no sync pattern, after the described one.
constexpr Layout LAYOUTS[] = {
    {USER_DATA, Track_Kind::Mode1, 0},
    {MODE2_BODY, Track_Kind::Mode2, BODY_DATA},
    {RAW_SECTOR, Track_Kind::Mode1, MODE1_DATA},
    {RAW_SECTOR, Track_Kind::Mode2, MODE2_DATA},
};

// Where the user data of a track's sectors begins.
uint32_t data_offset(const Track& t)
{
    if (t.sector_size == RAW_SECTOR)
        return t.kind == Track_Kind::Mode1 ? MODE1_DATA : MODE2_DATA;
    return t.sector_size == MODE2_BODY ? BODY_DATA : 0;
}

// disc with its data track in the given sector size and mode, the bytes of its file laid out
// again; false when the description gives no times to lay them out by, or the track would
// begin past the end of its file.
bool laid_out_as(const Disc& disc, size_t data, uint32_t size, Track_Kind kind, uint64_t file_bytes, Disc& laid)
{
    laid = disc;
    Track& t = laid.tracks[data];
    t.kind = kind;
    if (size == t.sector_size)
        return true;
    if (t.start_frame < 0)
        return false;
    t.sector_size = size;
    size_t from = 0, to = 0;
    tracks_of_file(laid, data, from, to);
    std::string fault;
    return lay_out_file(laid.tracks, from, to, file_bytes, &fault);
}

// Sets err for a failed read of file; gives false.
bool read_failed(const std::string& file, int rc, std::string* err)
{
    *err = "could not read " + file + ": " + io_reason(rc == IO_SHORT ? EIO : rc);
    return false;
}

// Sets holds to whether sector 16 of the track t holds a primary volume descriptor; false
// with err when its file cannot be read.
bool descriptor_in(int fd, const Track& t, bool* holds, std::string* err)
{
    *holds = false;
    uint8_t head[VD_VERSION + 1];
    const uint64_t at = t.start + uint64_t(DESCRIPTOR_SECTOR) * t.sector_size + data_offset(t);
    if (at + sizeof head > t.end)
        return true;
    const int rc = read_full_at(fd, at, head, sizeof head);
    if (rc != 0 && rc != IO_SHORT)
        return read_failed(t.file, rc, err);
    *holds = rc == 0 && is_primary_descriptor(head);
    return true;
}

// Whether most of the first sectors of the track t carry the sync pattern and a data header;
// mode takes the mode most of them give, base the address of its first sector most agree on.
// False with err when the file cannot be read.
bool sectors_are_raw(int fd, const Track& t, bool* raw, Track_Kind* mode, int64_t* base, std::string* err)
{
    const uint64_t want = std::min<uint64_t>(uint64_t(PROBE_SECTORS) * RAW_SECTOR, t.end - t.start);
    std::unique_ptr<uint8_t[]> head(new uint8_t[want + 1]);
    const int rc = read_full_at(fd, t.start, head.get(), want);
    if (rc != 0)
        return read_failed(t.file, rc, err);
    const Raw_Probe probe = probe_raw(head.get(), want);
    *raw = probe.probed > 0 && probe.headed * 2 > probe.probed;
    *mode = probe.mode == 1 ? Track_Kind::Mode1 : Track_Kind::Mode2;
    *base = probe.base;
    return true;
}

// The layout of the track's sectors, laid out in found: raw when most of its first sectors
// carry the sync pattern and a data header; else the first layout, the described one first,
// in which sector 16 holds a primary volume descriptor (known false when there is none). False
// with err when the file cannot be read.
bool find_layout(int fd, const Disc& disc, size_t data, uint64_t file_bytes, Disc& found, bool& known,
                 int64_t& base, std::string* err)
{
    known = true;
    base = -1;
    const Track& described = disc.tracks[data];
    if (laid_out_as(disc, data, RAW_SECTOR, described.kind, file_bytes, found)) {
        bool raw = false;
        Track_Kind mode = described.kind;
        if (!sectors_are_raw(fd, found.tracks[data], &raw, &mode, &base, err))
            return false;
        if (raw) {
            found.tracks[data].kind = mode;
            return true;
        }
        base = -1;
    }
    bool holds = false;
    if (!descriptor_in(fd, described, &holds, err))
        return false;
    if (holds) {
        found = disc;
        return true;
    }
    for (const Layout& l : LAYOUTS) {
        // A 2048-byte track keeps its described mode: nothing in its sectors tells it.
        const Track_Kind kind = l.size == USER_DATA && described.sector_size == USER_DATA ? described.kind : l.kind;
        if (!laid_out_as(disc, data, l.size, kind, file_bytes, found))
            continue;
        if (!descriptor_in(fd, found.tracks[data], &holds, err))
            return false;
        if (holds)
            return true;
    }
    known = false;
    return true;
}

}  // namespace

bool settle_track_layout(Disc& disc, size_t data, Layout_Finding& finding, std::string* err)
{
    const Track& t = disc.tracks[data];
    finding = {"", false};
    const int fd = open(t.file.c_str(), O_RDONLY | O_CLOEXEC);
    const int64_t length = fd < 0 ? -1 : file_size(fd);
    if (length < 0) {
        *err = "cannot open " + t.file + ": " + io_reason(last_error());
        if (fd >= 0)
            close(fd);
        return false;
    }
    Disc found;
    int64_t base = -1;
    const bool read = find_layout(fd, disc, data, static_cast<uint64_t>(length), found, finding.known, base, err);
    close(fd);
    if (!read || !finding.known)
        return read;
    const Track& f = found.tracks[data];
    if (f.sector_size != t.sector_size || f.kind != t.kind)
        finding.found = mode_name(f);
    // Base is the absolute frame address of the track's first stored sector, INDEX 01's.
    Track& moved = found.tracks[data];
    if (base >= 0 && base < LEAD_FRAMES && f.lba == 0) {
        // A stored pregap before a track said to begin the disc: the data begin at 00:02:00.
        finding.pregap_skipped = std::min<uint64_t>(LEAD_FRAMES - base, (moved.end - moved.start) / moved.sector_size);
        moved.start += finding.pregap_skipped * moved.sector_size;
    } else if (base > f.lba + LEAD_FRAMES) {
        // Only later: a session begins past the one before it, never earlier.
        finding.described_lba = f.lba;
        moved.lba = base - LEAD_FRAMES;
    }
    disc = found;
    return true;
}
