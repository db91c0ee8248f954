// Small value types shared by the analysis stages: lines, grid points,
// the rotation result and the white rectangle.
#pragma once

#include <cstdint>

struct FramePoint {
    int32_t x = 0;
    int32_t y = 0;
};

// A line as (Hough row index, angle in whole degrees). Horizontal form:
// y = (x cos angle + rho - rhoOffset) / sin angle; vertical form: the same
// with x and y exchanged. The caller knows the form from the line's role.
struct HoughLine {
    int32_t rho = 0;
    int32_t angle = 0;
};

// Strongest near-horizontal line of the frame's centre band.
struct RotationResult {
    int32_t rho = 0;    // Hough row index
    int32_t angle = 0;  // whole degrees, 60..120; 90 = unrotated
    int32_t votes = 0;
};

// 10 x 10 grid crossings in frame pixels (rows bottom-up). Entry (r, c) is
// horizontal line r (from the smallest y) crossed with vertical line c (from
// the smallest x), stored at 10 * r + c. Cell (r, c) is the quadrilateral of
// (r, c), (r, c + 1), (r + 1, c), (r + 1, c + 1).
struct GridPoints {
    FramePoint points[100];

    FramePoint& at(int r, int c) { return points[10 * r + c]; }
    const FramePoint& at(int r, int c) const { return points[10 * r + c]; }
};

// The four white strips around the puzzle and their crossings.
struct WhiteRectangle {
    HoughLine low;    // horizontal form, smaller rho
    HoughLine high;   // horizontal form
    HoughLine left;   // vertical form, smaller rho
    HoughLine right;  // vertical form
    FramePoint lowLeft;
    FramePoint lowRight;
    FramePoint highLeft;
    FramePoint highRight;
};
