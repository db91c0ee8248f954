// A lattice cell's four corners: the one definition the sampler and the
// painter both map a cell through.
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "vision/Lattice.h"

namespace vision {

using CellQuad = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

// Corners of cell (row, col) of a lattice, row and col in 0..8.
inline CellQuad LatticeCell(const Lattice& l, int row, int col) {
    const int k = 10 * row + col;
    return {l.points[k], l.points[k + 1], l.points[k + 11], l.points[k + 10]};
}

}  // namespace vision
