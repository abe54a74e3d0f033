// Writes the raw image (2352-byte sectors of mode 2 form 1, with EDC and parity) and cue
// sheet of an ISO image, for the benchmark of bin2iso: make_raw ISO BIN CUE.

#include <cstdio>
#include <vector>

#include "support/raw_cd.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: make_raw ISO BIN CUE\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    FILE* cue = fopen(argv[3], "w");
    if (in == nullptr || out == nullptr || cue == nullptr) {
        perror("make_raw");
        return 1;
    }
    std::vector<uint8_t> data(2048);
    for (int32_t lba = 0; fread(data.data(), 1, data.size(), in) == data.size(); ++lba) {
        const std::vector<uint8_t> sector = fixture::raw_sector(data.data(), lba, fixture::Raw_Kind::Mode2_2352);
        if (fwrite(sector.data(), 1, sector.size(), out) != sector.size()) {
            perror("make_raw");
            return 1;
        }
    }
    const char* name = argv[2];
    for (const char* p = argv[2]; *p != '\0'; ++p)
        if (*p == '/')
            name = p + 1;
    fprintf(cue, "FILE \"%s\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n", name);
    const bool ok = fclose(out) == 0 && fclose(cue) == 0;
    fclose(in);
    return ok ? 0 : 1;
}
