#include "disc/geometry.h"

#include <initializer_list>

uint32_t detect_sector_size(uint64_t length)
{
    for (uint32_t size : {2048u, 2352u, 2336u})
        if (length % size == 0)
            return size;
    return 0;
}
