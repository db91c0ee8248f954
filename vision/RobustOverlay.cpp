/*
 * Marks a picture in place, blackening ink pixels and drawing a quadrilateral or a 10 by 10 point
 * grid. Both line drawings go through Line, which flips y itself for bottom-up buffers, while
 * DrawInk asks BufferRow for each row.
 */
#include "vision/RobustOverlay.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

void Line(PictureSource& dst, cv::Point2f a, cv::Point2f b, const cv::Scalar& colour) {
    // The bound also keeps the scaled coordinates far inside int: 1e5 * 16 is 1.6 million.
    auto ok = [](cv::Point2f p) { return std::isfinite(p.x) && std::isfinite(p.y) &&
                                         std::abs(p.x) < 1e5f && std::abs(p.y) < 1e5f; };
    if (!ok(a) || !ok(b)) return;
    // cv::line clips to the matrix; fixed point with 4 fractional bits
    auto buf = [&](cv::Point2f p) {
        const int y = dst.bottomUp ? dst.Height() - 1 : 0;
        // In a bottom-up picture 480 high, y = 10.5 becomes 468.5, passed on as 7496.
        const float by = dst.bottomUp ? float(y) - p.y : p.y;
        return cv::Point(int(std::lround(p.x * 16)), int(std::lround(by * 16)));
    };
    cv::line(dst.pixels, buf(a), buf(b), colour, 1, cv::LINE_AA, 4);
}

}  // namespace

void DrawInk(PictureSource& dst, const cv::Mat& ink, int factor) {
    if (dst.Empty() || ink.empty() || ink.type() != CV_8U || factor < 1) return;
    const int bpp = dst.pixels.channels();
    for (int y = 0; y < dst.Height(); ++y) {
        const int v = y / factor;
        // With factor 3 and 33 ink rows, picture row 99 onwards stays untouched.
        if (v >= ink.rows) break;
        const uint8_t* in = ink.ptr<uint8_t>(v);
        uint8_t* row = dst.pixels.ptr<uint8_t>(dst.BufferRow(y));
        const int w = std::min(dst.Width(), ink.cols * factor);
        // Three bytes are cleared per pixel, so a fourth channel keeps its value.
        for (int x = 0; x < w; ++x)
            if (in[x / factor]) std::fill(row + x * bpp, row + x * bpp + 3, uint8_t{0});
    }
}

void DrawQuad(PictureSource& dst, const Quad& q, const cv::Scalar& colour) {
    if (dst.Empty()) return;
    for (int i = 0; i < 4; ++i) Line(dst, q[i], q[(i + 1) % 4], colour);
}

void DrawLattice(PictureSource& dst, const Lattice& l, const cv::Scalar& colour) {
    if (dst.Empty()) return;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            // Linking each point only rightwards and downwards draws every segment once, 180 in
            // all.
            if (c < 9) Line(dst, l.points[10 * r + c], l.points[10 * r + c + 1], colour);
            if (r < 9) Line(dst, l.points[10 * r + c], l.points[10 * (r + 1) + c], colour);
        }
}

}  // namespace vision
