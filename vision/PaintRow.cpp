#include "vision/PaintRow.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NINELIGHT_PAINT_ROW_SSE41 1
#endif

namespace vision {

RowInk MakeRowInk(const uint64_t* steps, int stride, int32_t limit, int opacityK, uint8_t b, uint8_t g, uint8_t r,
                  size_t bytesPerPixel) {
    RowInk ink{steps, stride, limit, opacityK, b, g, r, {}};
    for (size_t k = 0; k < 4 && (k + 1) * bytesPerPixel <= 16; ++k) {
        ink.colourBytes[k * bytesPerPixel] = b;
        ink.colourBytes[k * bytesPerPixel + 1] = g;
        ink.colourBytes[k * bytesPerPixel + 2] = r;
    }
    return ink;
}

namespace {

#if defined(NINELIGHT_PAINT_ROW_SSE41)
bool HasSse41() {
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}

// What every group of a row blends with.
struct Lanes {
    __m128i bias, opacity, keepFrom, spreadLo, spreadHi, colourLo, colourHi, fixedLo, fixedHi, toSigned, acrossLo,
        acrossHi, first, down, downSign, one16, highest, strideOne, lane;
};

template <size_t Bpp>
__attribute__((target("sse4.1"), always_inline)) inline Lanes MakeLanes(const RowInk& ink) {
    Lanes k;
    const __m128i zero = _mm_setzero_si128();
    // the rows' sums come 2^15 low each (signed 16-bit lanes), 2^23 in all
    k.bias = _mm_set1_epi32((1 << 23) + (1 << 15));
    k.opacity = _mm_set1_epi32(ink.opacityK);
    k.keepFrom = _mm_set1_epi32(0xffff);
    // each pixel's keep (255 - opacity, the low byte of its lane) onto its
    // colour bytes' 16-bit lanes, the first eight bytes and the last; a
    // 32-bit pixel's fourth byte gets 255 (the lane's second byte): kept
    k.spreadLo = Bpp == 3 ? _mm_setr_epi8(0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 8, -1, 8, -1)
                          : _mm_setr_epi8(0, -1, 0, -1, 0, -1, 1, -1, 4, -1, 4, -1, 4, -1, 5, -1);
    k.spreadHi = Bpp == 3 ? _mm_setr_epi8(8, -1, 12, -1, 12, -1, 12, -1, 13, -1, 13, -1, 13, -1, 13, -1)
                          : _mm_setr_epi8(8, -1, 8, -1, 8, -1, 9, -1, 12, -1, 12, -1, 12, -1, 13, -1);
    const __m128i colour = _mm_load_si128(reinterpret_cast<const __m128i*>(ink.colourBytes));
    k.colourLo = _mm_unpacklo_epi8(colour, zero);
    k.colourHi = _mm_unpackhi_epi8(colour, zero);
    // p keep + c (255 - keep) + 128 = (255 c + 128) - (c - p) keep
    k.fixedLo = _mm_add_epi16(_mm_mullo_epi16(k.colourLo, _mm_set1_epi16(255)), _mm_set1_epi16(128));
    k.fixedHi = _mm_add_epi16(_mm_mullo_epi16(k.colourHi, _mm_set1_epi16(255)), _mm_set1_epi16(128));
    k.toSigned = _mm_set1_epi16(int16_t(0x8000));
    // each pixel's wx (its position's second byte) against the steps of
    // its two rows, beside 256 against their first texels
    k.acrossLo = _mm_setr_epi8(-1, -1, 1, -1, -1, -1, 1, -1, -1, -1, 5, -1, -1, -1, 5, -1);
    k.acrossHi = _mm_setr_epi8(-1, -1, 9, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 13, -1);
    k.first = _mm_setr_epi16(256, 0, 256, 0, 256, 0, 256, 0);
    // each pixel's (256 - wy, wy): wy twice, the first negated, 256 added
    k.down = _mm_setr_epi8(1, -1, 1, -1, 5, -1, 5, -1, 9, -1, 9, -1, 13, -1, 13, -1);
    k.downSign = _mm_setr_epi16(-1, 1, -1, 1, -1, 1, -1, 1);
    // a position's whole texels plus two, from 0 to n + 2: 0 and n + 2 read
    // a quad of paper off the tile
    const int n = (ink.limit >> 16) - 1;
    k.one16 = _mm_set1_epi16(1);
    k.highest = _mm_set1_epi16(int16_t(n + 2));
    k.strideOne = _mm_set1_epi32(int32_t(uint32_t(ink.stride) << 16 | 1u));
    k.lane = _mm_setr_epi32(0, 1, 2, 3);
    return k;
}

// The row steps of each lane's position (x, y) in 16.16 fixed point
// shifted by a texel, pixels 0 and 1 in `lo`, 2 and 3 in `hi`; a position
// off the tile (its whole part below 0 or above n) reads the paper of their
// border. The whole parts must lie within 16 signed bits. Returns whether
// all four read paper.
__attribute__((target("sse4.1"), always_inline)) inline bool Texels(const Lanes& k, const uint64_t* steps, __m128i x,
                                                                     __m128i y, __m128i& lo, __m128i& hi) {
    // (x >> 16) + 1 + ((y >> 16) + 1) stride, from the 16-bit halves in one multiply-add
    const __m128i whole = _mm_add_epi16(_mm_blend_epi16(_mm_srli_epi32(x, 16), y, 0xAA), k.one16);
    const __m128i at =
        _mm_madd_epi16(_mm_min_epi16(_mm_max_epi16(whole, _mm_setzero_si128()), k.highest), k.strideOne);
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), at);
    lo = _mm_set_epi64x(int64_t(steps[i[1]]), int64_t(steps[i[0]]));
    hi = _mm_set_epi64x(int64_t(steps[i[3]]), int64_t(steps[i[2]]));
    const __m128i any = _mm_or_si128(lo, hi);
    return _mm_testz_si128(any, any);
}

// Lane by lane the painter's opacity from its position (x, y) and its row
// steps (lo, hi): 8-bit weights; coverage (upper (256 - wy) + lower wy +
// 2^15) >> 16, upper t00 (256 - wx) + t01 wx = 256 t00 + (t01 - t00) wx;
// opacity coverage * k >> 8. The rows' sums (at most 255 * 256) go to
// signed 16-bit lanes less 2^15, so that one multiply-add weighs both.
__attribute__((target("sse4.1"), always_inline)) inline __m128i Opacities(const Lanes& k, bool opaque, __m128i x,
                                                                           __m128i y, __m128i lo, __m128i hi) {
    const __m128i rows01 = _mm_madd_epi16(lo, _mm_or_si128(_mm_shuffle_epi8(x, k.acrossLo), k.first));
    const __m128i rows23 = _mm_madd_epi16(hi, _mm_or_si128(_mm_shuffle_epi8(x, k.acrossHi), k.first));
    const __m128i rows = _mm_xor_si128(_mm_packus_epi32(rows01, rows23), k.toSigned);
    const __m128i down = _mm_add_epi16(_mm_sign_epi16(_mm_shuffle_epi8(y, k.down), k.downSign), k.first);
    const __m128i coverage = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(rows, down), k.bias), 16);
    // coverage * k fits the low 16 bits
    return opaque ? coverage : _mm_srli_epi32(_mm_mullo_epi16(coverage, k.opacity), 8);
}

// The group's bytes: only the stretch's own `left` pixels are written.
template <size_t Bpp>
__attribute__((target("sse4.1"), always_inline)) inline void Store(uint8_t* p, __m128i out, int left) {
    if (left < 4) {
        alignas(16) uint8_t bytes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(bytes), out);
        std::memcpy(p, bytes, size_t(left) * Bpp);
    } else if constexpr (Bpp == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    } else {
        // just the four pixels' 12 bytes: a store reaching into the next
        // group's bytes would stall that group's load
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
        const int32_t last = _mm_extract_epi32(out, 2);
        std::memcpy(p + 8, &last, 4);
    }
}

// Four pixels blended: each byte (p (255 - a) + c a) / 255, rounded as
// Div255 rounds ((s + 128) 257 >> 16 is the same for every sum). A byte
// with opacity 0 comes out as it went in. A group all of paper skips the
// weights. Lanes past `left` are weighed but not written.
template <size_t Bpp>
__attribute__((target("sse4.1"), always_inline)) inline void BlendFour(const Lanes& k, bool opaque, uint8_t* p,
                                                                       __m128i x, __m128i y, __m128i steps01,
                                                                       __m128i steps23, int left) {
    const __m128i a = Opacities(k, opaque, x, y, steps01, steps23);
    if (_mm_testz_si128(a, a)) return;  // all paper: nothing to blend
    const __m128i keep = _mm_sub_epi32(k.keepFrom, a);  // 255 - a in the low byte, 255 in the next
    const __m128i keepLo = _mm_shuffle_epi8(keep, k.spreadLo), keepHi = _mm_shuffle_epi8(keep, k.spreadHi);
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // in 16-bit lanes, wrapping: the sum itself lies in 0 .. 65535
    auto blend = [&](__m128i pix, __m128i keepBy, __m128i c, __m128i fixed) {
        const __m128i sum = _mm_sub_epi16(fixed, _mm_mullo_epi16(_mm_sub_epi16(c, pix), keepBy));
        return _mm_mulhi_epu16(sum, _mm_set1_epi16(257));
    };
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = blend(_mm_unpacklo_epi8(px, zero), keepLo, k.colourLo, k.fixedLo);
    const __m128i hi = blend(_mm_unpackhi_epi8(px, zero), keepHi, k.colourHi, k.fixedHi);
    Store<Bpp>(p, _mm_packus_epi16(lo, hi), left);
}

// An affine row: the texel pair of each row at (fx >> 16, fy >> 16) from
// the tile's (-1, -1), positions stepping by (sx, sy).
template <size_t Bpp>
__attribute__((target("sse4.1"))) void BlendGroups(const RowInk& ink, const AffineRow* rows, int n, int32_t sx,
                                                   int32_t sy) {
    const Lanes k = MakeLanes<Bpp>(ink);
    const bool opaque = ink.opacityK == 256;
    const __m128i stepX = _mm_set1_epi32(4 * sx), stepY = _mm_set1_epi32(4 * sy);
    const __m128i laneX = _mm_mullo_epi32(k.lane, _mm_set1_epi32(sx)), laneY = _mm_mullo_epi32(k.lane, _mm_set1_epi32(sy));
    for (const AffineRow* row = rows; row < rows + n; ++row) {
        uint8_t* p = row->p;
        const int count = row->count;
        __m128i fx = _mm_add_epi32(_mm_set1_epi32(row->fx), laneX);
        __m128i fy = _mm_add_epi32(_mm_set1_epi32(row->fy), laneY);
        // each group's texels fetched while the group before is blended, so
        // that the two overlap (the one after the row's last is fetched and
        // not used: clamped, any position reads inside the atlas)
        __m128i steps01, steps23;
        bool paper = Texels(k, ink.steps, fx, fy, steps01, steps23);
        for (int i = 0; i < count; i += 4, p += 4 * Bpp) {
            const __m128i x = fx, y = fy, these01 = steps01, these23 = steps23;
            const bool thesePaper = paper;
            fx = _mm_add_epi32(fx, stepX), fy = _mm_add_epi32(fy, stepY);
            paper = Texels(k, ink.steps, fx, fy, steps01, steps23);
            if (!thesePaper) BlendFour<Bpp>(k, opaque, p, x, y, these01, these23, count - i);
        }
    }
}

// t to the blend's fixed point (t + 1) 65536 as the pixel loop makes it in
// double, -1 (out of the tile) unless low < t < high. For every float in
// (-1, 30000) that is floor(t 65536) + 65536 in float (t 65536 is exact),
// but for t in [-2^-54, 0), where t + 1 rounds to 1 in double: 65536 there
// (every float of the range checked).
__attribute__((target("sse4.1"), always_inline)) inline __m128i FixedPoint(__m128 t, __m128 low, __m128 high,
                                                                            __m128i outside) {
    const __m128i whole = _mm_cvttps_epi32(_mm_floor_ps(_mm_mul_ps(t, _mm_set1_ps(65536.0f))));
    const __m128i up =
        _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(t, _mm_set1_ps(-0x1p-54f)), _mm_cmplt_ps(t, _mm_setzero_ps())));
    const __m128i v = _mm_sub_epi32(_mm_add_epi32(whole, _mm_set1_epi32(65536)), up);  // up: -1 where it applies
    const __m128i in = _mm_castps_si128(_mm_and_ps(_mm_cmpgt_ps(t, low), _mm_cmplt_ps(t, high)));
    return _mm_or_si128(_mm_and_si128(v, in), _mm_andnot_si128(in, outside));
}

// A perspective row: each lane's running sums are the ones the pixel loop
// reaches (the same float additions, in the same order), then the same
// division, products and fixed point.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void BlendPerspectiveGroups(const RowInk& ink, const PerspectiveRow* rows, int n,
                                                              float du, float dv, float dw, float tileSize) {
    const Lanes k = MakeLanes<Bpp>(ink);
    const bool opaque = ink.opacityK == 256;
    const __m128 step = _mm_setr_ps(du, dv, dw, 0.0f), tileN = _mm_set1_ps(tileSize), half = _mm_set1_ps(0.5f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)), tiny = _mm_set1_ps(1e-12f);
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(30000.0f);
    const __m128i outside = _mm_set1_epi32(-1);
    // t to the blend's fixed point, -1 (out of the tile) where it lies outside
    for (const PerspectiveRow* row = rows; row < rows + n; ++row) {
        uint8_t* p = row->p;
        const int count = row->count;
        __m128 v = _mm_setr_ps(row->uw, row->vw, row->w, 0.0f);
        for (int i = 0; i < count; i += 4, p += 4 * Bpp) {
            const int left = count - i;
            __m128 s0 = v, s1 = _mm_add_ps(s0, step), s2 = _mm_add_ps(s1, step), s3 = _mm_add_ps(s2, step);
            v = _mm_add_ps(s3, step);
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);  // s0: u w, s1: v w, s2: w of the four pixels
            const __m128 scale = _mm_div_ps(tileN, s2);
            const __m128i fx = FixedPoint(_mm_sub_ps(_mm_mul_ps(s0, scale), half), low, high, outside);
            const __m128i fy = FixedPoint(_mm_sub_ps(_mm_mul_ps(s1, scale), half), low, high, outside);
            // a lane where |w| > 1e-12 fails (NaN too) is left alone: off the tile
            const __m128i near = _mm_castps_si128(_mm_cmpngt_ps(_mm_and_ps(s2, absMask), tiny));
            const __m128i x = _mm_or_si128(fx, near), y = _mm_or_si128(fy, near);
            __m128i steps01, steps23;
            if (!Texels(k, ink.steps, x, y, steps01, steps23)) BlendFour<Bpp>(k, opaque, p, x, y, steps01, steps23, left);
        }
    }
}

// Four pixels' bytes blended towards a colour at their opacities: each
// byte (p (255 - a) + c a) / 255, rounded as Div255 rounds.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void BlendSpanGroups(uint8_t* p, const uint8_t* alphas, int groups, uint8_t b,
                                                       uint8_t g, uint8_t r) {
    const __m128i zero = _mm_setzero_si128(), r128 = _mm_set1_epi16(128), all255 = _mm_set1_epi16(255);
    const __m128i spread = Bpp == 3 ? _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, -1, -1, -1, -1)
                                    : _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1);
    alignas(16) uint8_t colourBytes[16] = {};
    for (size_t k = 0; k < 4; ++k) {
        colourBytes[k * Bpp] = b;
        colourBytes[k * Bpp + 1] = g;
        colourBytes[k * Bpp + 2] = r;
    }
    const __m128i colour = _mm_load_si128(reinterpret_cast<const __m128i*>(colourBytes));
    const __m128i colourLo = _mm_unpacklo_epi8(colour, zero), colourHi = _mm_unpackhi_epi8(colour, zero);
    auto blend = [&](__m128i pix, __m128i alpha, __m128i c) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pix, _mm_sub_epi16(all255, alpha)), _mm_mullo_epi16(c, alpha));
        const __m128i rounded = _mm_add_epi16(sum, r128);
        return _mm_srli_epi16(_mm_add_epi16(rounded, _mm_srli_epi16(rounded, 8)), 8);
    };
    for (int k = 0; k < groups; ++k, p += 4 * Bpp, alphas += 4) {
        int32_t four;
        std::memcpy(&four, alphas, 4);
        const __m128i a = _mm_shuffle_epi8(_mm_cvtsi32_si128(four), spread);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i out = _mm_packus_epi16(blend(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi8(a, zero), colourLo),
                                             blend(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi8(a, zero), colourHi));
        if constexpr (Bpp == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
        } else {  // the four pixels' 12 bytes only
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
            const int32_t last = _mm_extract_epi32(out, 2);
            std::memcpy(p + 8, &last, 4);
        }
    }
}
#endif

}  // namespace

bool BlendsFourAtATime() {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    return HasSse41();
#else
    return false;
#endif
}

template <size_t Bpp>
void BlendAffineRows(const RowInk& ink, const AffineRow* rows, int n, int32_t sx, int32_t sy) {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    if (n > 0 && HasSse41()) BlendGroups<Bpp>(ink, rows, n, sx, sy);
#else
    (void)ink, (void)rows, (void)n, (void)sx, (void)sy;
#endif
}

template <size_t Bpp>
void BlendPerspectiveRows(const RowInk& ink, const PerspectiveRow* rows, int n, float du, float dv, float dw,
                          float tileSize) {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    if (n > 0 && HasSse41()) BlendPerspectiveGroups<Bpp>(ink, rows, n, du, dv, dw, tileSize);
#else
    (void)ink, (void)rows, (void)n, (void)du, (void)dv, (void)dw, (void)tileSize;
#endif
}

#if defined(NINELIGHT_PAINT_ROW_SSE41)
namespace {
__attribute__((target("sse4.1"))) void FixedPoints(const float* t, int32_t* out) {
    const __m128i v = FixedPoint(_mm_loadu_ps(t), _mm_set1_ps(-1.0f), _mm_set1_ps(30000.0f), _mm_set1_epi32(-1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}
}  // namespace
#endif

bool PerspectiveFixedPoint(const float (&t)[4], int32_t (&out)[4]) {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    if (!HasSse41()) return false;
    FixedPoints(t, out);
    return true;
#else
    (void)t, (void)out;
    return false;
#endif
}

template <size_t Bpp>
int BlendSpan(uint8_t* p, const uint8_t* end, const uint8_t* alphas, int count, uint8_t b, uint8_t g, uint8_t r) {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    if (!HasSse41() || count < 4 || end < p || end - p < 16) return 0;
    const int64_t fit = ((end - p) - 16) / int64_t(4 * Bpp) + 1;  // groups whose 16 bytes lie before the end
    const int groups = int(std::min<int64_t>(count / 4, fit));
    BlendSpanGroups<Bpp>(p, alphas, groups, b, g, r);
    return 4 * groups;
#else
    (void)p, (void)end, (void)alphas, (void)count, (void)b, (void)g, (void)r;
    return 0;
#endif
}

template int BlendSpan<3>(uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t, uint8_t, uint8_t);
template int BlendSpan<4>(uint8_t*, const uint8_t*, const uint8_t*, int, uint8_t, uint8_t, uint8_t);
template void BlendAffineRows<3>(const RowInk&, const AffineRow*, int, int32_t, int32_t);
template void BlendAffineRows<4>(const RowInk&, const AffineRow*, int, int32_t, int32_t);
template void BlendPerspectiveRows<3>(const RowInk&, const PerspectiveRow*, int, float, float, float, float);
template void BlendPerspectiveRows<4>(const RowInk&, const PerspectiveRow*, int, float, float, float, float);

}  // namespace vision
