// Cuts the cells of a lattice out of a frame into the digit network's input.
//
// The one definition of that input, mirrored step for step by the training
// program (tools/train-digits/cellnorm.py; tests/vision/fixtures/cellnorm.txt
// is a case computed there that this code must reproduce):
//  1. a cell is the quadrilateral of its four crossings, top-left, top-right,
//     bottom-right, bottom-left in the lattice's reading order;
//  2. a homography (double precision) takes the unit square onto it; sample
//     (i, j) of the kCellSize x kCellSize patch lies at u = m + (j + 0.5) s,
//     v = m + (i + 0.5) s, m = kCellMargin, s = (1 - 2m) / kCellSize: the
//     cell without a thin band along its edges, where grid lines are and no
//     digit is;
//  3. grey is the integer luma (1868 B + 9617 G + 4899 R + 8192) >> 14 of
//     each pixel (OpenCV's BGR2GRAY), interpolated bilinearly in single
//     precision, the frame's border pixels repeated outside it;
//  4. with m the patch's mean and s its standard deviation, the input is
//     (m - grey) * (1 / max(s, kCellStdFloor)): ink positive, paper near zero.
// A cell whose corners are not finite, lie absurdly far out, or do not form
// a convex quadrilateral of positive area gives an all-zero patch, as does
// every cell of a frame that is empty or whose buffer is too small.
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

#include "frame/Frame.h"
#include "vision/CellQuad.h"
#include "vision/Lattice.h"

namespace vision {

constexpr int kCellSize = 20;
constexpr int kCellPixels = kCellSize * kCellSize;
constexpr double kCellMargin = 0.1;
constexpr float kCellStdFloor = 10.0f;

// The ink test: the standard deviation of the grey over the patch's central
// half (columns kCentreBegin..kCentreEnd-1 of every other row from
// kCentreBegin: a printed digit spans many rows, so half of them see it, at
// half the cost; grey levels). Below kBlankSpread the middle of the cell is
// blank paper: whatever is in its corners (pencilled candidates, a stray
// line), it holds no printed digit.
constexpr int kCentreBegin = kCellSize / 4, kCentreEnd = kCellSize - kCellSize / 4;
constexpr int kCentreRowStep = 2;
constexpr int kCentreSamples = (kCentreEnd - kCentreBegin + kCentreRowStep - 1) / kCentreRowStep * (kCentreEnd - kCentreBegin);
constexpr float kBlankSpread = 4.0f;

// The 81 cells of a lattice, in its reading order (row-major, top row first).
struct CellInputs {
    std::array<float, 81 * kCellPixels> values{};  // cell k at values[k * kCellPixels], row-major
    std::array<bool, 81> valid{};                  // false: broken quadrilateral, all-zero patch
    std::array<float, 81> centreSpread{};          // the ink test's measure, 0 when not valid
};

enum class SampleMode {
    Every,      // every valid cell's patch
    InkedOnly,  // cells failing the ink test keep an all-zero patch (and stay valid)
};

// Writes kCellPixels values to out; false (and zeros) when the cell is broken
// or the frame unusable.
bool SampleCell(const FrameView& frame, const CellQuad& quad, float* out, float* centreSpread = nullptr);

// All 81 cells of `lattice` (whatever its order: the patches follow it).
void SampleCells(const FrameView& frame, const Lattice& lattice, CellInputs& out,
                 SampleMode mode = SampleMode::Every);

// The network's input for a lattice's inked cells alone, one patch after the
// other: for each inked cell (reading order) the patch SampleCells gives it,
// to the bit; the blank cells' patches are neither written nor zeroed.
struct InkedCells {
    std::array<float, 81 * kCellPixels> patches{};  // patch i at patches[i * kCellPixels]; past count: stale
    std::array<int, 81> cells{};                    // patch i's lattice cell
    int count = 0;
    std::array<bool, 81> valid{};           // as CellInputs::valid
    std::array<float, 81> centreSpread{};   // as CellInputs::centreSpread
    std::array<float, 81 * kCentreSamples> centres{};  // scratch: the ink test's samples
};

void SampleInkedCells(const FrameView& frame, const Lattice& lattice, InkedCells& out);

// True when the cell's middle holds ink (centreSpread >= kBlankSpread).
inline bool Inked(const CellInputs& in, int cell) {
    return in.valid[cell] && in.centreSpread[cell] >= kBlankSpread;
}

}  // namespace vision
