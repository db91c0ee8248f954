// Grid candidates rebuilt from its 3 x 3 boxes, for a grid whose outline is
// no contour of its own (a border cut by the picture's edge, printed faint
// or in colour, or running into print beside it) while its box lines, heavy
// and whole, outline the boxes.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "vision/LatticeFit.h"

namespace vision {

// From quadrilaterals that were no grid themselves (picture coordinates):
// each taken as one box of a grid at each of the nine places it could hold,
// extended through its own perspective; a place counts the other
// quadrilaterals of a box's size that lie on its boxes. The grids at least
// two boxes agree on, most agreed first, at most `limit`.
std::vector<Quad> QuadsOfBoxes(const std::vector<Quad>& quads, cv::Size picture, size_t limit);

}  // namespace vision
