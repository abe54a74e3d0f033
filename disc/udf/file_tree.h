#pragma once
// The UDF file tree (ECMA-167 part 4): the file set descriptor and, from its root and stream
// directories, every file entry, allocation extent, directory and data extent, each with the
// fields that name it.

#include <string>

#include "disc/udf/reader.h"

// Reads the file set descriptor at the block the logical volume named and the trees below it;
// in the root directory the first file named b.map.file_name is noted (udf.named_file). Gives
// false with a reason when a structure is damaged or of a kind that cannot be moved.
bool read_file_tree(Udf_Reader& r, std::string* err);
