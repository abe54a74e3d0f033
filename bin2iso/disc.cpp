#include "disc.h"

void tracks_of_file(const Disc& disc, size_t i, size_t& from, size_t& to)
{
    from = i;
    while (from > 0 && disc.tracks[from - 1].file == disc.tracks[i].file)
        --from;
    to = i + 1;
    while (to < disc.tracks.size() && disc.tracks[to].file == disc.tracks[i].file)
        ++to;
}

bool lay_out_file(std::vector<Track>& tracks, size_t from, size_t to, uint64_t file_bytes, std::string* fault)
{
    uint64_t byte = 0;
    int64_t frame = 0;
    uint32_t size = tracks[from].sector_size;
    for (size_t i = from; i < to; ++i) {
        Track& t = tracks[i];
        byte += static_cast<uint64_t>(t.first_frame - frame) * size;
        t.first = byte;
        t.start = byte + static_cast<uint64_t>(t.start_frame - t.first_frame) * t.sector_size;
        byte = t.start;
        frame = t.start_frame;
        size = t.sector_size;
        if (t.start > file_bytes) {
            *fault = "line " + std::to_string(t.line) + ": track " + std::to_string(t.number) +
                     " begins past the end of its file " + t.file;
            return false;
        }
    }
    for (size_t i = from; i < to; ++i)
        tracks[i].end = i + 1 < to ? tracks[i + 1].first : file_bytes;
    return true;
}

std::string mode_name(const Track& t)
{
    if (t.kind == Track_Kind::Audio)
        return "AUDIO";
    return std::string(t.kind == Track_Kind::Mode1 ? "MODE1/" : "MODE2/") + std::to_string(t.sector_size);
}
