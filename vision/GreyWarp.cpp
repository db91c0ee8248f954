#include "vision/GreyWarp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NINELIGHT_WARP_AVX2 1
#endif

namespace vision {

namespace {

// OpenCV's warps: 1/32 pixel steps, bilinear weights that are exact in
// 15-bit fixed point.
constexpr int kInterBits = 5;
constexpr int kTabSize = 1 << kInterBits;

// Every product and sum in SSE2 lanes, as OpenCV's dispatched code does, so
// no compiler contracts one into a fused multiply-add and moves a last bit.
inline double MulAdd3(double a, double x, double b, double y, double c) {
    const __m128d r = _mm_add_sd(_mm_add_sd(_mm_mul_sd(_mm_set_sd(a), _mm_set_sd(x)),
                                            _mm_mul_sd(_mm_set_sd(b), _mm_set_sd(y))),
                                 _mm_set_sd(c));
    return _mm_cvtsd_f64(r);
}

inline int Clip(int x, int a, int b) { return x >= a ? (x < b ? x : b - 1) : a; }

struct Source {
    const uint8_t* s0;
    size_t step;
    int cols, rows;
    unsigned width1, height1;  // OpenCV's bounds of a sample with all four pixels inside

    // one pixel from its fixed-point position, the edges repeated outwards
    uint8_t Sample(int X, int Y) const {
        // the source pixel as OpenCV's map stores it, in 16 bits
        const int sx = std::clamp(X >> kInterBits, int(SHRT_MIN), int(SHRT_MAX));
        const int sy = std::clamp(Y >> kInterBits, int(SHRT_MIN), int(SHRT_MAX));
        const int a = X & (kTabSize - 1), b = Y & (kTabSize - 1);
        int v0, v1, v2, v3;
        if (unsigned(sx) < width1 && unsigned(sy) < height1) {
            const uint8_t* p = s0 + size_t(sy) * step + size_t(sx);
            v0 = p[0];
            v1 = p[1];
            v2 = p[step];
            v3 = p[step + 1];
        } else {
            const int sx0 = Clip(sx, 0, cols), sx1 = Clip(sx + 1, 0, cols);
            const int sy0 = Clip(sy, 0, rows), sy1 = Clip(sy + 1, 0, rows);
            const uint8_t* r0 = s0 + size_t(sy0) * step;
            const uint8_t* r1 = s0 + size_t(sy1) * step;
            v0 = r0[sx0];
            v1 = r0[sx1];
            v2 = r1[sx0];
            v3 = r1[sx1];
        }
        // OpenCV's weights are these products times 32, over 2^15
        const int sum = v0 * (kTabSize - a) * (kTabSize - b) + v1 * a * (kTabSize - b) + v2 * (kTabSize - a) * b +
                        v3 * a * b;
        return uint8_t((sum + 512) >> 10);
    }
};

// Four pixels' values from their two rows' pixel pairs (16-bit lanes of a
// word each) and the fractions of their fixed-point positions.
inline __m128i Blend4(__m128i top, __m128i bottom, __m128i X, __m128i Y) {
    const __m128i zero = _mm_setzero_si128(), fraction = _mm_set1_epi32(kTabSize - 1);
    const __m128i a = _mm_packs_epi32(_mm_and_si128(X, fraction), zero);
    const __m128i b = _mm_packs_epi32(_mm_and_si128(Y, fraction), zero);
    const __m128i full = _mm_set1_epi16(kTabSize);
    const __m128i ia = _mm_sub_epi16(full, a), ib = _mm_sub_epi16(full, b);
    const __m128i wTop = _mm_unpacklo_epi16(_mm_mullo_epi16(ia, ib), _mm_mullo_epi16(a, ib));
    const __m128i wBottom = _mm_unpacklo_epi16(_mm_mullo_epi16(ia, b), _mm_mullo_epi16(a, b));
    __m128i sum = _mm_add_epi32(_mm_madd_epi16(top, wTop), _mm_madd_epi16(bottom, wBottom));
    sum = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(512)), 10);
    return _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
}

// a pixel and its right neighbour, as the two bytes of one word
inline int Pair(const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

inline void Store4(uint8_t* d, __m128i bytes) {
    const int four = _mm_cvtsi128_si32(bytes);
    std::memcpy(d, &four, 4);
}

// OpenCV maps in blocks of about 32 x 32 and starts each block's row sums
// from its first column: the same blocks give the same roundings.
int BlockWidth(cv::Size size) {
    const int bh0 = std::min(16, size.height);
    return std::min(1024 / bh0, size.width);
}

void WarpSse2(const Source& s, const double* M, cv::Mat& dst) {
    const int width = dst.cols, height = dst.rows, bw0 = BlockWidth(dst.size());
    const __m128d m0 = _mm_set1_pd(M[0]), m3 = _mm_set1_pd(M[3]), m6 = _mm_set1_pd(M[6]);
    const __m128d tab = _mm_set1_pd(double(kTabSize)), zero = _mm_setzero_pd(), two = _mm_set1_pd(2.0);
    const __m128d intMax = _mm_set1_pd(double(INT_MAX)), intMin = _mm_set1_pd(double(INT_MIN));
    // four pixels at once only where each map entry fits OpenCV's 16 bits unclipped
    const bool vector = s.cols < SHRT_MAX && s.rows < SHRT_MAX;
    const __m128i lastX = _mm_set1_epi32(int(s.width1)), lastY = _mm_set1_epi32(int(s.height1));
    const __m128i minusOne = _mm_set1_epi32(-1);
    alignas(16) int xs[4], ys[4];
    for (int y = 0; y < height; ++y) {
        uint8_t* D = dst.ptr<uint8_t>(y);
        for (int xb = 0; xb < width; xb += bw0) {
            const int bw = std::min(bw0, width - xb);
            const __m128d x0 = _mm_set1_pd(MulAdd3(M[0], double(xb), M[1], double(y), M[2]));
            const __m128d y0 = _mm_set1_pd(MulAdd3(M[3], double(xb), M[4], double(y), M[5]));
            const __m128d w0 = _mm_set1_pd(MulAdd3(M[6], double(xb), M[7], double(y), M[8]));
            __m128d x1 = _mm_set_pd(1.0, 0.0);
            // the fixed-point source positions of two pixels
            auto map = [&](__m128i& X, __m128i& Y) {
                __m128d w = _mm_add_pd(_mm_mul_pd(m6, x1), w0);
                w = _mm_andnot_pd(_mm_cmpeq_pd(w, zero), _mm_div_pd(tab, w));
                const __m128d fx =
                    _mm_max_pd(intMin, _mm_min_pd(intMax, _mm_mul_pd(_mm_add_pd(x0, _mm_mul_pd(m0, x1)), w)));
                const __m128d fy =
                    _mm_max_pd(intMin, _mm_min_pd(intMax, _mm_mul_pd(_mm_add_pd(y0, _mm_mul_pd(m3, x1)), w)));
                x1 = _mm_add_pd(x1, two);
                X = _mm_cvtpd_epi32(fx);
                Y = _mm_cvtpd_epi32(fy);
            };
            for (int i = 0; i < bw; i += 4) {
                __m128i xa, ya, xc, yc;
                map(xa, ya);
                map(xc, yc);
                const __m128i X = _mm_unpacklo_epi64(xa, xc), Y = _mm_unpacklo_epi64(ya, yc);
                const __m128i sx = _mm_srai_epi32(X, kInterBits), sy = _mm_srai_epi32(Y, kInterBits);
                const __m128i inside =
                    _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(sx, minusOne), _mm_cmplt_epi32(sx, lastX)),
                                  _mm_and_si128(_mm_cmpgt_epi32(sy, minusOne), _mm_cmplt_epi32(sy, lastY)));
                if (vector && i + 4 <= bw && _mm_movemask_epi8(inside) == 0xffff) {
                    alignas(16) int sxs[4], sys[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(sxs), sx);
                    _mm_store_si128(reinterpret_cast<__m128i*>(sys), sy);
                    int top[4], bottom[4];
                    for (int k = 0; k < 4; ++k) {
                        const uint8_t* p = s.s0 + size_t(sys[k]) * s.step + size_t(sxs[k]);
                        top[k] = int(p[0]) | int(p[1]) << 16;
                        bottom[k] = int(p[s.step]) | int(p[s.step + 1]) << 16;
                    }
                    Store4(D + xb + i, Blend4(_mm_set_epi32(top[3], top[2], top[1], top[0]),
                                              _mm_set_epi32(bottom[3], bottom[2], bottom[1], bottom[0]), X, Y));
                    continue;
                }
                _mm_store_si128(reinterpret_cast<__m128i*>(xs), X);
                _mm_store_si128(reinterpret_cast<__m128i*>(ys), Y);
                const int n = std::min(4, bw - i);
                for (int k = 0; k < n; ++k) D[xb + i + k] = s.Sample(xs[k], ys[k]);
            }
        }
    }
}

#if defined(NINELIGHT_WARP_AVX2)
// The fixed-point source positions along a block's row, four pixels a step,
// with the double arithmetic of OpenCV's map. The products of the matrix's
// first column with a pixel's place in its block are the same in every
// block and row: made once per warp.
struct RowMapAvx2 {
    const double *t0, *t3, *t6;  // M[0], M[3], M[6] times 0, 1, 2, ...
    __m256d x0, y0, w0;
    int at = 0;
};

__attribute__((target("avx2"))) inline void Map4(RowMapAvx2& r, __m128i& X, __m128i& Y) {
    const __m256d tab = _mm256_set1_pd(double(kTabSize)), zero = _mm256_setzero_pd();
    // OpenCV clamps to the int range; below it (and for NaN) the conversion
    // gives INT_MIN as the clamp does, so only the upper bound is applied
    const __m256d intMax = _mm256_set1_pd(double(INT_MAX));
    __m256d w = _mm256_add_pd(_mm256_loadu_pd(r.t6 + r.at), r.w0);
    w = _mm256_andnot_pd(_mm256_cmp_pd(w, zero, _CMP_EQ_OQ), _mm256_div_pd(tab, w));
    const __m256d fx = _mm256_min_pd(intMax, _mm256_mul_pd(_mm256_add_pd(r.x0, _mm256_loadu_pd(r.t0 + r.at)), w));
    const __m256d fy = _mm256_min_pd(intMax, _mm256_mul_pd(_mm256_add_pd(r.y0, _mm256_loadu_pd(r.t3 + r.at)), w));
    r.at += 4;
    X = _mm256_cvtpd_epi32(fx);
    Y = _mm256_cvtpd_epi32(fy);
}

// The same where the block row's w is nowhere 0 and no position reaches the
// int range (MapNeedsNoChecks): the same values without the two tests.
__attribute__((target("avx2"))) inline void Map4Unchecked(RowMapAvx2& r, __m128i& X, __m128i& Y) {
    const __m256d w = _mm256_div_pd(_mm256_set1_pd(double(kTabSize)), _mm256_add_pd(_mm256_loadu_pd(r.t6 + r.at), r.w0));
    const __m256d fx = _mm256_mul_pd(_mm256_add_pd(r.x0, _mm256_loadu_pd(r.t0 + r.at)), w);
    const __m256d fy = _mm256_mul_pd(_mm256_add_pd(r.y0, _mm256_loadu_pd(r.t3 + r.at)), w);
    r.at += 4;
    X = _mm256_cvtpd_epi32(fx);
    Y = _mm256_cvtpd_epi32(fy);
}

// Whether the first `n` entries of a block row's map need neither OpenCV's
// test for w = 0 nor its clamp: each of x0 + M[0] i, y0 + M[3] i and
// w0 + M[6] i, rounded as the map rounds them, is monotone in i, and so is
// 32 / w while w keeps its sign, so their ends bound them all.
__attribute__((target("avx2"))) inline bool MapNeedsNoChecks(const RowMapAvx2& r, int n) {
    const double w0 = _mm256_cvtsd_f64(r.w0), x0 = _mm256_cvtsd_f64(r.x0), y0 = _mm256_cvtsd_f64(r.y0);
    const double wa = w0 + r.t6[0], wb = w0 + r.t6[n - 1];
    if (!((wa > 0 && wb > 0) || (wa < 0 && wb < 0))) return false;
    const double w = std::max(std::abs(double(kTabSize) / wa), std::abs(double(kTabSize) / wb));
    const double x = std::max(std::abs(x0 + r.t0[0]), std::abs(x0 + r.t0[n - 1]));
    const double y = std::max(std::abs(y0 + r.t3[0]), std::abs(y0 + r.t3[n - 1]));
    // far below INT_MAX, whatever the last bits of the products
    constexpr double kBound = double(1 << 30);
    return x * w < kBound && y * w < kBound;
}

// Four pixels (the first n of them written) the way of the SSE2 path: each
// pixel pair fetched on its own where all four samples lie inside, else
// pixel by pixel with the edges repeated.
__attribute__((target("avx2"))) inline void Sample4(const Source& s, bool vector, __m128i X, __m128i Y, uint8_t* d,
                                                    int n) {
    const __m128i sx = _mm_srai_epi32(X, kInterBits), sy = _mm_srai_epi32(Y, kInterBits);
    const __m128i minusOne = _mm_set1_epi32(-1);
    const __m128i inside = _mm_and_si128(
        _mm_and_si128(_mm_cmpgt_epi32(sx, minusOne), _mm_cmplt_epi32(sx, _mm_set1_epi32(int(s.width1)))),
        _mm_and_si128(_mm_cmpgt_epi32(sy, minusOne), _mm_cmplt_epi32(sy, _mm_set1_epi32(int(s.height1)))));
    if (vector && n == 4 && _mm_movemask_epi8(inside) == 0xffff) {
        alignas(16) int offset[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                        _mm_add_epi32(_mm_mullo_epi32(sy, _mm_set1_epi32(int(s.step))), sx));
        __m128i t = _mm_setzero_si128(), u = _mm_setzero_si128();
        t = _mm_insert_epi16(t, Pair(s.s0 + offset[0]), 0);
        u = _mm_insert_epi16(u, Pair(s.s0 + s.step + offset[0]), 0);
        t = _mm_insert_epi16(t, Pair(s.s0 + offset[1]), 1);
        u = _mm_insert_epi16(u, Pair(s.s0 + s.step + offset[1]), 1);
        t = _mm_insert_epi16(t, Pair(s.s0 + offset[2]), 2);
        u = _mm_insert_epi16(u, Pair(s.s0 + s.step + offset[2]), 2);
        t = _mm_insert_epi16(t, Pair(s.s0 + offset[3]), 3);
        u = _mm_insert_epi16(u, Pair(s.s0 + s.step + offset[3]), 3);
        t = _mm_unpacklo_epi8(t, _mm_setzero_si128());
        u = _mm_unpacklo_epi8(u, _mm_setzero_si128());
        Store4(d, Blend4(t, u, X, Y));
        return;
    }
    alignas(16) int xs[4], ys[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs), X);
    _mm_store_si128(reinterpret_cast<__m128i*>(ys), Y);
    for (int k = 0; k < n; ++k) d[k] = s.Sample(xs[k], ys[k]);
}

// Each of eight pixels' pair of source bytes in its top row and in the row
// below, from the three rows of the window at (minX, minY): bytes dx and
// dx + 1 of the first row (dy = 0) or the second (dy = 1).
__attribute__((target("avx2"))) inline void WindowPairs(const Source& s, int minX, int minY, __m128i dx, __m128i dy,
                                                        __m128i& top, __m128i& bottom) {
    const uint8_t* base = s.s0 + size_t(minY) * s.step + size_t(minX);
    const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
    const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + s.step));
    const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 2 * s.step));
    const __m128i pick = _mm_add_epi16(_mm_mullo_epi16(dx, _mm_set1_epi16(0x0101)), _mm_set1_epi16(0x0100));
    const __m128i lower = _mm_cmpeq_epi16(dy, _mm_set1_epi16(1));
    const __m128i p1 = _mm_shuffle_epi8(r1, pick);
    top = _mm_blendv_epi8(_mm_shuffle_epi8(r0, pick), p1, lower);
    bottom = _mm_blendv_epi8(p1, _mm_shuffle_epi8(r2, pick), lower);
}

// Eight pixels whose samples all lie within 16 columns and three rows of
// the source: those rows loaded once and each pixel's pair picked out by a
// byte shuffle, then weighed across each row first (the pair times 32 - a
// and a, in 16 bits) and down after (times 32 - b and b), the same whole sum
// as OpenCV's four weights. False, with nothing written, for eight whose
// samples spread wider or near the source's edges.
__attribute__((target("avx2"))) inline bool Window8(const Source& s, __m128i Xa, __m128i Ya, __m128i Xb, __m128i Yb,
                                                    uint8_t* d) {
    // the source pixels in 16 bits, saturated: a saturated one spreads the eight too wide
    const __m128i sx = _mm_packs_epi32(_mm_srai_epi32(Xa, kInterBits), _mm_srai_epi32(Xb, kInterBits));
    const __m128i sy = _mm_packs_epi32(_mm_srai_epi32(Ya, kInterBits), _mm_srai_epi32(Yb, kInterBits));
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
    const int minX = int16_t(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(sx, bias))) ^ 0x8000);
    const int minY = int16_t(_mm_cvtsi128_si32(_mm_minpos_epu16(_mm_xor_si128(sy, bias))) ^ 0x8000);
    if (minX < 0 || minY < 0 || minX + 16 > s.cols || minY + 3 > s.rows) return false;
    // from minima at 0 or more, no difference overflows
    const __m128i dx = _mm_sub_epi16(sx, _mm_set1_epi16(int16_t(minX)));
    const __m128i dy = _mm_sub_epi16(sy, _mm_set1_epi16(int16_t(minY)));
    const __m128i one = _mm_set1_epi16(1);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi16(dx, _mm_set1_epi16(14)), _mm_cmpgt_epi16(dy, one))) != 0)
        return false;
    __m128i top, bottom;
    WindowPairs(s, minX, minY, dx, dy, top, bottom);

    const __m128i fraction = _mm_set1_epi32(kTabSize - 1), full = _mm_set1_epi16(kTabSize);
    const __m128i a = _mm_packs_epi32(_mm_and_si128(Xa, fraction), _mm_and_si128(Xb, fraction));
    const __m128i b = _mm_packs_epi32(_mm_and_si128(Ya, fraction), _mm_and_si128(Yb, fraction));
    const __m128i across = _mm_or_si128(_mm_sub_epi16(full, a), _mm_slli_epi16(a, 8));  // bytes 32 - a, a
    const __m128i h0 = _mm_maddubs_epi16(top, across), h1 = _mm_maddubs_epi16(bottom, across);
    const __m128i ib = _mm_sub_epi16(full, b);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(h0, h1), _mm_unpacklo_epi16(ib, b));
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(h0, h1), _mm_unpackhi_epi16(ib, b));
    const __m128i round = _mm_set1_epi32(512);
    const __m128i v = _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(lo, round), 10),
                                      _mm_srli_epi32(_mm_add_epi32(hi, round), 10));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
    return true;
}

// The same for a source of at most 1024 columns and rows, the positions
// taken in 16 bits at once: one that saturates there (outside the source
// by far) spreads the eight too wide, so nothing wrong is read. The window
// starts at the nearer of the first and last pixel's source pixel (a
// row's samples run one way); eight that turn back fail and are sampled
// pixel by pixel.
__attribute__((target("avx2"))) inline bool Window8Small(const Source& s, __m128i Xa, __m128i Ya, __m128i Xb,
                                                         __m128i Yb, uint8_t* d) {
    const __m128i X = _mm_packs_epi32(Xa, Xb), Y = _mm_packs_epi32(Ya, Yb);
    const __m128i sx = _mm_srai_epi16(X, kInterBits), sy = _mm_srai_epi16(Y, kInterBits);
    const __m128i bx = _mm_broadcastw_epi16(_mm_min_epi16(sx, _mm_srli_si128(sx, 14)));
    const __m128i by = _mm_broadcastw_epi16(_mm_min_epi16(sy, _mm_srli_si128(sy, 14)));
    const int minX = int16_t(_mm_cvtsi128_si32(bx)), minY = int16_t(_mm_cvtsi128_si32(by));
    if (minX < 0 || minY < 0 || minX + 16 > s.cols || minY + 3 > s.rows) return false;
    // each within 0 to 14 columns and 0 to 1 rows of the window's first (unsigned: none before it)
    const __m128i dx = _mm_sub_epi16(sx, bx), dy = _mm_sub_epi16(sy, by);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i beyond = _mm_or_si128(_mm_subs_epu16(dx, _mm_set1_epi16(14)), _mm_subs_epu16(dy, one));
    if (!_mm_testz_si128(beyond, beyond)) return false;
    __m128i top, bottom;
    WindowPairs(s, minX, minY, dx, dy, top, bottom);

    const __m128i fraction = _mm_set1_epi16(kTabSize - 1), full = _mm_set1_epi16(kTabSize);
    const __m128i a = _mm_and_si128(X, fraction), b = _mm_and_si128(Y, fraction);
    const __m128i across = _mm_or_si128(_mm_sub_epi16(full, a), _mm_slli_epi16(a, 8));  // bytes 32 - a, a
    const __m128i h0 = _mm_maddubs_epi16(top, across), h1 = _mm_maddubs_epi16(bottom, across);
    // down in 16 bits: (h0 (32 - b) + h1 b + 512) >> 10 = (h0 + 16 + floor(b (h1 - h0) / 32)) >> 5
    // (h below 2^13), the floor the high half of 2 (h1 - h0) times b 2^10
    const __m128i down = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(h1, h0), 1), _mm_slli_epi16(b, 10));
    const __m128i v = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(h0, _mm_set1_epi16(16)), down), 5);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
    return true;
}

// The same for the whole warp at once, where `M` keeps w well away from 0
// over the output and sends it far inside the int range: w and the
// positions' numerators are affine, so w's extremes over the output lie at
// its corners, and so do the positions' (a homography maps the output's
// rectangle onto a convex quadrilateral where w keeps its sign). The
// margins dwarf the map's rounding.
inline bool WarpNeedsNoChecks(const double* M, cv::Size size) {
    const double xs[2] = {0, double(size.width - 1)}, ys[2] = {0, double(size.height - 1)};
    const double span = std::abs(M[6]) * size.width + std::abs(M[7]) * size.height + std::abs(M[8]);
    int sign = 0;
    double largest = 0;
    for (double x : xs)
        for (double y : ys) {
            const double w = M[6] * x + M[7] * y + M[8];
            if (!(std::abs(w) > 1e-6 * span)) return false;
            const int s = w > 0 ? 1 : -1;
            if (sign != 0 && s != sign) return false;
            sign = s;
            largest = std::max({largest, std::abs((M[0] * x + M[1] * y + M[2]) / w),
                                std::abs((M[3] * x + M[4] * y + M[5]) / w)});
        }
    return double(kTabSize) * largest < double(1 << 26);
}

// One block's row of `bw` pixels into `d`. `kPlain`: a source of at most
// 1024 columns and rows whose map in this row needs no checks.
template <bool kPlain>
__attribute__((target("avx2"))) inline void BlockRow(const Source& s, RowMapAvx2& r, bool vector, uint8_t* d, int bw) {
    int i = 0;
    for (; vector && i + 8 <= bw; i += 8) {
        __m128i Xa, Ya, Xb, Yb;
        if constexpr (kPlain) {
            Map4Unchecked(r, Xa, Ya);
            Map4Unchecked(r, Xb, Yb);
            if (Window8Small(s, Xa, Ya, Xb, Yb, d + i)) continue;
        } else {
            Map4(r, Xa, Ya);
            Map4(r, Xb, Yb);
            if (Window8(s, Xa, Ya, Xb, Yb, d + i)) continue;
        }
        Sample4(s, vector, Xa, Ya, d + i, 4);
        Sample4(s, vector, Xb, Yb, d + i + 4, 4);
    }
    for (; i < bw; i += 4) {
        __m128i X, Y;
        Map4(r, X, Y);
        Sample4(s, vector, X, Y, d + i, std::min(4, bw - i));
    }
}

// A block row's map from its first pixel, as OpenCV starts it.
__attribute__((target("avx2"))) inline void StartBlockRow(RowMapAvx2& m, const double* M, int xb, int y) {
    m.x0 = _mm256_set1_pd(MulAdd3(M[0], double(xb), M[1], double(y), M[2]));
    m.y0 = _mm256_set1_pd(MulAdd3(M[3], double(xb), M[4], double(y), M[5]));
    m.w0 = _mm256_set1_pd(MulAdd3(M[6], double(xb), M[7], double(y), M[8]));
    m.at = 0;
}

// Two rows' blocks side by side, where the whole warp needs no checks (a
// small source): each group's chain (division, window, blend) runs beside
// the other row's.
__attribute__((target("avx2"))) inline void BlockRowPair(const Source& s, RowMapAvx2& r0, RowMapAvx2& r1, uint8_t* d0,
                                                         uint8_t* d1, int bw) {
    int i = 0;
    for (; i + 8 <= bw; i += 8) {
        __m128i Xa, Ya, Xb, Yb, Xc, Yc, Xd, Yd;
        Map4Unchecked(r0, Xa, Ya);
        Map4Unchecked(r0, Xb, Yb);
        Map4Unchecked(r1, Xc, Yc);
        Map4Unchecked(r1, Xd, Yd);
        if (!Window8Small(s, Xa, Ya, Xb, Yb, d0 + i)) {
            Sample4(s, true, Xa, Ya, d0 + i, 4);
            Sample4(s, true, Xb, Yb, d0 + i + 4, 4);
        }
        if (!Window8Small(s, Xc, Yc, Xd, Yd, d1 + i)) {
            Sample4(s, true, Xc, Yc, d1 + i, 4);
            Sample4(s, true, Xd, Yd, d1 + i + 4, 4);
        }
    }
    for (; i < bw; i += 4) {
        __m128i X, Y;
        Map4(r0, X, Y);
        Sample4(s, true, X, Y, d0 + i, std::min(4, bw - i));
        Map4(r1, X, Y);
        Sample4(s, true, X, Y, d1 + i, std::min(4, bw - i));
    }
}

// The map four lanes at once in 256-bit doubles, the samples eight at a time
// from a window of the source where they lie close (a gather of the pixel
// pairs was slower than fetching them one by one).
__attribute__((target("avx2"))) void WarpAvx2(const Source& s, const double* M, cv::Mat& dst) {
    const int width = dst.cols, height = dst.rows, bw0 = BlockWidth(dst.size());
    // the offsets in 32 bits
    const bool vector = s.cols < SHRT_MAX && s.rows < SHRT_MAX && double(s.step) * s.rows < double(INT_MAX);
    const bool small = s.cols <= 1024 && s.rows <= 1024;
    const bool plain = small && WarpNeedsNoChecks(M, dst.size());
    // room for the last group of four, which may reach past the block
    const size_t room = size_t(bw0) + 4;
    std::vector<double> products(3 * room);
    for (size_t i = 0; i < room; ++i) {
        products[i] = M[0] * double(i);
        products[room + i] = M[3] * double(i);
        products[2 * room + i] = M[6] * double(i);
    }
    RowMapAvx2 r;
    r.t0 = products.data();
    r.t3 = products.data() + room;
    r.t6 = products.data() + 2 * room;
    int y = 0;
    if (plain && vector) {
        RowMapAvx2 r1 = r;
        for (; y + 2 <= height; y += 2) {
            uint8_t* D0 = dst.ptr<uint8_t>(y);
            uint8_t* D1 = dst.ptr<uint8_t>(y + 1);
            for (int xb = 0; xb < width; xb += bw0) {
                StartBlockRow(r, M, xb, y);
                StartBlockRow(r1, M, xb, y + 1);
                BlockRowPair(s, r, r1, D0 + xb, D1 + xb, std::min(bw0, width - xb));
            }
        }
    }
    for (; y < height; ++y) {
        uint8_t* D = dst.ptr<uint8_t>(y);
        for (int xb = 0; xb < width; xb += bw0) {
            const int bw = std::min(bw0, width - xb);
            r.x0 = _mm256_set1_pd(MulAdd3(M[0], double(xb), M[1], double(y), M[2]));
            r.y0 = _mm256_set1_pd(MulAdd3(M[3], double(xb), M[4], double(y), M[5]));
            r.w0 = _mm256_set1_pd(MulAdd3(M[6], double(xb), M[7], double(y), M[8]));
            r.at = 0;
            const int mapped = (bw + 3) / 4 * 4;
            if (small && (plain || MapNeedsNoChecks(r, mapped)))
                BlockRow<true>(s, r, vector, D + xb, bw);
            else
                BlockRow<false>(s, r, vector, D + xb, bw);
        }
    }
}
#endif

}  // namespace

void WarpGreyPerspective(const cv::Mat& src, cv::Mat& dst, const cv::Matx33d& dstToSrc, cv::Size size,
                         bool allowAvx2) {
    CV_Assert(src.type() == CV_8UC1);
    if (!src.empty() && src.data == dst.data) {
        // in place, as OpenCV allows: the rows written must not be read again
        const cv::Mat copy = src.clone();
        return WarpGreyPerspective(copy, dst, dstToSrc, size, allowAvx2);
    }
    dst.create(size, CV_8UC1);
    if (size.width <= 0 || size.height <= 0) return;
    if (src.empty()) {
        dst.setTo(0);
        return;
    }
    const Source s{src.ptr<uint8_t>(0), src.step[0], src.cols, src.rows, unsigned(std::max(src.cols - 1, 0)),
                   unsigned(std::max(src.rows - 1, 0))};
#if defined(NINELIGHT_WARP_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (allowAvx2 && avx2) return WarpAvx2(s, dstToSrc.val, dst);
#endif
    (void)allowAvx2;
    WarpSse2(s, dstToSrc.val, dst);
}

}  // namespace vision
