// The painter as first written, the oracle of the fast one: every pixel of
// a digit's stretches weighs its four texels, paper and full ink alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "frame/Frame.h"
#include "vision/DigitAtlas.h"
#include "vision/SolutionPainter.h"

namespace plainpaint {

using vision::DigitAtlas;
using vision::PaintColour;

namespace detail {

// Cells whose side is shorter than this hold no legible digit.
constexpr double kMinCellSide = 6.0;

struct Layout {
    int bytesPerPixel = 0;
    size_t rowBytes = 0;
};

// The frame's layout, or bytesPerPixel 0 when painting must not touch it.
inline Layout Check(const FrameView& f) {
    Layout l;
    if (!f.data || f.width <= 0 || f.height <= 0 || (f.bitsPerPixel != 24 && f.bitsPerPixel != 32)) return l;
    const int bpp = f.bitsPerPixel / 8;
    const size_t packed = static_cast<size_t>(f.width) * static_cast<size_t>(bpp);
    const size_t rowBytes = f.rowBytes ? f.rowBytes : packed;
    if (rowBytes < packed) return l;
    if (f.byteCount < rowBytes * static_cast<size_t>(f.height - 1) + packed) return l;
    l.bytesPerPixel = bpp;
    l.rowBytes = rowBytes;
    return l;
}

// The projective map of the unit square onto the quad (0,0) -> tl, (1,0) ->
// tr, (1,1) -> br, (0,1) -> bl, and its inverse; rows of 3 x 3, last = 1.
struct Homography {
    double m[9];
};

inline bool SquareToQuad(const std::array<cv::Point2f, 4>& q, Homography& h) {
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double den = dx1 * dy2 - dx2 * dy1;
    if (!std::isfinite(den) || std::fabs(den) < 1e-9) return false;
    const double g = (sx * dy2 - dx2 * sy) / den, k = (dx1 * sy - sx * dy1) / den;
    h = {{x1 - x0 + g * x1, x3 - x0 + k * x3, x0, y1 - y0 + g * y1, y3 - y0 + k * y3, y0, g, k, 1.0}};
    for (const double v : h.m)
        if (!std::isfinite(v)) return false;
    return true;
}

inline bool Invert(const Homography& a, Homography& inv) {
    const double* m = a.m;
    const double c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inv = {{c0, m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4], c1, m[0] * m[8] - m[2] * m[6],
            m[2] * m[3] - m[0] * m[5], c2, m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
    return true;
}

// Row y's stretch of the quad (qx, qy) within a picture `width` wide: every
// edge's crossing by the division, the floor of the least and the ceiling
// of the greatest. False when the row holds no pixel of it.
inline bool DividedStretch(const double (&qx)[4], const double (&qy)[4], int width, int y, int& left, int& right) {
    double xs = 1e300, xe = -1e300;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        const double ya = qy[i], yb = qy[j];
        if ((y < ya && y < yb) || (y > ya && y > yb)) continue;
        const double x = ya == yb ? qx[i] : qx[i] + (qx[j] - qx[i]) * (y - ya) / (yb - ya);
        xs = std::min({xs, x, ya == yb ? qx[j] : x});
        xe = std::max({xe, x, ya == yb ? qx[j] : x});
    }
    const double l = std::max(0.0, std::floor(xs)), r = std::min(width - 1.0, std::ceil(xe));
    if (!(l <= r)) return false;
    left = static_cast<int>(l), right = static_cast<int>(r);
    return true;
}

// A quad that can carry a digit: finite, convex (no fold), large enough.
inline bool Paintable(const std::array<cv::Point2f, 4>& q) {
    double area2 = 0;
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[i], b = q[(i + 1) % 4], c = q[(i + 2) % 4];
        if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
        const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0 || (sign != 0 && s != sign)) return false;
        sign = s;
        area2 += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(area2) / 2 >= kMinCellSide * kMinCellSide;
}

inline std::array<cv::Point2f, 4> CellQuad(const vision::Lattice& l, int cell) {
    const int r = cell / 9, c = cell % 9;
    return {l.points[10 * r + c], l.points[10 * r + c + 1], l.points[10 * (r + 1) + c + 1], l.points[10 * (r + 1) + c]};
}

// x / 255 for x up to 255 * 255, rounded, without a division
inline uint8_t Div255(int x) { return static_cast<uint8_t>((x + 128 + ((x + 128) >> 8)) >> 8); }

}  // namespace detail

using namespace detail;

inline void PlainPaintDigit(const FrameView& frame, const std::array<cv::Point2f, 4>& quad, int digit, PaintColour colour,
                            float opacity) {
    vision::PaintRecord* record = nullptr;
    // stage 1. preconditions: a frame to paint, a digit, a cell to hold it
    const Layout layout = Check(frame);
    if (layout.bytesPerPixel == 0 || digit < 1 || digit > 9 || !(opacity > 0.0f) || !Paintable(quad)) return;
    Homography fwd, inv;
    if (!SquareToQuad(quad, fwd) || !Invert(fwd, inv)) return;

    // stage 2. the tile level nearest the cell's size, at least as fine
    const double side = std::sqrt(std::fabs((double(quad[2].x) - quad[0].x) * (double(quad[3].y) - quad[1].y) -
                                            (double(quad[2].y) - quad[0].y) * (double(quad[3].x) - quad[1].x)) /
                                  2.0);
    int level = 0;
    while (level + 1 < DigitAtlas::kLevels && DigitAtlas::Size(level + 1) >= side) ++level;
    const DigitAtlas& atlas = DigitAtlas::Get();
    const uint8_t* tile = atlas.Tile(digit, level);
    const int n = DigitAtlas::Size(level);

    // stage 3. the picture quad of the digit's ink (a texel of margin for
    // the filter) and its box, clipped to the frame
    const std::array<int, 4>& ink = atlas.InkBox(digit);
    const double margin = 1 << level;  // one texel of the level, in level-0 texels
    const double inkU[4] = {ink[0] - margin, ink[2] + margin, ink[2] + margin, ink[0] - margin};
    const double inkV[4] = {ink[1] - margin, ink[1] - margin, ink[3] + margin, ink[3] + margin};
    double qx[4], qy[4];
    double minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
        const double u = inkU[i] / DigitAtlas::kTile, v = inkV[i] / DigitAtlas::kTile;
        const double w = fwd.m[6] * u + fwd.m[7] * v + fwd.m[8];
        if (!(w > 1e-9)) return;  // the ink would reach past the horizon
        qx[i] = (fwd.m[0] * u + fwd.m[1] * v + fwd.m[2]) / w;
        qy[i] = (fwd.m[3] * u + fwd.m[4] * v + fwd.m[5]) / w;
        minY = std::min(minY, qy[i]), maxY = std::max(maxY, qy[i]);
    }
    const double y0 = std::max(0.0, std::floor(minY)), y1 = std::min(frame.height - 1.0, std::ceil(maxY));
    if (!(y0 <= y1)) return;  // wholly above or below (NaN-safe)
    const int top = static_cast<int>(y0), bottom = static_cast<int>(y1);

    // stage 4. the map from picture to tile texels. Across one cell a
    // perspective is nearly affine: the affine map that touches it at the
    // ink's centre is used when it strays less than a tenth of a texel at
    // the ink's corners (no division per pixel); otherwise the exact one.
    const double fn = n;
    auto exact = [&](double x, double y, double& tx, double& ty) {
        const double w = inv.m[6] * x + inv.m[7] * y + inv.m[8];
        tx = (inv.m[0] * x + inv.m[1] * y + inv.m[2]) / w * fn - 0.5;
        ty = (inv.m[3] * x + inv.m[4] * y + inv.m[5]) / w * fn - 0.5;
    };
    const double cx = (qx[0] + qx[1] + qx[2] + qx[3]) / 4, cy = (qy[0] + qy[1] + qy[2] + qy[3]) / 4;
    double ctx, cty, dxx, dxy, dyx, dyy;
    {
        const double h = 0.5;
        double ax, ay, bx, by;
        exact(cx, cy, ctx, cty);
        exact(cx + h, cy, ax, ay);
        exact(cx - h, cy, bx, by);
        dxx = (ax - bx) / (2 * h), dyx = (ay - by) / (2 * h);
        exact(cx, cy + h, ax, ay);
        exact(cx, cy - h, bx, by);
        dxy = (ax - bx) / (2 * h), dyy = (ay - by) / (2 * h);
    }
    bool affine = true;
    for (int i = 0; i < 4; ++i) {
        double tx, ty;
        exact(qx[i], qy[i], tx, ty);
        const double ax = ctx + dxx * (qx[i] - cx) + dxy * (qy[i] - cy);
        const double ay = cty + dyx * (qx[i] - cx) + dyy * (qy[i] - cy);
        if (!(std::fabs(ax - tx) < 0.1 && std::fabs(ay - ty) < 0.1)) affine = false;
    }

    // stage 5. row by row, the stretch of the ink quad (convex: one stretch
    // per row), each pixel mapped back into the tile and blended
    const int alpha = static_cast<int>(std::min(opacity, 1.0f) * 256.0f + 0.5f);
    const int stride = DigitAtlas::Stride(level);
    float m[9];
    for (int i = 0; i < 9; ++i) m[i] = static_cast<float>(inv.m[i]);
    const size_t bpp = static_cast<size_t>(layout.bytesPerPixel);
    const float fnf = static_cast<float>(n);
    const int cb = colour.b, cg = colour.g, cr = colour.r;
    const int64_t limit = static_cast<int64_t>(n + 1) << 16;
    // one pixel at tile position (fx, fy) - 1 in 16.16 fixed point (so that
    // -1 .. n maps to 0 .. (n + 1) << 16): bilinear coverage, 8-bit weights.
    // Everything by value: a store through a byte pointer may alias any
    // captured reference and would reload it for every pixel.
    // Returns the opacity blended, 0 for none.
    auto blend = [=](uint8_t* p, int64_t fx, int64_t fy) __attribute__((always_inline)) -> int {
        if (fx < 0 || fy < 0 || fx >= limit || fy >= limit) return 0;
        const uint8_t* t = tile + ((fy >> 16) - 1) * stride + ((fx >> 16) - 1);
        if ((t[0] | t[1] | t[stride] | t[stride + 1]) == 0) return 0;  // most of the box is paper
        const int wx = (fx >> 8) & 255, wy = (fy >> 8) & 255;
        const int upper = t[0] * (256 - wx) + t[1] * wx;
        const int lower = t[stride] * (256 - wx) + t[stride + 1] * wx;
        const int coverage = (upper * (256 - wy) + lower * wy + (1 << 15)) >> 16;  // 0..255
        if (coverage == 0) return 0;
        const int a = (coverage * alpha) >> 8, keep = 255 - a;
        if (a == 0) return 0;  // a blend of nothing keeps the pixel's bytes
        p[0] = Div255(p[0] * keep + cb * a);
        p[1] = Div255(p[1] * keep + cg * a);
        p[2] = Div255(p[2] * keep + cr * a);
        return a;
    };
    const bool recording = record != nullptr && record->complete;
    // a tile position in texels to the blend's fixed point; far-off values
    // become one that is outside the tile
    auto fixed = [](double t) -> int64_t {
        return t > -1.0 && t < 30000.0 ? static_cast<int64_t>((t + 1.0) * 65536.0) : -1;
    };
    // the rows, noting each blend in the record or not: two loops, so that
    // painting without one costs nothing more
    auto rows = [&](auto recordTag) __attribute__((always_inline)) {
    constexpr bool kRecord = decltype(recordTag)::value;
    auto note = [&](const uint8_t* p, int a) {
        if constexpr (kRecord) {
            if (a == 0) return;
            record->Note(static_cast<size_t>(p - frame.data), static_cast<uint8_t>(a));
        }
    };
    for (int y = top; y <= bottom; ++y) {
        int left = 0, right = 0;
        if (!DividedStretch(qx, qy, frame.width, y, left, right)) continue;
        uint8_t* p = frame.data + layout.rowBytes * static_cast<size_t>(frame.height - 1 - y) + bpp * left;
        const float fy = static_cast<float>(y);
        if (affine) {
            const double tx = ctx + dxx * (left - cx) + dxy * (y - cy), ty = cty + dyx * (left - cx) + dyy * (y - cy);
            // the stretch lies in the ink quad: start and steps are small,
            // and 64 bits hold any sum of them along a row
            if (!(std::fabs(tx) < 30000 && std::fabs(ty) < 30000 && std::fabs(dxx) < 30000 && std::fabs(dyx) < 30000)) continue;
            int64_t fx = static_cast<int64_t>((tx + 1.0) * 65536.0), fyy = static_cast<int64_t>((ty + 1.0) * 65536.0);
            const int64_t sx = static_cast<int64_t>(dxx * 65536.0), sy = static_cast<int64_t>(dyx * 65536.0);
            for (int x = left; x <= right; ++x, p += bpp, fx += sx, fyy += sy) note(p, blend(p, fx, fyy));
            continue;
        }
        // exact: the inverse map's numerators and denominator step linearly
        float uw = m[0] * left + m[1] * fy + m[2], vw = m[3] * left + m[4] * fy + m[5];
        float w = m[6] * left + m[7] * fy + m[8];
        for (int x = left; x <= right; ++x, p += bpp, uw += m[0], vw += m[3], w += m[6]) {
            if (!(std::fabs(w) > 1e-12f)) continue;
            const float scale = fnf / w;
            note(p, blend(p, fixed(uw * scale - 0.5f), fixed(vw * scale - 0.5f)));
        }
    }
    };
    if (recording) rows(std::true_type{});
    else rows(std::false_type{});
    if (recording) record->EndPainting(colour);
}


// The solution's digits in the empty cells and the digits read, each cell
// by the plain painter.
inline void PlainPaintSolution(const FrameView& frame, const vision::Lattice& l, const vision::Board& givens,
                               const vision::Board& solution, PaintColour colour) {
    for (int cell = 0; cell < 81; ++cell)
        if (givens[cell] == 0) PlainPaintDigit(frame, CellQuad(l, cell), solution[cell], colour, 1.0f);
}

inline void PlainPaintReading(const FrameView& frame, const vision::Lattice& l, const vision::Board& read,
                              const std::array<float, 81>& confidence, PaintColour colour) {
    for (int cell = 0; cell < 81; ++cell) {
        const float c = std::isfinite(confidence[cell]) ? confidence[cell] : 0.0f;
        const float opacity = 0.25f + 0.75f * std::clamp((c - 0.5f) / 0.45f, 0.0f, 1.0f);
        PlainPaintDigit(frame, CellQuad(l, cell), read[cell], colour, opacity);
    }
}

}  // namespace plainpaint
