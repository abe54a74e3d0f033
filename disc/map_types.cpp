#include "disc/map_types.h"

uint64_t data_lba(const Map_Extent& extent)
{
    return uint64_t(extent.lba) + extent.attribute_sectors;
}

const char* kind_name(Extent_Kind kind)
{
    switch (kind) {
    case Extent_Kind::Path_Table: return "path table";
    case Extent_Kind::Directory: return "directory";
    case Extent_Kind::File: return "file";
    case Extent_Kind::Continuation_Area: return "continuation area";
    case Extent_Kind::Boot_Catalog: return "boot catalog";
    case Extent_Kind::Boot_Image: return "boot image";
    case Extent_Kind::Named_Sector: return "sector";
    case Extent_Kind::Udf_Sequence: return "UDF volume descriptor sequence";
    case Extent_Kind::Udf_Integrity: return "UDF integrity sequence";
    case Extent_Kind::Udf_Space: return "UDF space table";
    case Extent_Kind::Udf_File_Set: return "UDF file set descriptor";
    case Extent_Kind::Udf_File_Entry: return "UDF file entry";
    case Extent_Kind::Udf_Allocation: return "UDF allocation extent";
    case Extent_Kind::Udf_Directory: return "UDF directory";
    case Extent_Kind::Udf_Data: return "UDF data";
    }
    return "structure";
}

std::string describe(const Map_Extent& extent)
{
    switch (extent.kind) {
    case Extent_Kind::File:
    case Extent_Kind::Directory:
        return std::string("the ") + kind_name(extent.kind) + " " + extent.path;
    case Extent_Kind::Named_Sector:
        return "the " + extent.path + " (sector " + std::to_string(extent.lba) + ")";
    case Extent_Kind::Udf_File_Entry:
    case Extent_Kind::Udf_Allocation:
    case Extent_Kind::Udf_Directory:
    case Extent_Kind::Udf_Data:
        return std::string("the ") + kind_name(extent.kind) + " of " + extent.path;
    default:
        return "the " + extent.path;
    }
}
