#pragma once
// Whether an image holds all of its volume: a download or copy cut short lacks the sectors of
// its last files, which a new image or a patch would take for zeros.

#include <string>

#include "disc/image.h"
#include "disc/map_types.h"

// Checks that every structure and file extent of the map (both sides of a bridge image) lies
// inside the image (called name). Gives false with the error line: the image is incomplete,
// how many sectors it holds of how many its volume needs, and the first files cut or lost.
bool check_whole_image(const Volume_Map& map, const char* name, std::string* err);

// The error line for an image whose map could not be built (why): when the image is shorter
// than the volume space its primary descriptor gives, it is told as incomplete with the reason
// after it; otherwise "Error: " and the reason.
std::string unreadable_image_error(const Image_File& image, const std::string& why);

// The warning for an image that ends before its volume space says but holds every structure:
// only free space is missing at its end. Empty when nothing is missing.
std::string missing_padding_warning(const Volume_Map& map, const char* name);
