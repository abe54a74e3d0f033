#include "ops/warnings.h"

#include "ops/half_patch.h"
#include "ops/whole_image.h"

std::vector<std::string> image_warnings(const Volume_Map& map, const char* name, bool in_place)
{
    std::vector<std::string> lines;
    const std::string padding = missing_padding_warning(map, name);
    if (!padding.empty())
        lines.push_back(padding);
    const std::string half = half_patch_warning(map, name);
    if (!half.empty())
        lines.push_back(half);
    if (in_place)
        return lines;
    for (const Foreign_Structure& f : map.foreign)
        lines.push_back(std::string("Warning: ") + name + " has " + f.text);
    return lines;
}
