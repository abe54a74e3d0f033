#include "disc/udf/udf.h"

#include "disc/geometry.h"
#include "disc/udf/layout.h"
#include "disc/udf/file_tree.h"
#include "disc/udf/reader.h"
#include "disc/udf/volume.h"

bool add_udf_volume(Map_Builder& b, const std::vector<uint32_t>& set_ends, std::string* err)
{
    Udf_Reader r{b};
    bool vrs = false;
    if (!recognised(r, set_ends, &vrs, err))
        return false;
    Udf_Anchor first{};
    std::string why;
    if (b.image.length < sector_offset(UDF_ANCHOR_SECTOR + 1) || !read_anchor(r, UDF_ANCHOR_SECTOR, &first, &why)) {
        if (!vrs)
            return true;  // no UDF at all
        *err = why.empty() ? "the UDF volume has no anchor at sector 256" : why;
        return false;
    }
    Udf_Volume& udf = b.map.udf;
    udf.present = true;
    udf.anchors.push_back(first);
    if (!read_sequences(r, first, err))
        return false;
    udf.partition_start = r.partition_start;
    udf.partition_length = r.partition_length;
    read_further_anchors(r);
    return read_integrity_sequences(r, err) && read_file_tree(r, err);
}
