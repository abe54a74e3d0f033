#pragma once
// Structures kept apart: what holds fields that name sectors may share no sector with another
// such structure, nor lie on a file's data, where moving it would rewrite the file's bytes and
// readers would take the file's bytes for its fields.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_types.h"

// Checks that no two structures that hold fields share a sector, and that none of them, no
// volume descriptor (at the sectors given), UDF anchor or MBR with partitions lies on the data
// of a file of either side. Files may share data with each other and with a boot image, and a
// file that is the boot catalog (begins where it begins, no longer than it) may lie on it. On a
// clash gives false with a reason naming both.
bool check_structures_apart(const Volume_Map& map, const std::vector<uint32_t>& descriptor_sectors,
                            std::string* err);
