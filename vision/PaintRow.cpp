#include "vision/PaintRow.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NINELIGHT_PAINT_ROW_SSE41 1
#endif

namespace vision {
namespace {

#if defined(NINELIGHT_PAINT_ROW_SSE41)
bool HasSse41() {
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}

// Lane by lane the painter's pixel: position in the tile or opacity 0; the
// texel pair of each row at (fx >> 16, fy >> 16) from the tile's (-1, -1);
// 8-bit weights; coverage (upper (256 - wy) + lower wy + 2^15) >> 16;
// opacity coverage * k >> 8; then each byte (p (255 - a) + c a) / 255,
// rounded as Div255 rounds. A byte with opacity 0 comes out as it went in.
template <size_t Bpp>
__attribute__((target("sse4.1"))) void BlendGroups(const RowInk& ink, uint8_t* p, int32_t fx0, int32_t fy0,
                                                   int32_t sx, int32_t sy, int count) {
    const __m128i zero = _mm_setzero_si128(), minus1 = _mm_set1_epi32(-1), limit = _mm_set1_epi32(ink.limit);
    const __m128i low8 = _mm_set1_epi32(255), w256 = _mm_set1_epi32(256), half = _mm_set1_epi32(1 << 15);
    const __m128i opacity = _mm_set1_epi32(ink.opacityK);
    const __m128i stepX = _mm_set1_epi32(4 * sx), stepY = _mm_set1_epi32(4 * sy);
    const __m128i r128 = _mm_set1_epi16(128), all255 = _mm_set1_epi16(255);
    const __m128i lane = _mm_setr_epi32(0, 1, 2, 3);
    // each pixel's opacity onto its colour bytes; a 32-bit pixel's fourth
    // byte (and, at 3 bytes a pixel, the 4 bytes read after the fourth
    // pixel, not written back) get 0
    const __m128i spread = Bpp == 3 ? _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, -1, -1, -1, -1)
                                    : _mm_setr_epi8(0, 0, 0, -1, 1, 1, 1, -1, 2, 2, 2, -1, 3, 3, 3, -1);
    alignas(16) uint8_t colourBytes[16] = {};
    for (size_t k = 0; k < 4; ++k) {
        colourBytes[k * Bpp] = ink.b;
        colourBytes[k * Bpp + 1] = ink.g;
        colourBytes[k * Bpp + 2] = ink.r;
    }
    const __m128i colour = _mm_load_si128(reinterpret_cast<const __m128i*>(colourBytes));
    const __m128i colourLo = _mm_unpacklo_epi8(colour, zero), colourHi = _mm_unpackhi_epi8(colour, zero);
    const uint32_t* const quads = ink.quads;
    __m128i fx = _mm_setr_epi32(fx0, fx0 + sx, fx0 + 2 * sx, fx0 + 3 * sx);
    int32_t sfx = fx0, sfy = fy0;
    __m128i fy = _mm_setr_epi32(fy0, fy0 + sy, fy0 + 2 * sy, fy0 + 3 * sy);
    for (int k = 0; k < count; k += 4, p += 4 * Bpp, fx = _mm_add_epi32(fx, stepX), fy = _mm_add_epi32(fy, stepY)) {
        __m128i inside = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(fx, minus1), _mm_cmpgt_epi32(limit, fx)),
                                       _mm_and_si128(_mm_cmpgt_epi32(fy, minus1), _mm_cmpgt_epi32(limit, fy)));
        const int left = count - k;  // the last group may hold fewer than four
        if (left < 4) inside = _mm_and_si128(inside, _mm_cmpgt_epi32(_mm_set1_epi32(left), lane));
        const __m128i x = _mm_and_si128(fx, inside), y = _mm_and_si128(fy, inside);
        const __m128i wx = _mm_and_si128(_mm_srli_epi32(x, 8), low8), wy = _mm_and_si128(_mm_srli_epi32(y, 8), low8);
        // the texels' places in the integer unit, beside the vector work (a
        // place out of the tile reads texel (-1, -1): its opacity is masked)
        uint32_t word[4];
        for (int j = 0; j < 4; ++j) {
            const int32_t px = sfx + j * sx, py = sfy + j * sy;
            const bool in = uint32_t(px) < uint32_t(ink.limit) && uint32_t(py) < uint32_t(ink.limit);
            word[j] = quads[in ? (py >> 16) * ink.stride + (px >> 16) : 0];
        }
        sfx += 4 * sx, sfy += 4 * sy;
        const __m128i q = _mm_setr_epi32(int32_t(word[0]), int32_t(word[1]), int32_t(word[2]), int32_t(word[3]));
        // per pixel (t00, t01, t10, t11) against (256 - wx, wx, 256 - wx, wx):
        // its upper and lower rows' sums side by side
        const __m128i weights = _mm_or_si128(_mm_sub_epi32(w256, wx), _mm_slli_epi32(wx, 16));
        const __m128i rows01 = _mm_madd_epi16(_mm_unpacklo_epi8(q, zero), _mm_unpacklo_epi32(weights, weights));
        const __m128i rows23 = _mm_madd_epi16(_mm_unpackhi_epi8(q, zero), _mm_unpackhi_epi32(weights, weights));
        const __m128i wyLow = _mm_sub_epi32(w256, wy);
        const __m128i sum01 = _mm_mullo_epi32(rows01, _mm_unpacklo_epi32(wyLow, wy));
        const __m128i sum23 = _mm_mullo_epi32(rows23, _mm_unpackhi_epi32(wyLow, wy));
        const __m128i coverage = _mm_srli_epi32(_mm_add_epi32(_mm_hadd_epi32(sum01, sum23), half), 16);
        __m128i a = ink.opacityK == 256 ? coverage : _mm_srli_epi32(_mm_mullo_epi32(coverage, opacity), 8);
        a = _mm_and_si128(a, inside);
        if (_mm_testz_si128(a, a)) continue;  // all paper: nothing to blend
        const __m128i bytesA = _mm_shuffle_epi8(_mm_packus_epi16(_mm_packus_epi32(a, zero), zero), spread);
        const __m128i aLo = _mm_unpacklo_epi8(bytesA, zero), aHi = _mm_unpackhi_epi8(bytesA, zero);
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        auto blend = [&](__m128i pix, __m128i alpha, __m128i c) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(pix, _mm_sub_epi16(all255, alpha)), _mm_mullo_epi16(c, alpha));
            const __m128i r = _mm_add_epi16(sum, r128);
            return _mm_srli_epi16(_mm_add_epi16(r, _mm_srli_epi16(r, 8)), 8);
        };
        const __m128i lo = blend(_mm_unpacklo_epi8(px, zero), aLo, colourLo);
        const __m128i hi = blend(_mm_unpackhi_epi8(px, zero), aHi, colourHi);
        const __m128i out = _mm_packus_epi16(lo, hi);
        if (left < 4) {  // only the stretch's own pixels are written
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

constexpr int64_t kFits = int64_t(1) << 30;

bool Fits(int64_t v) { return v > -kFits && v < kFits; }

}  // namespace

template <size_t Bpp>
int BlendRow(const RowInk& ink, uint8_t* p, const uint8_t* end, int64_t fx, int64_t fy, int64_t sx, int64_t sy,
             int count) {
#if defined(NINELIGHT_PAINT_ROW_SSE41)
    if (!HasSse41() || count < 1 || end < p || end - p < 16) return 0;
    // each group reads 16 bytes from its first pixel: all before the end
    const int64_t groups = ((end - p) - 16) / int64_t(4 * Bpp) + 1;
    const int n = int(std::min<int64_t>(count, 4 * groups));
    const int64_t last = int64_t(n) + 3;  // the last group's lanes run on past n
    if (!Fits(fx) || !Fits(fy) || !Fits(4 * sx) || !Fits(4 * sy) || !Fits(fx + last * sx) || !Fits(fy + last * sy))
        return 0;
    BlendGroups<Bpp>(ink, p, int32_t(fx), int32_t(fy), int32_t(sx), int32_t(sy), n);
    return n;
#else
    (void)ink, (void)p, (void)end, (void)fx, (void)fy, (void)sx, (void)sy, (void)count;
    return 0;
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
template int BlendRow<3>(const RowInk&, uint8_t*, const uint8_t*, int64_t, int64_t, int64_t, int64_t, int);
template int BlendRow<4>(const RowInk&, uint8_t*, const uint8_t*, int64_t, int64_t, int64_t, int64_t, int);

}  // namespace vision
