#pragma once
// Where the anchor volume descriptor pointers of a UDF volume are looked for (ECMA-167
// 3/8.4.2.1, and where mastering tools repeat them).

#include <cstdint>

// The most sectors after the partition searched for anchors (genisoimage repeats the anchor
// in every sector of its padding there, and 7z reads them).
constexpr uint32_t ANCHOR_TAIL_LIMIT = 1024;

// Whether anchors are looked for at sector of an image of image_sectors sectors whose UDF
// partition ends before partition_end: at 256, at the last sector and the one 255 before it,
// and in a short run of sectors from the partition's last block to the end.
bool anchor_place(uint64_t sector, uint64_t image_sectors, uint64_t partition_end);
