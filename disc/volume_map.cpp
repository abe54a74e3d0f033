#include "disc/volume_map.h"

#include <algorithm>

#include "disc/byte_order.h"
#include "disc/descriptors.h"
#include "disc/el_torito.h"
#include "disc/foreign.h"
#include "disc/geometry.h"
#include "disc/iso_tree.h"
#include "disc/map_builder.h"
#include "disc/overlaps.h"
#include "disc/tree_agreement.h"
#include "disc/udf/udf.h"

namespace {

// Adds the El Torito catalog of a boot record and the boot images it names.
bool add_boot_catalog(Map_Builder& b, const Volume_Descriptor& v, std::string* err)
{
    Boot_Catalog catalog;
    if (!read_boot_catalog(b.image, v.boot_catalog, catalog, err))
        return false;
    const int c = add_extent(b, Extent_Kind::Boot_Catalog, v.boot_catalog, sector_offset(catalog.sectors),
                             "El Torito boot catalog");
    add_pointer(b, c, pointer_at(sector_offset(v.sector) + VD_BOOT_CATALOG, Field_Form::Le32));
    for (size_t n = 0; n < catalog.images.size(); ++n) {
        const Boot_Image& image = catalog.images[n];
        const int i = add_extent(b, Extent_Kind::Boot_Image, image.lba, sector_offset(image.sectors),
                                 "El Torito boot image " + std::to_string(n + 1));
        add_pointer(b, i, pointer_at(image.field, Field_Form::Le32));
        if (image.info_field != 0)
            add_pointer(b, i, pointer_at(image.info_field, Field_Form::Le32));
    }
    return true;
}

// The isohybrid boot loader in the MBR names the first boot image in 512-byte sectors.
bool add_hybrid_boot_field(Map_Builder& b, std::string* err)
{
    if (b.map.partitions.empty())
        return true;
    uint8_t bytes[4];
    if (!read_image(b.image, MBR_BOOT_IMAGE_FIELD, bytes, sizeof bytes, "the system area", err))
        return false;
    const uint64_t named = read_le32(bytes);
    for (size_t i = 0; i < b.map.extents.size(); ++i) {
        const Map_Extent& e = b.map.extents[i];
        if (e.kind == Extent_Kind::Boot_Image && named != 0 && named == uint64_t(e.lba) * 4) {
            add_pointer(b, static_cast<int>(i), pointer_at(MBR_BOOT_IMAGE_FIELD, Field_Form::Le32_512));
            break;
        }
    }
    return true;
}

// Adds every hierarchy and boot catalog of the descriptors; set_ends gets the sectors that end
// the descriptor sets.
bool add_descriptors(Map_Builder& b, const std::vector<Volume_Descriptor>& descriptors,
                     std::vector<uint32_t>& set_ends, std::string* err)
{
    for (const Volume_Descriptor& v : descriptors) {
        b.map.fixed_last = std::max(b.map.fixed_last, v.sector);
        if (v.type == VD_TERMINATOR)
            set_ends.push_back(v.sector);
        if ((v.type == VD_PRIMARY || v.type == VD_SUPPLEMENTARY) && !add_hierarchy(b, v, err))
            return false;
        if (v.type == VD_BOOT_RECORD && v.boot_catalog != 0 && !add_boot_catalog(b, v, err))
            return false;
    }
    if (set_ends.empty())
        set_ends.push_back(descriptors.back().sector);
    return true;
}

}  // namespace

bool build_volume_map(const Image_File& image, const char* file_name, Volume_Map* map, std::string* err)
{
    *map = Volume_Map{};
    map->image_bytes = image.length;
    map->file_name = file_name;
    std::vector<Volume_Descriptor> descriptors;
    if (!read_volume_descriptors(image, descriptors, err))
        return false;
    map->root_lba = descriptors[0].root_lba;
    map->root_size = descriptors[0].root_size;
    Map_Builder b{image, *map, {}, {}, {}, {}, {}, {}, {}, {}};
    std::vector<uint32_t> set_ends;
    std::vector<uint32_t> descriptor_sectors;
    for (const Volume_Descriptor& v : descriptors)
        descriptor_sectors.push_back(v.sector);
    std::string why;
    const bool ok = add_descriptors(b, descriptors, set_ends, &why) &&
                    find_foreign_structures(image, set_ends, map->partitions, map->foreign, &why) &&
                    add_hybrid_boot_field(b, &why) && add_udf_volume(b, set_ends, &why);
    if (ok)
        resolve_directory_fields(b);
    if (!ok || !check_structures_apart(*map, descriptor_sectors, &why) || !check_trees_match_path_tables(b, &why)) {
        *err = image.name + ": " + why;
        return false;
    }
    return true;
}
