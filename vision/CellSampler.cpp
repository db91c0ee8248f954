#include "vision/CellSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vision {
namespace {

constexpr double kCoordLimit = 1e6;  // farther out than this a corner is broken

struct Homography {
    double a, b, c, d, e, f, g, h;
};

// The homography taking (0,0), (1,0), (1,1), (0,1) onto q; false when q is
// not a finite, convex quadrilateral of positive area.
bool SquareToQuad(const CellQuad& q, Homography& H) {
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

// u (and v) of sample j, the same for every cell
constexpr std::array<double, kCellSize> kUV = [] {
    std::array<double, kCellSize> uv{};
    constexpr double step = (1.0 - 2.0 * kCellMargin) / kCellSize;
    for (int j = 0; j < kCellSize; ++j) uv[size_t(j)] = kCellMargin + (j + 0.5) * step;
    return uv;
}();

// A cell's homography with the products of its columns' u taken once: the
// sums below add the same terms in the same order as a * u + b * v + c.
struct CellMap {
    Homography H;
    double au[kCellSize], du[kCellSize], gu[kCellSize];

    explicit CellMap(const Homography& h) : H(h) {
        for (int j = 0; j < kCellSize; ++j) {
            au[j] = H.a * kUV[size_t(j)];
            du[j] = H.d * kUV[size_t(j)];
            gu[j] = H.g * kUV[size_t(j)];
        }
    }
};

#if defined(__SSE2__)
// x > 0 ? (x < top ? x : top) : 0, two at a time (NaN goes to 0)
inline __m128d ClampPair(__m128d x, __m128d top) {
    const __m128d below = _mm_cmplt_pd(x, top);
    const __m128d inner = _mm_or_pd(_mm_and_pd(below, x), _mm_andnot_pd(below, top));
    return _mm_and_pd(_mm_cmpgt_pd(x, _mm_setzero_pd()), inner);
}
#endif

// Samples (i, jBegin) .. (i, jEnd - 1) of the patch into grey: bilinear grey
// at the homography's image of each sample's (u, v), clamped to the frame.
// The coordinates go two at a time; only the pixel fetches stay one by one.
void SampleRow(const Pixels& px, const CellMap& m, int i, int jBegin, int jEnd, float* grey) {
    const Homography& H = m.H;
    const double v = kUV[size_t(i)];
    const double bv = H.b * v, ev = H.e * v, hv = H.h * v;
    const double maxX = px.width - 1.0, maxY = px.height - 1.0;
    const int n = jEnd - jBegin;
    alignas(16) int x0[kCellSize + 2], y0[kCellSize + 2];
    alignas(16) float fx[kCellSize + 2], fy[kCellSize + 2];
    int k = 0;
#if defined(__SSE2__)
    {
        const __m128d one = _mm_set1_pd(1.0), vbv = _mm_set1_pd(bv), vev = _mm_set1_pd(ev), vhv = _mm_set1_pd(hv);
        const __m128d vc = _mm_set1_pd(H.c), vf = _mm_set1_pd(H.f);
        const __m128d topX = _mm_set1_pd(maxX), topY = _mm_set1_pd(maxY);
        for (; k + 2 <= n; k += 2) {
            const int j = jBegin + k;
            const __m128d iw = _mm_div_pd(one, _mm_add_pd(_mm_add_pd(_mm_loadu_pd(m.gu + j), vhv), one));
            __m128d x = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_loadu_pd(m.au + j), vbv), vc), iw);
            __m128d y = _mm_mul_pd(_mm_add_pd(_mm_add_pd(_mm_loadu_pd(m.du + j), vev), vf), iw);
            x = ClampPair(x, topX);
            y = ClampPair(y, topY);
            const __m128i xi = _mm_cvttpd_epi32(x), yi = _mm_cvttpd_epi32(y);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(x0 + k), xi);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(y0 + k), yi);
            _mm_storel_pi(reinterpret_cast<__m64*>(fx + k), _mm_cvtpd_ps(_mm_sub_pd(x, _mm_cvtepi32_pd(xi))));
            _mm_storel_pi(reinterpret_cast<__m64*>(fy + k), _mm_cvtpd_ps(_mm_sub_pd(y, _mm_cvtepi32_pd(yi))));
        }
    }
#endif
    for (; k < n; ++k) {
        const int j = jBegin + k;
        const double iw = 1.0 / (m.gu[j] + hv + 1.0);
        // a convex quad keeps w away from 0; the comparisons (not
        // std::clamp) also send a stray NaN to the border
        double x = (m.au[j] + bv + H.c) * iw;
        double y = (m.du[j] + ev + H.f) * iw;
        x = x > 0.0 ? (x < maxX ? x : maxX) : 0.0;
        y = y > 0.0 ? (y < maxY ? y : maxY) : 0.0;
        // non-negative now, so truncation is the floor
        x0[k] = static_cast<int>(x);
        y0[k] = static_cast<int>(y);
        fx[k] = static_cast<float>(x - x0[k]);
        fy[k] = static_cast<float>(y - y0[k]);
    }
    float g00[kCellSize], g01[kCellSize], g10[kCellSize], g11[kCellSize];
    for (k = 0; k < n; ++k) {
        const int x1 = std::min(x0[k] + 1, px.width - 1), y1 = std::min(y0[k] + 1, px.height - 1);
        const uint8_t* r0 = px.Row(y0[k]);
        const uint8_t* r1 = px.Row(y1);
        const size_t c0 = static_cast<size_t>(x0[k]) * px.step, c1 = static_cast<size_t>(x1) * px.step;
        g00[k] = float(Luma(r0 + c0));
        g01[k] = float(Luma(r0 + c1));
        g10[k] = float(Luma(r1 + c0));
        g11[k] = float(Luma(r1 + c1));
    }
    for (k = 0; k < n; ++k) {
        const float top = g00[k] + fx[k] * (g01[k] - g00[k]);
        const float bot = g10[k] + fx[k] * (g11[k] - g10[k]);
        grey[k] = top + fy[k] * (bot - top);
    }
}

// stage 1: the centre's samples, every other row of them, and their
// spread (the ink test)
float SampleCentre(const Pixels& px, const CellMap& H, float* grey) {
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
void SampleRest(const Pixels& px, const CellMap& H, float* grey, float* out) {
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

}  // namespace

CellQuad LatticeCell(const Lattice& l, int row, int col) {
    const int k = 10 * row + col;
    return {l.points[k], l.points[k + 1], l.points[k + 11], l.points[k + 10]};
}

bool SampleCell(const FrameView& frame, const CellQuad& quad, float* out, float* centreSpread) {
    Pixels px;
    Homography H;
    float grey[kCellPixels];
    if (centreSpread) *centreSpread = 0.0f;
    if (!px.Usable(frame) || !SquareToQuad(quad, H)) {
        std::fill(out, out + kCellPixels, 0.0f);
        return false;
    }
    const CellMap m(H);
    const float spread = SampleCentre(px, m, grey);
    if (centreSpread) *centreSpread = spread;
    SampleRest(px, m, grey, out);
    return true;
}

void SampleCells(const FrameView& frame, const Lattice& lattice, CellInputs& out, SampleMode mode) {
    Pixels px;
    const bool usable = px.Usable(frame);
    float grey[kCellPixels];
    for (int cell = 0; cell < 81; ++cell) {
        float* dst = out.values.data() + static_cast<size_t>(cell) * kCellPixels;
        Homography H;
        out.centreSpread[cell] = 0.0f;
        out.valid[cell] = usable && SquareToQuad(LatticeCell(lattice, cell / 9, cell % 9), H);
        if (!out.valid[cell]) {
            std::fill(dst, dst + kCellPixels, 0.0f);
            continue;
        }
        const CellMap m(H);
        out.centreSpread[cell] = SampleCentre(px, m, grey);
        if (mode == SampleMode::Every || out.centreSpread[cell] >= kBlankSpread)
            SampleRest(px, m, grey, dst);
        else
            std::fill(dst, dst + kCellPixels, 0.0f);
    }
}

}  // namespace vision
