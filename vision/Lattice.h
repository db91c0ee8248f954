// The robust engine's picture of a grid: its 10 x 10 line crossings.
//
// Coordinates are picture coordinates: origin at the centre of the top-left
// pixel of the picture, x right, y down, in full-resolution pixels (frames
// arrive bottom-up, so buffer row = height - 1 - y). points[10 * r + c] is the
// crossing of horizontal line r (0 = topmost in the picture) and vertical
// line c (0 = leftmost in the picture). Cell (r, c) of the picture has the
// corners 10r+c, 10r+c+1, 10(r+1)+c+1, 10(r+1)+c.
//
// The picture's order need not be the puzzle's: a page may lie at any quarter
// turn, and the reading decides which (RotateLattice).
#pragma once

#include <array>

#include <opencv2/core/types.hpp>

namespace vision {

struct Lattice {
    std::array<cv::Point2f, 100> points{};
    // The outer edge of the border at the four corners (TL, TR, BR, BL, in
    // the same order as points 0, 9, 99, 90), where the lines' outer sides
    // meet; measured at full resolution, so known only when outerKnown.
    std::array<cv::Point2f, 4> outer{};
    bool outerKnown = false;
};

// The grid's four outer corners in the lattice's order: the border's outer
// edge where it was measured, else the border's crossings.
inline std::array<cv::Point2f, 4> OuterCorners(const Lattice& l) {
    if (l.outerKnown) return l.outer;
    return {l.points[0], l.points[9], l.points[99], l.points[90]};
}

// The lattice seen after turning the page by quarterTurns * 90 degrees
// counter-clockwise: crossing (r, c) of the result is the crossing that
// reads as row r, column c of a puzzle printed at that turn.
inline Lattice RotateLattice(const Lattice& in, int quarterTurns) {
    const int k = ((quarterTurns % 4) + 4) % 4;
    Lattice out;
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            int sr = r, sc = c;
            for (int i = 0; i < k; ++i) {
                // one counter-clockwise quarter turn of the page: the puzzle's
                // top row lies along the picture's left column, read upwards
                const int nr = 9 - sc, nc = sr;
                sr = nr;
                sc = nc;
            }
            out.points[10 * r + c] = in.points[10 * sr + sc];
        }
    }
    // each quarter turn brings the bottom-left corner to the top-left
    for (int i = 0; i < 4; ++i) out.outer[size_t(i)] = in.outer[size_t((i + 3 * k) % 4)];
    out.outerKnown = in.outerKnown;
    return out;
}

}  // namespace vision
