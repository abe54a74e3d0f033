#pragma once
// The UDF volume (ECMA-167 part 3): the volume recognition sequence, the anchors, both volume
// descriptor sequences with the partition and the logical volume they describe, and the
// integrity sequence, each descriptor with the fields that name it.

#include <cstdint>
#include <string>
#include <vector>

#include "disc/udf/reader.h"

// Whether a volume recognition sequence (2/8.3) with an NSR descriptor follows one of the
// descriptor sets ending at set_ends. Gives false with err set when a sector cannot be read.
bool recognised(Udf_Reader& r, const std::vector<uint32_t>& set_ends, bool* found, std::string* err);

// Reads the anchor at sector into anchor; gives false with a reason when there is none there.
bool read_anchor(Udf_Reader& r, uint32_t sector, Udf_Anchor* anchor, std::string* err);

// Reads the sequences the anchor names (the reserve one when it has a length), finding the
// partition and the file set's place.
bool read_sequences(Udf_Reader& r, const Udf_Anchor& anchor, std::string* err);

// Adds the further anchors that are sound: at the last sector but 255, and from the end of the
// partition to the last sector (anchor_place, anchors.h).
void read_further_anchors(Udf_Reader& r);

// Reads every integrity sequence the logical volume descriptors named.
bool read_integrity_sequences(Udf_Reader& r, std::string* err);
