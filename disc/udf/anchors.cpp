#include "disc/udf/anchors.h"

#include "disc/udf/layout.h"

bool anchor_place(uint64_t sector, uint64_t image_sectors, uint64_t partition_end)
{
    if (sector == UDF_ANCHOR_SECTOR || sector + 1 == image_sectors || sector + 256 == image_sectors)
        return true;
    // genisoimage also puts one in the partition's last block.
    const uint64_t tail = partition_end > 0 ? partition_end - 1 : 0;
    return sector >= tail && sector < image_sectors && image_sectors - tail <= ANCHOR_TAIL_LIMIT;
}
