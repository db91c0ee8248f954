// Finds a Sudoku grid in a picture.
//
// Candidates come from the reduced grey: an adaptive threshold, its contours,
// and of those the convex quadrilaterals large enough to hold a grid
// (several thresholds, the next only when the first finds nothing). A
// candidate is taken only when the rectified inside shows a Sudoku's line
// structure: ten lines each way at the ninths, nothing line-like halfway
// between them, and box lines every third heavier than the cell lines. So a
// calendar, a chessboard, graph paper, a page of text or a 6 x 6 puzzle is
// never taken for one. Last, the thresholds are taken again with the
// picture mirrored beyond its edges, for a grid whose border lies on an edge
// or is cut by it. A grid found afresh has its outer corners measured in
// the full picture (CornerRefinement); a followed one carries them along.
#pragma once

#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/GridVerification.h"
#include "vision/Lattice.h"
#include "vision/LatticeFit.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace vision {

// The reduced picture's long side, pixels.
constexpr int kSearchLongSide = 400;

// What a search looked at, for the diagnostic overlays and the tools.
struct GridSearchTrace {
    cv::Mat threshold;             // reduced, 255 = ink (the first threshold tried)
    int factor = 1;
    std::vector<Quad> candidates;  // picture coordinates
};

// Verifies a quadrilateral (picture coordinates) and fits its lattice. Without
// a prior the quad may come in any order and is put in picture order, its
// lines judged in `reduced` where that shows them (and once more in full
// detail when only the thin lines failed there); with one (where the lines
// were last seen) it is taken in the prior's order and judged in full detail,
// and given up at the first look when its lines moved more than `maxMove`
// cells from it (0: however far).
std::optional<Lattice> FitVerified(const PictureSource& src, const ReducedGrey* reduced,
                                   const Quad& quad, const Lattice* prior, float maxMove = 0);

// A fresh search of the whole picture. `scratch` keeps its buffers from call
// to call; `trace` may be null. `reduced`: scratch already holds this very
// picture reduced by ReductionFactor(..., kSearchLongSide), as a tracker
// that just failed to follow a page has it; it is not reduced again.
// `filled` (may be null) says whether the grid found is printed in every
// cell: found only when no puzzle's grid verified.
std::optional<Lattice> SearchGrid(const PictureSource& src, ReducedGrey& scratch,
                                  GridSearchTrace* trace, bool reduced = false, bool* filled = nullptr);

// The search's first threshold of a reduced picture: the ink the black-pixels
// view shows.
void SearchInk(const cv::Mat& reducedGrey, cv::Mat& ink);

// The least side, both ways, of an outline the search looks at in a reduced picture.
double SearchMinSide(const cv::Mat& reducedGrey);

// The lattice of the grid in a top-down BGR (or BGRA) picture, in the
// picture's own order (RotateLattice gives the puzzle's); nullopt when there
// is no grid. For tools that cut cells out of photos.
std::optional<Lattice> FindLattice(const cv::Mat& bgrTopDown);

}  // namespace vision
