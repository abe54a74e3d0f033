#pragma once
// What the new image does not keep of the disc: its other tracks (or, of a lone raw image, the
// sectors after its data track), and the bytes missing from a last sector cut short.

#include <string>
#include <vector>

#include "data_track.h"
#include "plan.h"

// The warning lines for what the image converted from input by plan (tally) leaves out.
std::vector<std::string> left_out_warnings(const Plan& plan, const std::string& input, const Tally& tally);
