#pragma once
// The UDF side of a UDF bridge image (ECMA-167 parts 3 and 4, OSTA UDF 1.02 to 2.01): the
// anchors, both volume descriptor sequences, the integrity sequence, the file set descriptor,
// and from the root every file entry, allocation extent, directory and data extent, each
// with the fields that name it, added to the volume map.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/map_builder.h"

// Adds the UDF structures to the map when the image has them (a volume recognition sequence
// after one of the descriptor sets ending at set_ends, or an anchor at sector 256). Gives
// false with a reason when they are damaged, or of a kind that cannot be moved (a metadata,
// virtual or sparable partition, more than one partition, strategy 4096 file entries).
bool add_udf_volume(Map_Builder& b, const std::vector<uint32_t>& set_ends, std::string* err);
