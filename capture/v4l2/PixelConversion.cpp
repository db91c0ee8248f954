// Camera frame conversion: BGR24, RGB24 and YUYV to bottom-up BGR.
#include "capture/v4l2/PixelConversion.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// YUYV to BGR, ITU-R BT.601 limited range, in 8.8 fixed point:
//   c = 298 (Y - 16) + 128,  d = U - 128,  e = V - 128
//   B = clip((c + 516 d) >> 8)
//   G = clip((c - 100 d - 208 e) >> 8)
//   R = clip((c + 409 e) >> 8)
// Every product comes from a table and the clip is a table too; the sums are
// the formula's own, so the bytes are exactly those of the plain arithmetic.
struct YuvTables {
    int luma[256];
    int blueU[256];
    int greenUV[256][2];  // [u][0] = -100 d, [v][1] = -208 e
    int redV[256];
    // Clip of (sum >> 8): sums stay within -70688 .. 136882, so the shifted
    // value lies within -277 .. 534.
    static constexpr int kClipOffset = 384;
    uint8_t clip[1024];

    YuvTables() {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 298 * (i - 16) + 128;
            blueU[i] = 516 * (i - 128);
            greenUV[i][0] = -100 * (i - 128);
            greenUV[i][1] = -208 * (i - 128);
            redV[i] = 409 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i) clip[i] = static_cast<uint8_t>(std::clamp(i - kClipOffset, 0, 255));
    }
};

const YuvTables& Tables() {
    static const YuvTables tables;
    return tables;
}

template <int Bytes>
inline void YuvPixel(const YuvTables& t, int y, int bu, int guv, int rv, uint8_t* d) {
    const int c = t.luma[y];
    const uint8_t* clip = t.clip + YuvTables::kClipOffset;
    d[0] = clip[(c + bu) >> 8];
    d[1] = clip[(c + guv) >> 8];
    d[2] = clip[(c + rv) >> 8];
    if constexpr (Bytes == 4) d[3] = 0;
}

#if defined(__SSE2__)
inline void StoreEight24(const uint32_t* px, uint8_t* d);

// Eight pixels (16 bytes of YUYV) at once, with the same integer sums as the
// tables: pmaddwd forms each 32-bit sum exactly, and the two saturating packs
// are the clip to 0..255.
template <int Bytes>
inline void YuyvEight(const uint8_t* s, uint8_t* d) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i luma = _mm_sub_epi16(_mm_and_si128(words, _mm_set1_epi16(0xFF)), _mm_set1_epi16(16));
    const __m128i chroma = _mm_sub_epi16(_mm_srli_epi16(words, 8), _mm_set1_epi16(128));  // d0 e0 d1 e1 ...
    const __m128i one = _mm_set1_epi16(1);
    const __m128i lumaCoef = _mm_set_epi16(128, 298, 128, 298, 128, 298, 128, 298);
    const __m128i cLo = _mm_madd_epi16(_mm_unpacklo_epi16(luma, one), lumaCoef);  // pixels 0..3
    const __m128i cHi = _mm_madd_epi16(_mm_unpackhi_epi16(luma, one), lumaCoef);  // pixels 4..7
    auto channel = [&](short du, short ev) {
        const __m128i pairs = _mm_madd_epi16(chroma, _mm_set_epi16(ev, du, ev, du, ev, du, ev, du));
        const __m128i lo = _mm_srai_epi32(_mm_add_epi32(cLo, _mm_unpacklo_epi32(pairs, pairs)), 8);
        const __m128i hi = _mm_srai_epi32(_mm_add_epi32(cHi, _mm_unpackhi_epi32(pairs, pairs)), 8);
        const __m128i wide = _mm_packs_epi32(lo, hi);
        return _mm_packus_epi16(wide, wide);
    };
    const __m128i b = channel(516, 0), g = channel(-100, -208), r = channel(0, 409);
    const __m128i bg = _mm_unpacklo_epi8(b, g);
    const __m128i r0 = _mm_unpacklo_epi8(r, _mm_setzero_si128());
    const __m128i p03 = _mm_unpacklo_epi16(bg, r0), p47 = _mm_unpackhi_epi16(bg, r0);
    if constexpr (Bytes == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), p03);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), p47);
    } else {
        // Eight 0RGB words (their top byte 0) packed into three 64-bit words
        // of 3-byte pixels, little-endian.
        alignas(16) uint32_t px[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(px), p03);
        _mm_store_si128(reinterpret_cast<__m128i*>(px + 4), p47);
        StoreEight24(px, d);
    }
}

// Three 64-bit words of 3-byte pixels from eight 0RGB words (top byte 0),
// little-endian.
inline void StoreEight24(const uint32_t* px, uint8_t* d) {
    const uint64_t w0 = uint64_t(px[0]) | uint64_t(px[1]) << 24 | uint64_t(px[2]) << 48;
    const uint64_t w1 = uint64_t(px[2]) >> 16 | uint64_t(px[3]) << 8 | uint64_t(px[4]) << 32 | uint64_t(px[5]) << 56;
    const uint64_t w2 = uint64_t(px[5]) >> 8 | uint64_t(px[6]) << 16 | uint64_t(px[7]) << 40;
    std::memcpy(d, &w0, 8);
    std::memcpy(d + 8, &w1, 8);
    std::memcpy(d + 16, &w2, 8);
}

// The same sixteen pixels at a time where the processor has AVX2: each
// 128-bit lane does what YuyvEight does for its eight pixels.
template <int Bytes>
__attribute__((target("avx2"))) void YuyvSixteenAvx2(const uint8_t* s, uint8_t* d, int groups) {
    const __m256i mask = _mm256_set1_epi16(0xFF), sixteen = _mm256_set1_epi16(16), half = _mm256_set1_epi16(128);
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i lumaCoef = _mm256_set_epi16(128, 298, 128, 298, 128, 298, 128, 298, 128, 298, 128, 298, 128, 298,
                                              128, 298);
    const __m256i coefB = _mm256_set1_epi32(516), coefG = _mm256_set1_epi32(int(0xFF30FF9C));  // (-100, -208)
    const __m256i coefR = _mm256_set1_epi32(409 << 16);
    for (int k = 0; k < groups; ++k, s += 32, d += 16 * Bytes) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i luma = _mm256_sub_epi16(_mm256_and_si256(words, mask), sixteen);
        const __m256i chroma = _mm256_sub_epi16(_mm256_srli_epi16(words, 8), half);
        const __m256i cLo = _mm256_madd_epi16(_mm256_unpacklo_epi16(luma, one), lumaCoef);
        const __m256i cHi = _mm256_madd_epi16(_mm256_unpackhi_epi16(luma, one), lumaCoef);
        auto channel = [&](__m256i coef) __attribute__((target("avx2"))) {
            const __m256i pairs = _mm256_madd_epi16(chroma, coef);
            const __m256i lo = _mm256_srai_epi32(_mm256_add_epi32(cLo, _mm256_unpacklo_epi32(pairs, pairs)), 8);
            const __m256i hi = _mm256_srai_epi32(_mm256_add_epi32(cHi, _mm256_unpackhi_epi32(pairs, pairs)), 8);
            const __m256i wide = _mm256_packs_epi32(lo, hi);
            return _mm256_packus_epi16(wide, wide);
        };
        const __m256i b = channel(coefB), g = channel(coefG), r = channel(coefR);
        const __m256i bg = _mm256_unpacklo_epi8(b, g);
        const __m256i r0 = _mm256_unpacklo_epi8(r, _mm256_setzero_si256());
        const __m256i p03 = _mm256_unpacklo_epi16(bg, r0), p47 = _mm256_unpackhi_epi16(bg, r0);
        const __m256i first = _mm256_permute2x128_si256(p03, p47, 0x20);   // pixels 0..7
        const __m256i second = _mm256_permute2x128_si256(p03, p47, 0x31);  // pixels 8..15
        if constexpr (Bytes == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), first);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), second);
        } else {
            // Each lane's four 0RGB words to twelve bytes; the 16-byte stores
            // overlap, every spare tail overwritten by the next, and the last
            // stays inside the group.
            const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                                  0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m256i a = _mm256_shuffle_epi8(first, pack), c = _mm256_shuffle_epi8(second, pack);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 12), _mm256_extracti128_si256(a, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 24), _mm256_castsi256_si128(c));
            alignas(16) uint8_t last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), _mm256_extracti128_si256(c, 1));
            std::memcpy(d + 36, last, 12);
        }
    }
}

bool HaveAvx2() {
    static const bool have = [] {
        __builtin_cpu_init();  // may run before libgcc's own initialiser
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return have;
}
#endif

template <int Bytes>
void YuyvRow(const uint8_t* s, int width, uint8_t* d) {
    const YuvTables& t = Tables();
    int pairs = width / 2;
#if defined(__SSE2__)
    if (pairs >= 8 && HaveAvx2()) {
        const int groups = pairs / 8;
        YuyvSixteenAvx2<Bytes>(s, d, groups);
        pairs -= 8 * groups;
        s += 32 * groups;
        d += 16 * Bytes * groups;
    }
    for (; pairs >= 4; pairs -= 4, s += 16, d += 8 * Bytes) YuyvEight<Bytes>(s, d);
#endif
    for (int i = 0; i < pairs; ++i, s += 4, d += 2 * Bytes) {
        const int bu = t.blueU[s[1]], guv = t.greenUV[s[1]][0] + t.greenUV[s[3]][1], rv = t.redV[s[3]];
        YuvPixel<Bytes>(t, s[0], bu, guv, rv, d);
        YuvPixel<Bytes>(t, s[2], bu, guv, rv, d + Bytes);
    }
    if (width & 1)  // a last lone pixel shares the chroma of its half pair
        YuvPixel<Bytes>(t, s[0], t.blueU[s[1]], t.greenUV[s[1]][0] + t.greenUV[s[3]][1], t.redV[s[3]], d);
}

template <int Bytes, bool SwapRedBlue>
void Rgb24Row(const uint8_t* s, int width, uint8_t* d) {
    if constexpr (Bytes == 3 && !SwapRedBlue) {
        std::memcpy(d, s, static_cast<size_t>(width) * 3);
    } else {
        for (int x = 0; x < width; ++x, s += 3, d += Bytes) {
            d[0] = SwapRedBlue ? s[2] : s[0];
            d[1] = s[1];
            d[2] = SwapRedBlue ? s[0] : s[2];
            if constexpr (Bytes == 4) d[3] = 0;
        }
    }
}

using RowFn = void (*)(const uint8_t*, int, uint8_t*);

RowFn PickRow(uint32_t pixelFormat, int dstBits) {
    const bool four = dstBits == 32;
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24: return four ? Rgb24Row<4, false> : Rgb24Row<3, false>;
    case V4L2_PIX_FMT_RGB24: return four ? Rgb24Row<4, true> : Rgb24Row<3, true>;
    case V4L2_PIX_FMT_YUYV: return four ? YuyvRow<4> : YuyvRow<3>;
    default: return nullptr;
    }
}

size_t PackedRowBytes(uint32_t pixelFormat, int width) {
    if (pixelFormat == V4L2_PIX_FMT_YUYV) return static_cast<size_t>((width + 1) / 2) * 4;
    return static_cast<size_t>(width) * 3;
}

}  // namespace

bool IsConvertiblePixelFormat(uint32_t pixelFormat) { return PickRow(pixelFormat, 24) != nullptr; }

size_t SourceFrameBytes(uint32_t pixelFormat, int width, int height, uint32_t stride) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>(stride) * static_cast<size_t>(height - 1) + PackedRowBytes(pixelFormat, width);
}

bool ConvertToBottomUp(uint32_t pixelFormat, const uint8_t* src, size_t srcBytes, uint32_t stride,
                       int width, int height, uint8_t* dst, int dstBits) {
    if (dstBits != 24 && dstBits != 32) return false;
    const RowFn row = PickRow(pixelFormat, dstBits);
    if (!row || !src || !dst || width <= 0 || height <= 0) return false;
    if (stride < PackedRowBytes(pixelFormat, width)) return false;
    if (srcBytes < SourceFrameBytes(pixelFormat, width, height, stride)) return false;
    const size_t dstRow = static_cast<size_t>(width) * static_cast<size_t>(dstBits / 8);
    for (int y = 0; y < height; ++y)
        row(src + static_cast<size_t>(y) * stride, width, dst + static_cast<size_t>(height - 1 - y) * dstRow);
    return true;
}
