// The 10 x 10 line crossings of a grid, located in the candidate rectified.
//
// A quadrilateral (picture TL, TR, BR, BL) is warped onto a square of 9 x 9
// cells of `cell` pixels with a margin of one cell. There every line is
// searched piece by piece: horizontal line i in each of its nine segments
// (between vertical lines j and j + 1) as the peak of the darkness profile
// across it, near where a prior puts it (the regular grid, or the last
// frame's lattice). A curved or folded page moves each piece on its own, so
// every crossing lands on the printed one, and each cell is later mapped
// through its own four corners.
#pragma once

#include <array>
#include <optional>

#include <opencv2/core.hpp>

#include "vision/Lattice.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace vision {

using Quad = std::array<cv::Point2f, 4>;  // TL, TR, BR, BL

struct RectifiedGrid {
    cv::Mat grey;            // CV_8U, size x size
    cv::Matx33d toPicture;   // rectified -> picture coordinates
    int cell = 16;
    int margin = 16;
    int size = 0;
    bool reduced = false;    // warped from the reduced grey (coarser than the picture's detail)
};

// What the profiles across the lines show. Index [o][line][segment]: o = 0
// horizontal lines (position = y), o = 1 vertical lines (position = x).
struct LineEvidence {
    float expected[2][10][9]{};  // where the prior put the piece
    float pos[2][10][9]{};       // sub-pixel position of the peak, rectified pixels
    float strength[2][10][9]{};  // mean darkness along the peak row
    float mass[2][10][9]{};      // ink across the peak above its shoulders (thickness)
    bool seen[2][10][9]{};       // a narrow, strong peak near the line
    bool present[2][10][9]{};    // ... and where the other pieces put the line
    int presentCount = 0;        // of 180
    int midPresent = 0;          // line pieces halfway between lines, of 162
    float medianStrength = 0;    // of all line pieces
    float thinStrength = 0;      // of the cell lines' pieces
    float boxLineRatio = 0;      // box lines' mass over thin lines' mass
};

// Whether a reduced picture of `factor` shows cells of `cellSide` picture
// pixels well enough to fit their lines in (RectifyQuad takes it then).
bool ReducedLevelServes(double cellSide, int factor);

// Warps the quadrilateral from the reduced grey (may be null) when its cells
// are large enough there, else from the picture around the quad (each 2 x 2
// block averaged where cells span 40 pixels or more). False for a degenerate
// quad.
bool RectifyQuad(const PictureSource& src, const ReducedGrey* reduced, const Quad& quad,
                 RectifiedGrid& out);

// What a line's darkness is measured against. The mean of a cell either side
// is steady under noise, but a light step beside a line (a fold's shadow, a
// shadow's edge) lifts that mean, and heavy box lines and digits darken it,
// so a faint line beside them vanishes; the paper just beside it (the
// closing across the line, a third of a cell) sees the line whatever lies
// around it.
enum class LineDarkness { kAgainstMean, kAgainstPaperBeside };

// Profiles every line piece; `prior` (picture coordinates, may be null) says
// where the lines were last seen, `reach` how far from there (share of a
// cell) a piece is searched.
void AnalyseLines(const RectifiedGrid& grid, const Lattice* prior, LineEvidence& out, float reach = 0.35f,
                  LineDarkness darkness = LineDarkness::kAgainstMean);

// How far the lines moved from where the prior put them, in cells: the
// median move across the horizontal and across the vertical lines' pieces
// seen, together. A page at rest or drifting reads near 0, one that moved
// beyond a follow's reach reads its pieces found on print near the search's
// edge; 0 when too few pieces were seen to say.
float LinesMovedFromPrior(const LineEvidence& ev, int cell);

// The crossings in picture coordinates; pieces that showed no line are
// interpolated along their line, bent as its neighbours bend there, or taken
// from the prior.
Lattice LatticeFromEvidence(const RectifiedGrid& grid, const LineEvidence& ev);

// The lattice fitted again at full detail, its lines searched where it put
// them: a lattice found at the reduced level, or one a bend carried off the
// regular grid, lands on the printed lines. The lattice itself when the
// picture holds too little of it.
Lattice RefineLattice(const PictureSource& src, const Lattice& lattice);

// The crossings of a grid just verified: from the evidence, fitted again
// (RefineLattice) when the page is bent off the quad's regular grid or
// enough line pieces were missed that many crossings rest on a guess.
Lattice FitFoundLattice(const PictureSource& src, const RectifiedGrid& grid, const LineEvidence& ev);

// The quadrilateral ordered TL, TR, BR, BL in the picture, clockwise, the
// edge nearest to horizontal pointing right first.
Quad OrderQuad(const Quad& q);

}  // namespace vision
