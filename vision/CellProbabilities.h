// The reader's answer for one board: for each of the 81 cells in puzzle
// reading order (top row first, left to right), the probability of each
// class: 0 = empty, 1..9 = that digit. Rows of a cell sum to about 1.
#pragma once

#include <array>

namespace vision {

using CellProbabilities = std::array<std::array<float, 10>, 81>;

}  // namespace vision
