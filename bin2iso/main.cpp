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
           "chdman; CD or DVD), a raw image (.bin, .img, .mdf: 2352-byte sectors of mode 1 or 2,\n"
           "2448-byte sectors with subchannel, 2336-byte sectors of mode 2) or an ISO image of\n"
           "2048-byte sectors, which is copied unchanged. Every sector is checked and mended by its\n"
           "error correction code where it can be; audio tracks and what could not be mended are\n"
           "named, and an image that lacks files of its volume is refused.\n"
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
