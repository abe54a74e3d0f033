// bin2iso: turns a CD image into an ISO 9660 image of 2048-byte sectors holding its data track.

#include <cstdio>
#include <cstring>

#include "convert.h"

namespace {

// Prints how the program is used.
void usage()
{
    printf("Usage: bin2iso [--no-sync] INPUT OUTPUT\n"
           "Converts the data track of a CD image into an ISO 9660 image of 2048-byte sectors.\n"
           "INPUT is a cue sheet (.cue), a CloneCD description (.ccd), a CHD image (.chd, through\n"
           "chdman), a raw image (.bin, .img: 2352-byte sectors of mode 1 or 2, 2336-byte sectors of\n"
           "mode 2) or an ISO image of 2048-byte sectors, which is copied unchanged. Every sector is\n"
           "checked and mended by its error correction code where it can be; audio tracks and\n"
           "what could not be mended are named.\n"
           "--no-sync leaves the image's way to the disk to the kernel, for an image that is read\n"
           "soon and deleted; OUTPUT must then be a new name.\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage();
        return 0;
    }
    const bool sync = !(argc >= 2 && std::strcmp(argv[1], "--no-sync") == 0);
    if (argc != (sync ? 3 : 4)) {
        usage();
        return 1;
    }
    return convert_image(argv[argc - 2], argv[argc - 1], sync);
}
