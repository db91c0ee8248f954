// Grid fitting: the eight thick grid lines searched in bands, their 16
// crossings, the other 84 points by thirds, the grid overlay and its test.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/AnalysisFrame.h"
#include "analysis/Trig.h"

namespace {

// 32-bit arithmetic with wrap-around, so that a wild grid from a wild
// rectangle gives numbers rather than undefined behaviour. Within range these
// are the plain 32-bit operations.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) - b); }
int32_t Add(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) + b); }
int32_t Third(int32_t from, int32_t to) { return Wrap(static_cast<int64_t>(Sub(to, from)) / 3); }

// Intersection of a vertical-form and a horizontal-form line.
FramePoint Crossing(const HoughLine& v, const HoughLine& h, int32_t rhoOffset) {
    const double sV = SinDeg(v.angle);
    const double cV = CosDeg(v.angle);
    const double sH = SinDeg(h.angle);
    const double cH = CosDeg(h.angle);
    const float kV = static_cast<float>(cV / sV);
    const float bV = static_cast<float>(static_cast<double>(static_cast<int64_t>(v.rho) - rhoOffset) / sV);
    const float kH = static_cast<float>(cH / sH);
    const float bH = static_cast<float>(static_cast<double>(static_cast<int64_t>(h.rho) - rhoOffset) / sH);
    FramePoint p;
    p.x = TruncToInt32((static_cast<double>(kV) * bH + bV) / (1.0 - static_cast<double>(kV) * kH));
    p.y = TruncToInt32(bH + static_cast<double>(kH) * p.x);
    return p;
}

// The points at one third and two thirds between two major points, for one
// coordinate: from + d and to - d with d = (to - from) / 3.
void SplitInThirds(int32_t from, int32_t to, int32_t& first, int32_t& second) {
    const int32_t d = Third(from, to);
    first = Add(from, d);
    second = Sub(to, d);
}

// (v - a0) * (b1 - a1) / (b0 - a0) + a1 with a 32-bit product.
int32_t SegmentCoordinate(int32_t v, int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
    const int32_t product = Wrap(static_cast<int64_t>(Sub(v, a0)) * Sub(b1, a1));
    return Add(Wrap(static_cast<int64_t>(product) / Sub(b0, a0)), a1);
}

// paint(v, SegmentCoordinate(v, ...)) for v in [first, last). When no
// product or difference leaves 32 bits (any segment within reach of a
// frame) the quotient is stepped from point to point rather than divided
// anew: with n = (v - a0) |b1 - a1| and m = b0 - a0 > 0 it is n / m, negated
// for b1 < a1, exactly as the truncating division gives it.
template <typename Paint>
void SegmentPoints(int32_t first, int32_t last, int32_t a0, int32_t a1, int32_t b0, int32_t b1, Paint paint) {
    if (first >= last) return;
    const int64_t d = static_cast<int64_t>(b1) - a1;
    const int64_t m = static_cast<int64_t>(b0) - a0;
    const int64_t magnitude = d < 0 ? -d : d;
    const int64_t vFirst = static_cast<int64_t>(first) - a0;
    const int64_t vLast = static_cast<int64_t>(last) - 1 - a0;
    const bool exact = m > 0 && m <= INT32_MAX && magnitude <= INT32_MAX && vFirst >= 0 && vLast <= INT32_MAX &&
                       vLast * magnitude <= INT32_MAX;
    if (!exact) {
        for (int32_t v = first; v < last; ++v) paint(v, SegmentCoordinate(v, a0, a1, b0, b1));
        return;
    }
    int64_t q = vFirst * magnitude / m;
    int64_t r = vFirst * magnitude % m;
    const int64_t stepQ = magnitude / m;
    const int64_t stepR = magnitude % m;
    for (int32_t v = first; v < last; ++v) {
        paint(v, Add(static_cast<int32_t>(d < 0 ? -q : q), a1));
        q += stepQ;
        r += stepR;
        if (r >= m) {
            r -= m;
            ++q;
        }
    }
}

}  // namespace

bool CAnalysisFrame::FitGrid(const WhiteRectangle& rect) {
    const int32_t a = rect.left.angle;
    const FramePoint lowLeft = rect.lowLeft;
    const FramePoint lowRight = rect.lowRight;
    const FramePoint highLeft = rect.highLeft;
    const FramePoint highRight = rect.highRight;
    const int32_t leftHeight = highLeft.y - lowLeft.y;
    const int32_t rightHeight = highRight.y - lowRight.y;
    const int32_t lowWidth = lowRight.x - lowLeft.x;
    const int32_t highWidth = highRight.x - highLeft.x;

    HoughLine verticalLines[10];
    HoughLine horizontalLines[10];
    constexpr int32_t kVertical = 1;
    constexpr int32_t kHorizontal = 0;

    // The borders, just inside the white strips.
    FindBandLine(rect.left.rho, a, (rect.right.rho - rect.left.rho) / 9, lowLeft.y + leftHeight / 9,
                 highLeft.y - leftHeight / 9, 4, kVertical, verticalLines[0]);
    FindBandLine(rect.right.rho, a, (rect.left.rho - rect.right.rho) / 9, lowRight.y + rightHeight / 9,
                 highRight.y - rightHeight / 9, 4, kVertical, verticalLines[9]);

    // The inner box lines, a third and two thirds of the way between them.
    const int32_t v0 = verticalLines[0].rho;
    const int32_t a0 = verticalLines[0].angle;
    const int32_t dv = verticalLines[9].rho - v0;
    const int32_t da = verticalLines[9].angle - a0;
    const double dvf = dv;
    FindBandLine(v0 + TruncToInt32(dvf / 3 - dvf / 26), a0 + da / 3, dv / 13,
                 lowLeft.y + (lowRight.y - lowLeft.y) / 3 + leftHeight / 7,
                 highLeft.y + (highRight.y - highLeft.y) / 3 - leftHeight / 7, 2, kVertical, verticalLines[3]);
    FindBandLine(v0 + TruncToInt32(2 * dvf / 3 - dvf / 26), a0 + (2 * da) / 3, dv / 13,
                 lowLeft.y + (2 * (lowRight.y - lowLeft.y)) / 3 + leftHeight / 7,
                 highLeft.y + (2 * (highRight.y - highLeft.y)) / 3 - leftHeight / 7, 2, kVertical,
                 verticalLines[6]);

    FindBandLine(rect.high.rho, 180 - a, (rect.low.rho - rect.high.rho) / 11, highLeft.x + highWidth / 9,
                 highRight.x - highWidth / 9, 4, kHorizontal, horizontalLines[9]);
    FindBandLine(rect.low.rho, 180 - a, (rect.high.rho - rect.low.rho) / 9, lowLeft.x + lowWidth / 9,
                 lowRight.x - lowWidth / 9, 4, kHorizontal, horizontalLines[0]);

    const int32_t h0 = horizontalLines[0].rho;
    const int32_t b0 = horizontalLines[0].angle;
    const int32_t dh = horizontalLines[9].rho - h0;
    const int32_t db = horizontalLines[9].angle - b0;
    const double dhf = dh;
    FindBandLine(h0 + TruncToInt32(dhf / 3 - dhf / 25), b0 + db / 3, dh / 12,
                 lowLeft.x + (highLeft.x - lowLeft.x) / 3 + lowWidth / 7,
                 lowRight.x + (highRight.x - lowRight.x) / 3 - lowWidth / 7, 2, kHorizontal, horizontalLines[3]);
    FindBandLine(h0 + TruncToInt32(2 * dhf / 3 - dhf / 25), b0 + (2 * db) / 3, dh / 12,
                 lowLeft.x + (2 * (highLeft.x - lowLeft.x)) / 3 + lowWidth / 7,
                 lowRight.x + (2 * (highRight.x - lowRight.x)) / 3 - lowWidth / 7, 2, kHorizontal,
                 horizontalLines[6]);

    // The 16 crossings of the thick lines.
    for (int i = 0; i <= 9; i += 3)
        for (int j = 0; j <= 9; j += 3)
            gridPoints.at(j, i) = Crossing(verticalLines[i], horizontalLines[j], rhoOffset);

    // Thirds along the major rows, then along the major columns.
    for (int j = 0; j <= 9; j += 3) {
        for (int c0 = 0; c0 < 9; c0 += 3) {
            const FramePoint p0 = gridPoints.at(j, c0);
            const FramePoint p3 = gridPoints.at(j, c0 + 3);
            SplitInThirds(p0.x, p3.x, gridPoints.at(j, c0 + 1).x, gridPoints.at(j, c0 + 2).x);
            SplitInThirds(p0.y, p3.y, gridPoints.at(j, c0 + 1).y, gridPoints.at(j, c0 + 2).y);
        }
    }
    for (int i = 0; i <= 9; i += 3) {
        for (int r0 = 0; r0 < 9; r0 += 3) {
            const FramePoint p0 = gridPoints.at(r0, i);
            const FramePoint p3 = gridPoints.at(r0 + 3, i);
            SplitInThirds(p0.x, p3.x, gridPoints.at(r0 + 1, i).x, gridPoints.at(r0 + 2, i).x);
            SplitInThirds(p0.y, p3.y, gridPoints.at(r0 + 1, i).y, gridPoints.at(r0 + 2, i).y);
        }
    }
    // Interior points: x from their row between the major columns, y from
    // their column between the major rows.
    for (int j = 1; j < 9; ++j) {
        if (j % 3 == 0) continue;
        for (int m0 = 0; m0 < 9; m0 += 3) {
            SplitInThirds(gridPoints.at(j, m0).x, gridPoints.at(j, m0 + 3).x, gridPoints.at(j, m0 + 1).x,
                          gridPoints.at(j, m0 + 2).x);
            SplitInThirds(gridPoints.at(m0, j).y, gridPoints.at(m0 + 3, j).y, gridPoints.at(m0 + 1, j).y,
                          gridPoints.at(m0 + 2, j).y);
        }
    }

    if (options && options->showGridLines) {
        // 20 straight segments between the outer points; only 0 < x < width
        // and 0 < y < height can be painted, so the loops keep to that stretch.
        for (int r = 0; r <= 9; ++r) {
            const FramePoint pa = gridPoints.at(r, 0);
            const FramePoint pb = gridPoints.at(r, 9);
            SegmentPoints(std::max(pa.x, 1), std::min(pb.x, width), pa.x, pa.y, pb.x, pb.y, [&](int32_t x, int32_t y) {
                if (y > 0 && y < height) PutPixel(x, y, 0x00FFFF);
            });
        }
        for (int c = 0; c <= 9; ++c) {
            const FramePoint pa = gridPoints.at(0, c);
            const FramePoint pb = gridPoints.at(9, c);
            SegmentPoints(std::max(pa.y, 1), std::min(pb.y, height), pa.y, pa.x, pb.y, pb.x, [&](int32_t y, int32_t x) {
                if (x > 0 && x < width) PutPixel(x, y, 0x00FFFF);
            });
        }
    }

    const GridPoints& g = gridPoints;
    return g.at(0, 0).x >= 0 && g.at(0, 0).y >= 0 && g.at(0, 9).y >= 0 && g.at(0, 9).x < width &&
           g.at(9, 0).x >= 0 && g.at(9, 0).y < height && g.at(9, 9).y < height && g.at(9, 9).x < width &&
           g.at(3, 3).y >= 0 && g.at(6, 6).y >= 0;
}
