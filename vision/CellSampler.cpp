#include "vision/CellSampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NINELIGHT_SAMPLER_AVX2 1
#endif

#include "vision/CellSamplerPath.h"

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
    size_t stride = 0, bytes = 0;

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
        bytes = f.byteCount;
        return true;
    }

    // offset of picture row y
    size_t Row(int y) const { return static_cast<size_t>(height - 1 - y) * stride; }
};

inline int Luma(const uint8_t* p) { return (1868 * p[0] + 9617 * p[1] + 4899 * p[2] + 8192) >> 14; }

// u (and v) of sample j, the same for every cell; past the patch's last
// column a few more, so that four samples can always be computed at once
constexpr int kPadded = kCellSize + 4;
constexpr std::array<double, kPadded> kUV = [] {
    std::array<double, kPadded> uv{};
    constexpr double step = (1.0 - 2.0 * kCellMargin) / kCellSize;
    for (int j = 0; j < kPadded; ++j) uv[size_t(j)] = kCellMargin + (j + 0.5) * step;
    return uv;
}();

// A cell's homography with the products of its columns' u taken once: the
// sums below add the same terms in the same order as a * u + b * v + c.
struct CellMap {
    Homography H;
    double au[kPadded], du[kPadded], gu[kPadded];
    // every sample well inside the frame (WellInside): no clamping and no
    // sample at its last column or the buffer's last bytes
    bool inside = false;

    explicit CellMap(const Homography& h) : H(h) {
        for (int j = 0; j < kPadded; ++j) {
            au[j] = H.a * kUV[size_t(j)];
            du[j] = H.d * kUV[size_t(j)];
            gu[j] = H.g * kUV[size_t(j)];
        }
    }
};

// A convex cell whose corners lie two pixels or more inside the frame: its
// samples, inside the cell, lie more than a pixel from every edge, so the
// clamps to the frame change none of them.
bool WellInside(const Pixels& px, const CellQuad& q) {
    for (const cv::Point2f& c : q)
        if (!(c.x >= 2.0f && c.x <= px.width - 3.0f && c.y >= 2.0f && c.y <= px.height - 3.0f)) return false;
    return true;
}

// A run of samples (i, jBegin) .. (i, jEnd - 1) of a patch, written from
// `at` on in its output.
struct Span {
    int i, jBegin, jEnd, at;
};

struct Spans {
    std::array<Span, 2 * kCellSize> spans{};
    int count = 0;
};

constexpr bool CentreRow(int i) {
    return i >= kCentreBegin && i < kCentreEnd && (i - kCentreBegin) % kCentreRowStep == 0;
}

// the ink test's samples, one after the other (a cell's centre), and the
// rest of the patch at their places in it
constexpr int kCentreWidth = kCentreEnd - kCentreBegin;
constexpr Spans kCentreSpans = [] {
    Spans s;
    for (int i = kCentreBegin; i < kCentreEnd; i += kCentreRowStep)
        s.spans[size_t(s.count)] = {i, kCentreBegin, kCentreEnd, s.count * kCentreWidth}, ++s.count;
    return s;
}();
constexpr Spans kRestSpans = [] {
    Spans s;
    for (int i = 0; i < kCellSize; ++i)
        if (CentreRow(i)) {
            s.spans[size_t(s.count++)] = {i, 0, kCentreBegin, i * kCellSize};
            s.spans[size_t(s.count++)] = {i, kCentreEnd, kCellSize, i * kCellSize + kCentreEnd};
        } else {
            s.spans[size_t(s.count++)] = {i, 0, kCellSize, i * kCellSize};
        }
    return s;
}();

#if defined(__SSE2__)
// x > 0 ? (x < top ? x : top) : 0, two at a time (NaN goes to 0)
inline __m128d ClampPair(__m128d x, __m128d top) {
    const __m128d below = _mm_cmplt_pd(x, top);
    const __m128d inner = _mm_or_pd(_mm_and_pd(below, x), _mm_andnot_pd(below, top));
    return _mm_and_pd(_mm_cmpgt_pd(x, _mm_setzero_pd()), inner);
}
#endif

// The four greys each sample weighs, g00 g01 g10 g11: the pixel at
// (x0, y0) and its neighbours to the right and below, repeated at the
// frame's edge. Where both pixels of a row lie inside it (all but the
// frame's last column and the buffer's last bytes) they come in one load
// and their lumas from one multiply-add: the same integers as Luma's, so the
// same floats.
template <int Step>
void FetchGreys(const Pixels& px, const int* x0, const int* y0, int n, float* g) {
    const uint8_t* const data = px.data;
    const size_t stride = px.stride, bytes = px.bytes;
    const int width = px.width, height = px.height;
    for (int k = 0; k < n; ++k, g += 4) {
        const size_t row0 = static_cast<size_t>(height - 1 - y0[k]) * stride;
        const size_t row1 = y0[k] + 1 < height ? row0 - stride : row0;
        const size_t c0 = static_cast<size_t>(x0[k]) * Step;
#if defined(__SSE2__)
        if (x0[k] + 1 < width && row0 + c0 + 8 <= bytes) {
            const uint8_t* a = data + row0 + c0;
            const uint8_t* b = data + row1 + c0;
            __m128i v;
            if constexpr (Step == 4) {
                v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
            } else {
                // each pixel's three bytes and one of the next: the fourth weighs nothing
                int32_t a0, a1, b0, b1;
                std::memcpy(&a0, a, 4);
                std::memcpy(&a1, a + 3, 4);
                std::memcpy(&b0, b, 4);
                std::memcpy(&b1, b + 3, 4);
                v = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(a0), _mm_cvtsi32_si128(a1)),
                                       _mm_unpacklo_epi32(_mm_cvtsi32_si128(b0), _mm_cvtsi32_si128(b1)));
            }
            const __m128i zero = _mm_setzero_si128();
            const __m128i w = _mm_setr_epi16(1868, 9617, 4899, 0, 1868, 9617, 4899, 0);
            const __m128 top = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), w));
            const __m128 bottom = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), w));
            const __m128i even = _mm_castps_si128(_mm_shuffle_ps(top, bottom, _MM_SHUFFLE(2, 0, 2, 0)));
            const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(top, bottom, _MM_SHUFFLE(3, 1, 3, 1)));
            const __m128i luma = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(even, odd), _mm_set1_epi32(8192)), 14);
            _mm_storeu_ps(g, _mm_cvtepi32_ps(luma));
            continue;
        }
#endif
        const size_t c1 = x0[k] + 1 < width ? c0 + Step : c0;
        g[0] = float(Luma(data + row0 + c0));
        g[1] = float(Luma(data + row0 + c1));
        g[2] = float(Luma(data + row1 + c0));
        g[3] = float(Luma(data + row1 + c1));
    }
}

// Samples (i, jBegin) .. (i, jEnd - 1) of the patch into grey: bilinear grey
// at the homography's image of each sample's (u, v), clamped to the frame.
void SampleRowSse2(const Pixels& px, const CellMap& m, int i, int jBegin, int jEnd, float* grey) {
    const Homography& H = m.H;
    const double v = kUV[size_t(i)];
    const double bv = H.b * v, ev = H.e * v, hv = H.h * v;
    const double maxX = px.width - 1.0, maxY = px.height - 1.0;
    const int n = jEnd - jBegin;
    alignas(16) int x0[kCellSize + 2], y0[kCellSize + 2];
    alignas(16) float fx[kCellSize + 4], fy[kCellSize + 4];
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
    alignas(16) float g[4 * (kCellSize + 3)];
    if (px.step == 4)
        FetchGreys<4>(px, x0, y0, n, g);
    else
        FetchGreys<3>(px, x0, y0, n, g);
    k = 0;
#if defined(__SSE2__)
    // the same three steps per sample as below, four samples at a time
    for (; k + 4 <= n; k += 4) {
        __m128 g00 = _mm_load_ps(g + 4 * k), g01 = _mm_load_ps(g + 4 * k + 4);
        __m128 g10 = _mm_load_ps(g + 4 * k + 8), g11 = _mm_load_ps(g + 4 * k + 12);
        _MM_TRANSPOSE4_PS(g00, g01, g10, g11);
        const __m128 wx = _mm_load_ps(fx + k), wy = _mm_load_ps(fy + k);
        const __m128 top = _mm_add_ps(g00, _mm_mul_ps(wx, _mm_sub_ps(g01, g00)));
        const __m128 bot = _mm_add_ps(g10, _mm_mul_ps(wx, _mm_sub_ps(g11, g10)));
        _mm_storeu_ps(grey + k, _mm_add_ps(top, _mm_mul_ps(wy, _mm_sub_ps(bot, top))));
    }
#endif
    for (; k < n; ++k) {
        const float* q = g + 4 * k;
        const float top = q[0] + fx[k] * (q[1] - q[0]);
        const float bot = q[2] + fx[k] * (q[3] - q[2]);
        grey[k] = top + fy[k] * (bot - top);
    }
}

#if defined(NINELIGHT_SAMPLER_AVX2)
// Luma of eight pixels, each a 32-bit word (its fourth byte ignored): two
// samples' four pixels each.
__attribute__((target("avx2"), always_inline)) inline __m256 Lumas(__m128i p, __m128i q) {
    const __m256i v = _mm256_set_m128i(q, p);
    const __m256i br = _mm256_madd_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x00FF00FF)),
                                         _mm256_set1_epi32((4899 << 16) | 1868));
    const __m256i g = _mm256_madd_epi16(_mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xFF)),
                                        _mm256_set1_epi32(9617));
    const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(br, g), _mm256_set1_epi32(8192));
    return _mm256_cvtepi32_ps(_mm256_srai_epi32(sum, 14));
}

// A group of four samples, fetched: each sample's two rows' pixels (each
// row's pair in one register) and its weights.
struct FetchedGroup {
    __m128i p[4];
    __m128 fx, fy;
};

// A fetched group's four greys.
__attribute__((target("avx2"), always_inline)) inline __m128 GreysOf(const FetchedGroup& g) {
    const __m256 q01 = Lumas(g.p[0], g.p[1]), q23 = Lumas(g.p[2], g.p[3]);
    // each sample's g00 g01 g10 g11, then each of them for the four samples
    __m128 q[4] = {_mm256_castps256_ps128(q01), _mm256_extractf128_ps(q01, 1), _mm256_castps256_ps128(q23),
                   _mm256_extractf128_ps(q23, 1)};
    _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
    const __m128 top = _mm_add_ps(q[0], _mm_mul_ps(g.fx, _mm_sub_ps(q[1], q[0])));
    const __m128 bot = _mm_add_ps(q[2], _mm_mul_ps(g.fx, _mm_sub_ps(q[3], q[2])));
    return _mm_add_ps(top, _mm_mul_ps(g.fy, _mm_sub_ps(bot, top)));
}

// The same steps as SampleRowSse2, four samples at a time: the coordinates
// in double, each lane's operations those of the scalar code (no fused
// multiply-add), each row's two pixels in one load, the lumas in integers.
// A group that reaches the frame's last column or the buffer's last bytes
// goes sample by sample.
template <int Step>
__attribute__((target("avx2"))) void SampleSpansAvx2(const Pixels& px, const CellMap& m, const Span* spans,
                                                     int count, float* patch) {
    const Homography& H = m.H;
    const __m256d one = _mm256_set1_pd(1.0), vc = _mm256_set1_pd(H.c), vf = _mm256_set1_pd(H.f);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d topX = _mm256_set1_pd(px.width - 1.0), topY = _mm256_set1_pd(px.height - 1.0);
    const __m128i lastY = _mm_set1_epi32(px.height - 1), lastX = _mm_set1_epi32(px.width - 1);
    const __m128i stride = _mm_set1_epi32(static_cast<int>(px.stride)), step = _mm_set1_epi32(Step);
    // an 8-byte load at offset o stays inside the buffer when o < bytes - 7
    const __m128i lastLoad = _mm_set1_epi32(static_cast<int>(px.bytes) - 7);
    // a 24-bit pixel's three bytes into a 32-bit word of its own
    const __m128i spread24 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1);
    for (const Span* span = spans; span != spans + count; ++span) {
        const double v = kUV[size_t(span->i)];
        const __m256d vbv = _mm256_set1_pd(H.b * v), vev = _mm256_set1_pd(H.e * v), vhv = _mm256_set1_pd(H.h * v);
        const int jBegin = span->jBegin, n = span->jEnd - span->jBegin;
        float* const grey = patch + span->at;
        for (int k = 0; k < n; k += 4) {
            const int j = jBegin + k;
            const __m256d iw = _mm256_div_pd(one, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(m.gu + j), vhv), one));
            __m256d x = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(m.au + j), vbv), vc), iw);
            __m256d y = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(m.du + j), vev), vf), iw);
            // x > 0 ? (x < top ? x : top) : 0, NaN to 0
            x = _mm256_and_pd(_mm256_cmp_pd(x, zero, _CMP_GT_OQ),
                              _mm256_blendv_pd(topX, x, _mm256_cmp_pd(x, topX, _CMP_LT_OQ)));
            y = _mm256_and_pd(_mm256_cmp_pd(y, zero, _CMP_GT_OQ),
                              _mm256_blendv_pd(topY, y, _mm256_cmp_pd(y, topY, _CMP_LT_OQ)));
            const __m128i x0 = _mm256_cvttpd_epi32(x), y0 = _mm256_cvttpd_epi32(y);
            const __m128 fx = _mm256_cvtpd_ps(_mm256_sub_pd(x, _mm256_cvtepi32_pd(x0)));
            const __m128 fy = _mm256_cvtpd_ps(_mm256_sub_pd(y, _mm256_cvtepi32_pd(y0)));
            const __m128i row0 = _mm_mullo_epi32(_mm_sub_epi32(lastY, y0), stride);
            const __m128i row1 = _mm_sub_epi32(row0, _mm_and_si128(_mm_cmpgt_epi32(lastY, y0), stride));
            const __m128i c0 = _mm_mullo_epi32(x0, step);
            alignas(16) int o0[4], o1[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(o0), _mm_add_epi32(row0, c0));
            _mm_store_si128(reinterpret_cast<__m128i*>(o1), _mm_add_epi32(row1, c0));
            float out[4];
            // both pixels of each row in one 8-byte load: every sample needs its
            // right neighbour inside the frame and the load inside the buffer
            const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(lastX, x0),
                                                 _mm_cmpgt_epi32(lastLoad, _mm_add_epi32(row0, c0)));
            if (_mm_movemask_ps(_mm_castsi128_ps(inside)) == 0xF) {
                FetchedGroup group;
                for (int c = 0; c < 4; ++c) {
                    long long a, b;
                    std::memcpy(&a, px.data + o0[c], 8);
                    std::memcpy(&b, px.data + o1[c], 8);
                    group.p[c] = _mm_set_epi64x(b, a);
                    if constexpr (Step == 3) group.p[c] = _mm_shuffle_epi8(group.p[c], spread24);
                }
                group.fx = fx, group.fy = fy;
                const __m128 grey4 = GreysOf(group);
                if (k + 4 <= n) {  // a whole group of the run: straight into the patch
                    _mm_storeu_ps(grey + k, grey4);
                    continue;
                }
                _mm_storeu_ps(out, grey4);
            } else {
                alignas(16) int xs[4], ys[4];
                alignas(16) float wx[4], wy[4], g[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
                _mm_store_si128(reinterpret_cast<__m128i*>(ys), y0);
                _mm_store_ps(wx, fx);
                _mm_store_ps(wy, fy);
                FetchGreys<Step>(px, xs, ys, 4, g);
                for (int c = 0; c < 4; ++c) {
                    const float* q = g + 4 * c;
                    const float top = q[0] + wx[c] * (q[1] - q[0]);
                    const float bot = q[2] + wx[c] * (q[3] - q[2]);
                    out[c] = top + wy[c] * (bot - top);
                }
            }
            std::copy_n(out, std::min(4, n - k), grey + k);
        }
    }
}

// A span's constants, the products of its row's v.
struct SpanRow {
    __m256d bv, ev, hv;
};

__attribute__((target("avx2"), always_inline)) inline SpanRow RowOf(const Homography& H, const Span& span) {
    const double v = kUV[size_t(span.i)];
    return {_mm256_set1_pd(H.b * v), _mm256_set1_pd(H.e * v), _mm256_set1_pd(H.h * v)};
}

// What a cell well inside the frame fetches with, taken once a cell.
struct InsideFetch {
    const uint8_t* data;
    size_t stride;
    const double *au, *du, *gu;
    __m256d one, c, f;
    __m128i lastY, rowBytes;
};

__attribute__((target("avx2"), always_inline)) inline InsideFetch InsideFetchOf(const Pixels& px, const CellMap& m) {
    return {px.data,
            px.stride,
            m.au,
            m.du,
            m.gu,
            _mm256_set1_pd(1.0),
            _mm256_set1_pd(m.H.c),
            _mm256_set1_pd(m.H.f),
            _mm_set1_epi32(px.height - 1),
            _mm_set1_epi32(static_cast<int>(px.stride))};
}

// Samples j .. j + 3 of a row: SampleSpansAvx2's coordinates and loads for
// a cell well inside the frame.
template <int Step>
__attribute__((target("avx2"), always_inline)) inline void FetchInside(const InsideFetch& in, const SpanRow& row,
                                                                        int j, FetchedGroup& g) {
    const __m256d iw =
        _mm256_div_pd(in.one, _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(in.gu + j), row.hv), in.one));
    const __m256d x = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(in.au + j), row.bv), in.c), iw);
    const __m256d y = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(in.du + j), row.ev), in.f), iw);
    const __m128i x0 = _mm256_cvttpd_epi32(x), y0 = _mm256_cvttpd_epi32(y);
    g.fx = _mm256_cvtpd_ps(_mm256_sub_pd(x, _mm256_cvtepi32_pd(x0)));
    g.fy = _mm256_cvtpd_ps(_mm256_sub_pd(y, _mm256_cvtepi32_pd(y0)));
    const __m128i row0 = _mm_mullo_epi32(_mm_sub_epi32(in.lastY, y0), in.rowBytes);
    const __m128i at = _mm_add_epi32(row0, _mm_mullo_epi32(x0, _mm_set1_epi32(Step)));
    // every sample's lower row is the next one up the buffer: the offsets
    // leave the register two at a time
    const uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(at));
    const uint64_t hi = static_cast<uint64_t>(_mm_extract_epi64(at, 1));
    const size_t o[4] = {size_t(uint32_t(lo)), size_t(lo >> 32), size_t(uint32_t(hi)), size_t(hi >> 32)};
    const __m128i spread24 = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1);
    for (int c = 0; c < 4; ++c) {
        long long a, b;
        std::memcpy(&a, in.data + o[c], 8);
        std::memcpy(&b, in.data + o[c] - in.stride, 8);
        g.p[c] = _mm_set_epi64x(b, a);
        if constexpr (Step == 3) g.p[c] = _mm_shuffle_epi8(g.p[c], spread24);
    }
}

// SampleSpansAvx2 for a cell well inside the frame, each group's pixels
// fetched while the group before it is weighed (across the runs too), so
// that the fetch's chain (coordinates, division, offsets, loads) and the
// weighing overlap. The same operations lane by lane, so the same floats.
template <int Step>
__attribute__((target("avx2"))) void SampleSpansInsideAvx2(const Pixels& px, const CellMap& m, const Span* spans,
                                                           int count, float* patch) {
    if (count <= 0) return;
    const Span* span = spans;
    const Span* const last = spans + count - 1;
    SpanRow row = RowOf(m.H, *span);
    const InsideFetch in = InsideFetchOf(px, m);
    int k = 0;
    FetchedGroup current;
    FetchInside<Step>(in, row, span->jBegin, current);
    for (;;) {
        const int n = span->jEnd - span->jBegin;
        float* const grey = patch + span->at + k;
        const bool whole = k + 4 <= n;
        const int left = n - k;
        // the next group: further along this run or the next run's first
        const bool more = k + 4 < n || span != last;
        FetchedGroup next;
        if (k + 4 < n) {
            k += 4;
            FetchInside<Step>(in, row, span->jBegin + k, next);
        } else if (span != last) {
            ++span, k = 0;
            row = RowOf(m.H, *span);
            FetchInside<Step>(in, row, span->jBegin, next);
        }
        const __m128 grey4 = GreysOf(current);
        if (whole) {
            _mm_storeu_ps(grey, grey4);
        } else {
            float out[4];
            _mm_storeu_ps(out, grey4);
            std::copy_n(out, left, grey);
        }
        if (!more) return;
        current = next;
    }
}
#endif

// The path in use: the widest the processor has, or the one a test chose.
SamplerPath& Path() {
    static SamplerPath path = [] {
#if defined(NINELIGHT_SAMPLER_AVX2)
        if (__builtin_cpu_supports("avx2")) return SamplerPath::Avx2;
#endif
        return SamplerPath::Sse2;
    }();
    return path;
}

// Samples `count` runs of a patch into their places in `patch`.
void SampleSpans(const Pixels& px, const CellMap& m, const Span* spans, int count, float* patch) {
#if defined(NINELIGHT_SAMPLER_AVX2)
    // its offsets are 32-bit
    if (Path() == SamplerPath::Avx2 && px.bytes <= 0x7FFFFFFF) {
        if (m.inside) {
            if (px.step == 4) SampleSpansInsideAvx2<4>(px, m, spans, count, patch);
            else SampleSpansInsideAvx2<3>(px, m, spans, count, patch);
        } else {
            if (px.step == 4) SampleSpansAvx2<4>(px, m, spans, count, patch);
            else SampleSpansAvx2<3>(px, m, spans, count, patch);
        }
        return;
    }
#endif
    for (const Span* s = spans; s != spans + count; ++s)
        SampleRowSse2(px, m, s->i, s->jBegin, s->jEnd, patch + s->at);
}

// stage 1: the centre's samples, every other row of them, one after the
// other into centre (kCentreSamples)
void SampleCentre(const Pixels& px, const CellMap& m, float* centre) {
    SampleSpans(px, m, kCentreSpans.spans.data(), kCentreSpans.count, centre);
}

// the centre's samples at their places in the patch
void PlaceCentre(const float* centre, float* patch) {
    for (int r = 0; r < kCentreSpans.count; ++r)
        std::copy_n(centre + r * kCentreWidth, kCentreWidth, patch + kCentreSpans.spans[size_t(r)].i * kCellSize + kCentreBegin);
}

// stage 2: the rest of the patch
void SampleRest(const Pixels& px, const CellMap& m, float* grey) {
    SampleSpans(px, m, kRestSpans.spans.data(), kRestSpans.count, grey);
}

// The sums below run in double, one term after the other, as the training
// program's do; a cell's sum is one long chain of dependent additions, so
// kGroup cells' chains go side by side (each in its own order).
constexpr int kGroup = 4;

// The mean of the first n values of kGroup buffers and the sum of their
// squared differences from it.
void Moments(const float* const* grey, int n, double* mean, double* sq) {
    double sum[kGroup] = {};
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < kGroup; ++c) sum[c] += grey[c][k];
    for (int c = 0; c < kGroup; ++c) {
        mean[c] = sum[c] / n;
        sq[c] = 0.0;
    }
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < kGroup; ++c) {
            const double d = grey[c][k] - mean[c];
            sq[c] += d * d;
        }
}

#if defined(NINELIGHT_SAMPLER_AVX2)
// Values k .. k + 3 of the four buffers, a register per k holding the four
// buffers' values (the lanes' chains need them so).
__attribute__((target("avx2"))) inline void Transposed(const float* const* grey, int k, __m128 v[4]) {
    v[0] = _mm_loadu_ps(grey[0] + k);
    v[1] = _mm_loadu_ps(grey[1] + k);
    v[2] = _mm_loadu_ps(grey[2] + k);
    v[3] = _mm_loadu_ps(grey[3] + k);
    _MM_TRANSPOSE4_PS(v[0], v[1], v[2], v[3]);
}

__attribute__((target("avx2"))) inline __m128 Column(const float* const* grey, int k) {
    return _mm_setr_ps(grey[0][k], grey[1][k], grey[2][k], grey[3][k]);
}

// acc + (c - m)^2, lane by lane
__attribute__((target("avx2"))) inline __m256d AddSquare(__m256d acc, __m128 c, __m256d m) {
    const __m256d d = _mm256_sub_pd(_mm256_cvtps_pd(c), m);
    return _mm256_add_pd(acc, _mm256_mul_pd(d, d));
}

// The same, the four chains in the lanes of one register, the values taken
// four at a time from each buffer.
__attribute__((target("avx2"))) void MomentsAvx2(const float* const* grey, int n, double* mean, double* sq) {
    static_assert(kGroup == 4);
    __m256d sum = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        __m128 v[4];
        Transposed(grey, k, v);
        for (const __m128 c : v) sum = _mm256_add_pd(sum, _mm256_cvtps_pd(c));
    }
    for (; k < n; ++k) sum = _mm256_add_pd(sum, _mm256_cvtps_pd(Column(grey, k)));
    const __m256d m = _mm256_div_pd(sum, _mm256_set1_pd(double(n)));
    __m256d acc = _mm256_setzero_pd();
    for (k = 0; k + 4 <= n; k += 4) {
        __m128 v[4];
        Transposed(grey, k, v);
        for (const __m128 c : v) acc = AddSquare(acc, c, m);
    }
    for (; k < n; ++k) acc = AddSquare(acc, Column(grey, k), m);
    _mm256_storeu_pd(mean, m);
    _mm256_storeu_pd(sq, acc);
}

// (mean - value) * scale of kCellPixels values, four at a time.
__attribute__((target("avx2"))) void NormaliseAvx2(float* out, double mean, double scale) {
    const __m256d m = _mm256_set1_pd(mean), s = _mm256_set1_pd(scale);
    for (int k = 0; k < kCellPixels; k += 4) {
        const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(out + k));
        _mm_storeu_ps(out + k, _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_sub_pd(m, v), s)));
    }
}
#endif

void GroupMoments(const float* const* grey, int n, double* mean, double* sq) {
#if defined(NINELIGHT_SAMPLER_AVX2)
    if (Path() == SamplerPath::Avx2) {
        MomentsAvx2(grey, n, mean, sq);
        return;
    }
#endif
    Moments(grey, n, mean, sq);
}

void NormalisePatch(float* out, double mean, double scale) {
#if defined(NINELIGHT_SAMPLER_AVX2)
    if (Path() == SamplerPath::Avx2) {
        NormaliseAvx2(out, mean, scale);
        return;
    }
#endif
    for (int k = 0; k < kCellPixels; ++k) out[k] = static_cast<float>((mean - out[k]) * scale);
}

// The ink test's spread of kGroup cells' centres (kCentreSamples each).
void CentreSpreads(const float* const* centre, float* spread) {
    double mean[kGroup], sq[kGroup];
    GroupMoments(centre, kCentreSamples, mean, sq);
    for (int c = 0; c < kGroup; ++c) spread[c] = static_cast<float>(std::sqrt(sq[c] / kCentreSamples));
}

// The whole patch's mean and 1 / max(spread, floor) of kGroup patches.
void PatchMoments(const float* const* grey, double* mean, double* scale) {
    double sq[kGroup];
    GroupMoments(grey, kCellPixels, mean, sq);
    for (int c = 0; c < kGroup; ++c) {
        const double spread = std::max(std::sqrt(sq[c] / kCellPixels), double(kCellStdFloor));
        scale[c] = 1.0 / spread;
    }
}

// Applies f to items 0 .. count - 1 kGroup at a time, the last group filled
// up by repeating its last item (computed twice, used once).
template <typename F>
void InGroups(int count, F&& f) {
    for (int first = 0; first < count; first += kGroup) {
        int group[kGroup];
        for (int c = 0; c < kGroup; ++c) group[c] = std::min(first + c, count - 1);
        f(group, std::min(kGroup, count - first));
    }
}

// The patches patch(0) .. patch(count - 1), grey in place, normalised where
// they lie.
template <typename PatchOf>
void Normalise(int count, PatchOf&& patch) {
    InGroups(count, [&](const int* group, int used) {
        const float* grey[kGroup];
        for (int c = 0; c < kGroup; ++c) grey[c] = patch(group[c]);
        double mean[kGroup], scale[kGroup];
        PatchMoments(grey, mean, scale);
        for (int c = 0; c < used; ++c) NormalisePatch(patch(group[c]), mean[c], scale[c]);
    });
}

// What SampleCells and SampleInkedCells share: each cell's map, its
// centre's samples and the ink test.
struct CellMaps {
    Pixels px;
    Homography H[81];
    bool inside[81];
    int valid[81];
    int nValid = 0;

    CellMap Map(int cell) const {
        CellMap m(H[cell]);
        m.inside = inside[cell];
        return m;
    }

    // Maps the cells, samples the valid ones' centres into centres (cell k's
    // at k * kCentreSamples) and measures them.
    void Centres(const FrameView& frame, const Lattice& lattice, float* centres, bool* valid81, float* spread81) {
        const bool usable = px.Usable(frame);
        nValid = 0;
        for (int cell = 0; cell < 81; ++cell) {
            spread81[cell] = 0.0f;
            const CellQuad quad = LatticeCell(lattice, cell / 9, cell % 9);
            valid81[cell] = usable && SquareToQuad(quad, H[cell]);
            inside[cell] = valid81[cell] && WellInside(px, quad);
            if (valid81[cell]) valid[nValid++] = cell;
        }
        for (int k = 0; k < nValid; ++k) SampleCentre(px, Map(valid[k]), centres + size_t(valid[k]) * kCentreSamples);
        InGroups(nValid, [&](const int* group, int used) {
            const float* centre[kGroup];
            for (int c = 0; c < kGroup; ++c) centre[c] = centres + size_t(valid[group[c]]) * kCentreSamples;
            float spread[kGroup];
            CentreSpreads(centre, spread);
            for (int c = 0; c < used; ++c) spread81[valid[group[c]]] = spread[c];
        });
    }

    // The whole patch of `cell` whose centre is sampled: centre placed, the
    // rest sampled (not yet normalised).
    void Whole(int cell, const float* centres, float* patch) const {
        PlaceCentre(centres + size_t(cell) * kCentreSamples, patch);
        SampleRest(px, Map(cell), patch);
    }
};

}  // namespace

bool UseSamplerPath(SamplerPath path) {
#if defined(NINELIGHT_SAMPLER_AVX2)
    if (path == SamplerPath::Avx2 && !__builtin_cpu_supports("avx2")) return false;
#else
    if (path == SamplerPath::Avx2) return false;
#endif
    Path() = path;
    return true;
}

SamplerPath CurrentSamplerPath() { return Path(); }

bool SampleCell(const FrameView& frame, const CellQuad& quad, float* out, float* centreSpread) {
    Pixels px;
    Homography H;
    if (centreSpread) *centreSpread = 0.0f;
    if (!px.Usable(frame) || !SquareToQuad(quad, H)) {
        std::fill(out, out + kCellPixels, 0.0f);
        return false;
    }
    CellMap m(H);
    m.inside = WellInside(px, quad);
    float centre[kCentreSamples];
    SampleCentre(px, m, centre);
    const float* grey[kGroup];
    std::fill(grey, grey + kGroup, centre);
    float spread[kGroup];
    CentreSpreads(grey, spread);
    if (centreSpread) *centreSpread = spread[0];
    PlaceCentre(centre, out);
    SampleRest(px, m, out);
    Normalise(1, [&](int) { return out; });
    return true;
}

void SampleCells(const FrameView& frame, const Lattice& lattice, CellInputs& out, SampleMode mode) {
    CellMaps maps;
    float centres[81 * kCentreSamples];
    maps.Centres(frame, lattice, centres, out.valid.data(), out.centreSpread.data());
    float* values = out.values.data();
    int whole[81], nWhole = 0;
    for (int k = 0; k < maps.nValid; ++k)
        if (mode == SampleMode::Every || out.centreSpread[maps.valid[k]] >= kBlankSpread) whole[nWhole++] = maps.valid[k];
    for (int k = 0; k < nWhole; ++k) maps.Whole(whole[k], centres, values + size_t(whole[k]) * kCellPixels);
    Normalise(nWhole, [&](int k) { return values + size_t(whole[k]) * kCellPixels; });
    for (int cell = 0, k = 0; cell < 81; ++cell) {
        if (k < nWhole && whole[k] == cell) {
            ++k;
            continue;
        }
        std::fill(values + size_t(cell) * kCellPixels, values + size_t(cell + 1) * kCellPixels, 0.0f);
    }
}

void SampleInkedCells(const FrameView& frame, const Lattice& lattice, InkedCells& out) {
    CellMaps maps;
    maps.Centres(frame, lattice, out.centres.data(), out.valid.data(), out.centreSpread.data());
    out.count = 0;
    for (int k = 0; k < maps.nValid; ++k)
        if (out.centreSpread[maps.valid[k]] >= kBlankSpread) out.cells[size_t(out.count++)] = maps.valid[k];
    float* patches = out.patches.data();
    for (int i = 0; i < out.count; ++i) maps.Whole(out.cells[size_t(i)], out.centres.data(), patches + size_t(i) * kCellPixels);
    Normalise(out.count, [&](int i) { return patches + size_t(i) * kCellPixels; });
}

}  // namespace vision
