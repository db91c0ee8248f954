// The cell sampler as first written, one sample at a time: the oracle the
// product's vectorised sampler (vision/CellSampler.cpp) must match bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "vision/CellSampler.h"

namespace plainsampler {

using namespace vision;

namespace detail {

constexpr double kCoordLimit = 1e6;  // farther out than this a corner is broken

struct Homography {
    double a, b, c, d, e, f, g, h;
};

// The homography taking (0,0), (1,0), (1,1), (0,1) onto q; false when q is
// not a finite, convex quadrilateral of positive area.
inline bool SquareToQuad(const CellQuad& q, Homography& H) {
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
        x[k] = q[k].x;
        y[k] = q[k].y;
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || std::fabs(x[k]) > kCoordLimit ||
            std::fabs(y[k]) > kCoordLimit)
            return false;
    }
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
        const int k1 = (k + 1) % 4, k2 = (k + 2) % 4;
        const double cross = (x[k1] - x[k]) * (y[k2] - y[k1]) - (y[k1] - y[k]) * (x[k2] - x[k1]);
        positive += cross > 0;
        negative += cross < 0;
    }
    if (positive != 4 && negative != 4) return false;
    const double dx1 = x[1] - x[2], dx2 = x[3] - x[2], dx3 = x[0] - x[1] + x[2] - x[3];
    const double dy1 = y[1] - y[2], dy2 = y[3] - y[2], dy3 = y[0] - y[1] + y[2] - y[3];
    const double den = dx1 * dy2 - dx2 * dy1;
    if (den == 0.0) return false;
    H.g = (dx3 * dy2 - dx2 * dy3) / den;
    H.h = (dx1 * dy3 - dx3 * dy1) / den;
    H.a = x[1] - x[0] + H.g * x[1];
    H.b = x[3] - x[0] + H.h * x[3];
    H.c = x[0];
    H.d = y[1] - y[0] + H.g * y[1];
    H.e = y[3] - y[0] + H.h * y[3];
    H.f = y[0];
    return true;
}

// The frame's geometry, checked once: rows of `stride` bytes, picture row y
// at buffer row height - 1 - y.
struct Pixels {
    const uint8_t* data = nullptr;
    int width = 0, height = 0, step = 0;
    size_t stride = 0;

    bool Usable(const FrameView& f) {
        if (f.data == nullptr || f.width <= 0 || f.height <= 0) return false;
        if (f.bitsPerPixel != 24 && f.bitsPerPixel != 32) return false;
        step = f.bitsPerPixel / 8;
        const size_t packed = static_cast<size_t>(f.width) * static_cast<size_t>(step);
        stride = f.rowBytes != 0 ? f.rowBytes : packed;
        if (stride < packed) return false;
        const size_t rows = static_cast<size_t>(f.height);
        // the last row need not be padded
        if (f.byteCount < packed || rows - 1 > (f.byteCount - packed) / stride) return false;
        data = f.data;
        width = f.width;
        height = f.height;
        return true;
    }

    // picture row y starts here
    const uint8_t* Row(int y) const { return data + static_cast<size_t>(height - 1 - y) * stride; }
};

inline int Luma(const uint8_t* p) { return (1868 * p[0] + 9617 * p[1] + 4899 * p[2] + 8192) >> 14; }

// Samples (i, jBegin) .. (i, jEnd - 1) of the patch into grey: bilinear grey
// at the homography's image of each sample's (u, v), clamped to the frame.
// Coordinates and weights go through plain arrays so that the compiler
// vectorises them; only the pixel fetches stay one by one.
inline void SampleRow(const Pixels& px, const Homography& H, int i, int jBegin, int jEnd, float* grey) {
    constexpr double step = (1.0 - 2.0 * kCellMargin) / kCellSize;
    const double v = kCellMargin + (i + 0.5) * step;
    const double maxX = px.width - 1.0, maxY = px.height - 1.0;
    const int n = jEnd - jBegin;
    int x0[kCellSize], y0[kCellSize];
    float fx[kCellSize], fy[kCellSize];
    for (int k = 0; k < n; ++k) {
        const double u = kCellMargin + (jBegin + k + 0.5) * step;
        const double iw = 1.0 / (H.g * u + H.h * v + 1.0);
        // a convex quad keeps w away from 0; the comparisons (not
        // std::clamp) also send a stray NaN to the border
        double x = (H.a * u + H.b * v + H.c) * iw;
        double y = (H.d * u + H.e * v + H.f) * iw;
        x = x > 0.0 ? (x < maxX ? x : maxX) : 0.0;
        y = y > 0.0 ? (y < maxY ? y : maxY) : 0.0;
        // non-negative now, so truncation is the floor
        x0[k] = static_cast<int>(x);
        y0[k] = static_cast<int>(y);
        fx[k] = static_cast<float>(x - x0[k]);
        fy[k] = static_cast<float>(y - y0[k]);
    }
    float g00[kCellSize], g01[kCellSize], g10[kCellSize], g11[kCellSize];
    for (int k = 0; k < n; ++k) {
        const int x1 = std::min(x0[k] + 1, px.width - 1), y1 = std::min(y0[k] + 1, px.height - 1);
        const uint8_t* r0 = px.Row(y0[k]);
        const uint8_t* r1 = px.Row(y1);
        const size_t c0 = static_cast<size_t>(x0[k]) * px.step, c1 = static_cast<size_t>(x1) * px.step;
        g00[k] = float(Luma(r0 + c0));
        g01[k] = float(Luma(r0 + c1));
        g10[k] = float(Luma(r1 + c0));
        g11[k] = float(Luma(r1 + c1));
    }
    for (int k = 0; k < n; ++k) {
        const float top = g00[k] + fx[k] * (g01[k] - g00[k]);
        const float bot = g10[k] + fx[k] * (g11[k] - g10[k]);
        grey[k] = top + fy[k] * (bot - top);
    }
}

// stage 1: the centre's samples, every other row of them, and their
// spread (the ink test)
inline float SampleCentre(const Pixels& px, const Homography& H, float* grey) {
    for (int i = kCentreBegin; i < kCentreEnd; i += kCentreRowStep)
        SampleRow(px, H, i, kCentreBegin, kCentreEnd, grey + i * kCellSize + kCentreBegin);
    double sum = 0.0;
    for (int i = kCentreBegin; i < kCentreEnd; i += kCentreRowStep)
        for (int j = kCentreBegin; j < kCentreEnd; ++j) sum += grey[i * kCellSize + j];
    constexpr double n = double(kCentreSamples);
    const double mean = sum / n;
    double sq = 0.0;
    for (int i = kCentreBegin; i < kCentreEnd; i += kCentreRowStep)
        for (int j = kCentreBegin; j < kCentreEnd; ++j) {
            const double d = grey[i * kCellSize + j] - mean;
            sq += d * d;
        }
    return static_cast<float>(std::sqrt(sq / n));
}

// stage 2: the rest of the patch, then the normalisation into out
inline void SampleRest(const Pixels& px, const Homography& H, float* grey, float* out) {
    for (int i = 0; i < kCellSize; ++i) {
        float* row = grey + i * kCellSize;
        if (i >= kCentreBegin && i < kCentreEnd && (i - kCentreBegin) % kCentreRowStep == 0) {
            SampleRow(px, H, i, 0, kCentreBegin, row);
            SampleRow(px, H, i, kCentreEnd, kCellSize, row + kCentreEnd);
        } else {
            SampleRow(px, H, i, 0, kCellSize, row);
        }
    }
    double sum = 0.0;
    for (int k = 0; k < kCellPixels; ++k) sum += grey[k];
    const double mean = sum / kCellPixels;
    double sq = 0.0;
    for (int k = 0; k < kCellPixels; ++k) sq += (grey[k] - mean) * (grey[k] - mean);
    const double spread = std::max(std::sqrt(sq / kCellPixels), double(kCellStdFloor));
    const double scale = 1.0 / spread;
    for (int k = 0; k < kCellPixels; ++k) out[k] = static_cast<float>((mean - grey[k]) * scale);
}

}  // namespace detail

using namespace detail;

inline bool PlainSampleCell(const FrameView& frame, const CellQuad& quad, float* out, float* centreSpread = nullptr) {
    Pixels px;
    Homography H;
    float grey[kCellPixels];
    if (centreSpread) *centreSpread = 0.0f;
    if (!px.Usable(frame) || !SquareToQuad(quad, H)) {
        std::fill(out, out + kCellPixels, 0.0f);
        return false;
    }
    const float spread = SampleCentre(px, H, grey);
    if (centreSpread) *centreSpread = spread;
    SampleRest(px, H, grey, out);
    return true;
}

inline void PlainSampleCells(const FrameView& frame, const Lattice& lattice, CellInputs& out,
                             SampleMode mode = SampleMode::Every) {
    Pixels px;
    const bool usable = px.Usable(frame);
    float grey[kCellPixels];
    for (int cell = 0; cell < 81; ++cell) {
        float* dst = out.values.data() + static_cast<size_t>(cell) * kCellPixels;
        Homography H;
        out.centreSpread[cell] = 0.0f;
        out.valid[cell] = usable && SquareToQuad(LatticeCell(lattice, cell / 9, cell % 9), H);
        if (out.valid[cell]) out.centreSpread[cell] = SampleCentre(px, H, grey);
        if (out.valid[cell] && (mode == SampleMode::Every || out.centreSpread[cell] >= kBlankSpread))
            SampleRest(px, H, grey, dst);
        else
            std::fill(dst, dst + kCellPixels, 0.0f);
    }
}



}  // namespace plainsampler
