// A lattice's cells measured along its lines once the lattice is seen flat:
// the even-cells checks of the search, the tracker and the border mend.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core/types.hpp>

#include "vision/Lattice.h"

namespace vision {

struct CellSidesAlongLines {
    // side[0][k][i]: the height of cell i down column line k; side[1][k][i]:
    // the width of cell i along row line k; median[o][k]: of each line's nine
    float side[2][10][9];
    float median[2][10];
};

// The sides of the 100 crossings `flat` (in the lattice's order); nullopt when
// one is not finite or a line's median is not positive (a folded lattice).
std::optional<CellSidesAlongLines> CellSidesOf(const std::vector<cv::Point2f>& flat);

// The crossings mapped square through the lattice's own four corners (a cell
// side of 1); nullopt when the corners give no plane.
std::optional<std::vector<cv::Point2f>> FlatThroughCorners(const Lattice& l);

}  // namespace vision
