#pragma once
// A disc as the files that describe an image give it: its tracks and where each is stored.

#include <cstdint>
#include <string>
#include <vector>

// What a track holds.
enum class Track_Kind : uint8_t { Audio, Mode1, Mode2 };

// One track and where its sectors are stored.
struct Track {
    int number = 0;
    Track_Kind kind = Track_Kind::Audio;
    uint32_t sector_size = 2352;  // 2352 (raw), 2448 (raw and subchannel), 2336 (mode 2 without sync and header) or 2048
    std::string file;             // the file that stores it
    uint64_t first = 0;           // byte of its first stored sector (INDEX 00 where stored)
    uint64_t start = 0;           // byte of INDEX 01
    uint64_t end = 0;             // byte where its stored sectors end
    int64_t lba = 0;              // disc LBA of INDEX 01
    int line = 0;                 // line of its description, for messages (0: none)
    // Frames from the start of its file to its first stored sector and to INDEX 01, where a
    // cue sheet gives them in time (-1 otherwise: the bytes above are all there is).
    int64_t first_frame = -1;
    int64_t start_frame = -1;
};

// The tracks of a disc image, in order.
struct Disc {
    std::vector<Track> tracks;
    std::vector<std::string> files;  // the description and every file it names
};

// The tracks [from, to) that share the file of track i.
void tracks_of_file(const Disc& disc, size_t i, size_t& from, size_t& to);

// Sets the bytes of the tracks [from, to) of one file of file_bytes from their frames: each
// span in the sector size of the track it belongs to; a track ends where the next one begins,
// the last at the file's end. Gives false with fault ("line N: ...") when a track begins past
// the end of its file.
bool lay_out_file(std::vector<Track>& tracks, size_t from, size_t to, uint64_t file_bytes, std::string* fault);

// The mode of a track as a cue sheet writes it: "MODE1/2352", "MODE2/2336", "AUDIO".
std::string mode_name(const Track& t);

// Stored sectors of a track from its first stored sector to its end.
inline uint64_t stored_sectors(const Track& t)
{
    return (t.end - t.first) / t.sector_size;
}
