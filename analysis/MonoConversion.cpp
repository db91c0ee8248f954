// Monochrome conversion: grey values, an adaptive 11 x 11 mean threshold and
// the black/white overlays.
#include <cstddef>
#include <cstring>
#include <memory>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "analysis/AnalysisFrame.h"
#include "analysis/WideVectors.h"

// The threshold is computed from sliding column and row sums instead of a
// summed-area table: a window sum never exceeds 121 * 254, so it is exact in
// 16 bits, and "g < S / 121 - 2" is the same test as "121 * (g + 3) <= S".
// The result is byte for byte that of the summed-area formulation.

namespace {

constexpr int32_t kRadius = 5;  // the window is 2 * 5 + 1 pixels wide and high

template <int Bytes>
void GreyRowPlain(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t from, int32_t n) {
    for (int32_t i = from; i < n; ++i) {
        const uint32_t b = src[Bytes * i], g = src[Bytes * i + 1], r = src[Bytes * i + 2];
        dst[i] = static_cast<uint8_t>((77 * b + 150 * g + 28 * r) >> 8);
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Byte-shuffle masks that gather channel `channel` of 16 pixels of `Bytes`
// bytes each from the 16-byte block `block` of their Bytes * 16 bytes.
template <int Bytes>
struct GatherMasks {
    alignas(16) uint8_t mask[3][Bytes][16];
    constexpr GatherMasks() : mask{} {
        for (int channel = 0; channel < 3; ++channel)
            for (int block = 0; block < Bytes; ++block)
                for (int k = 0; k < 16; ++k) {
                    const int source = Bytes * k + channel;
                    mask[channel][block][k] = source / 16 == block ? static_cast<uint8_t>(source % 16) : 0x80;
                }
    }
};

// 16 pixels at a time: the sum 77 b + 150 g + 28 r never exceeds 65025, so
// it is exact in unsigned 16-bit lanes. Returns how many pixels it did.
template <int Bytes>
__attribute__((target("ssse3"))) int32_t GreyRowSsse3(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                                      int32_t n) {
    static constexpr GatherMasks<Bytes> masks;
    __m128i gather[3][Bytes];
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < Bytes; ++b)
            gather[c][b] = _mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[c][b]));
    const __m128i zero = _mm_setzero_si128();
    const __m128i wBlue = _mm_set1_epi16(77), wGreen = _mm_set1_epi16(150), wRed = _mm_set1_epi16(28);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i block[Bytes];
        for (int b = 0; b < Bytes; ++b)
            block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + Bytes * i + 16 * b));
        __m128i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm_shuffle_epi8(block[0], gather[c][0]);
            for (int b = 1; b < Bytes; ++b)
                channel[c] = _mm_or_si128(channel[c], _mm_shuffle_epi8(block[b], gather[c][b]));
        }
        auto grey = [&](__m128i (*unpack)(__m128i, __m128i)) {
            const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(unpack(channel[0], zero), wBlue),
                                                            _mm_mullo_epi16(unpack(channel[1], zero), wGreen)),
                                              _mm_mullo_epi16(unpack(channel[2], zero), wRed));
            return _mm_srli_epi16(sum, 8);
        };
        const __m128i low = grey([](__m128i a, __m128i b) { return _mm_unpacklo_epi8(a, b); });
        const __m128i high = grey([](__m128i a, __m128i b) { return _mm_unpackhi_epi8(a, b); });
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(low, high));
    }
    return i;
}

// The same 32 pixels at a time: each 128-bit lane holds 16 pixels, so the
// in-lane shuffles, unpacks and packs keep them in order.
template <int Bytes>
__attribute__((target("avx2"))) int32_t GreyRowAvx2(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
    static constexpr GatherMasks<Bytes> masks;
    __m256i gather[3][Bytes];
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < Bytes; ++b)
            gather[c][b] =
                _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(masks.mask[c][b])));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i wBlue = _mm256_set1_epi16(77), wGreen = _mm256_set1_epi16(150), wRed = _mm256_set1_epi16(28);
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i block[Bytes];
        for (int b = 0; b < Bytes; ++b) {
            const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + Bytes * i + 16 * b));
            const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + Bytes * (i + 16) + 16 * b));
            block[b] = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        }
        __m256i channel[3];
        for (int c = 0; c < 3; ++c) {
            channel[c] = _mm256_shuffle_epi8(block[0], gather[c][0]);
            for (int b = 1; b < Bytes; ++b)
                channel[c] = _mm256_or_si256(channel[c], _mm256_shuffle_epi8(block[b], gather[c][b]));
        }
        // (Lambdas would not inherit this function's target.)
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(channel[0], zero), wBlue),
                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(channel[1], zero), wGreen)),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(channel[2], zero), wRed)),
            8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(channel[0], zero), wBlue),
                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(channel[1], zero), wGreen)),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(channel[2], zero), wRed)),
            8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(low, high));
    }
    return i;
}

// Static initialisers may run before the runtime's own processor detection.
const bool kHaveSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();
const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

#endif

template <int Bytes>
void GreyRow(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
    int32_t done = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (kHaveAvx2) done = GreyRowAvx2<Bytes>(src, dst, n);
    if (kHaveSsse3) done += GreyRowSsse3<Bytes>(src + Bytes * done, dst + done, n - done);
#endif
    GreyRowPlain<Bytes>(src, dst, done, n);
}

NINELIGHT_WIDE_VECTORS void AddRow(uint16_t* __restrict sums, const uint8_t* __restrict row, int32_t n) {
    for (int32_t i = 0; i < n; ++i) sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

NINELIGHT_WIDE_VECTORS void SlideRow(uint16_t* __restrict sums, const uint8_t* __restrict in,
                                     const uint8_t* __restrict out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) sums[i] = static_cast<uint16_t>(sums[i] + in[i] - out[i]);
}

// mono[x] becomes 0 where the pixel is more than 2 below its window mean, for
// x in [first, last); column sums cover x - 5 .. x + 5.
NINELIGHT_WIDE_VECTORS void ThresholdRow(const uint16_t* __restrict columns, const uint8_t* __restrict grey,
                                         uint8_t* __restrict mono, int32_t first, int32_t last) {
    for (int32_t x = first; x < last; ++x) {
        const uint16_t* c = columns + x - kRadius;
        const uint16_t window =
            static_cast<uint16_t>(c[0] + c[1] + c[2] + c[3] + c[4] + c[5] + c[6] + c[7] + c[8] + c[9] + c[10]);
        const uint16_t need = static_cast<uint16_t>(121 * (grey[x] + 3));
        mono[x] &= need <= window ? 0 : 0xFF;
    }
}

void Threshold(const uint8_t* frame, int32_t bytesPerPixel, int32_t width, int32_t height, uint8_t* mono) {
    // Grey values of the 12 rows the window needs (y - 5 .. y + 6), made just
    // before the window reaches them, so they stay in cache.
    constexpr int32_t kRingRows = 2 * kRadius + 2;
    const size_t w = static_cast<size_t>(width);
    auto ring = std::make_unique_for_overwrite<uint8_t[]>(w * kRingRows);
    auto columns = std::make_unique<uint16_t[]>(w);
    auto grey = [&](int32_t y) { return ring.get() + static_cast<size_t>(y % kRingRows) * w; };
    auto makeGrey = [&](int32_t y) {
        const uint8_t* src = frame + static_cast<size_t>(y) * w * bytesPerPixel;
        if (bytesPerPixel == 3)
            GreyRow<3>(src, grey(y), width);
        else
            GreyRow<4>(src, grey(y), width);
    };
    // Column sums of the window rows of y = 6: rows 1 to 11.
    for (int32_t y = 6 - kRadius; y <= 6 + kRadius; ++y) {
        makeGrey(y);
        AddRow(columns.get(), grey(y), width);
    }
    for (int32_t y = 6; y < height - kRadius; ++y) {
        ThresholdRow(columns.get(), grey(y), mono + static_cast<size_t>(y) * w, 6, width - kRadius);
        if (y + 1 < height - kRadius) {
            makeGrey(y + kRadius + 1);
            SlideRow(columns.get(), grey(y + kRadius + 1), grey(y - kRadius), width);
        }
    }
}

template <int Bytes>
void PaintOverlay(uint8_t* frame, const uint8_t* mono, size_t pixels, bool black, bool white) {
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = frame + Bytes * i;
        if (mono[i] == 0 ? black : white) {
            const uint8_t v = mono[i] == 0 ? 0x00 : 0xFF;
            p[0] = v;
            p[1] = v;
            p[2] = v;
            if constexpr (Bytes == 4) p[3] = 0;  // the whole 32-bit colour is stored
        }
    }
}

}  // namespace

void CAnalysisFrame::BuildIntegralImage(uint32_t* A) {
    const int32_t w = width;
    if (w <= 0 || height <= 0) return;  // an empty table has no first row or column to read
    for (int32_t y = 1; y < height; ++y) A[y * w] += A[(y - 1) * w];
    for (int32_t x = 1; x < w; ++x) A[x] += A[x - 1];
    for (int32_t y = 1; y < height; ++y) {
        uint32_t* row = A + static_cast<size_t>(y) * w;
        const uint32_t* below = row - w;
        for (int32_t x = 1; x < w; ++x) row[x] += row[x - 1] + below[x] - below[x - 1];
    }
}

void CAnalysisFrame::ConvertToMono() {
    if (monoImage == nullptr || width <= 0 || height <= 0) return;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return;  // nothing to threshold, PutPixel paints nothing
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    // Lower or narrower than 12 pixels: no pixel has a whole window inside the frame.
    if (width >= 2 * kRadius + 2 && height >= 2 * kRadius + 2)
        Threshold(frameData, bytesPerPixel, width, height, monoImage);

    const bool black = options && options->showBlackPixels;
    const bool white = options && options->showWhitePixels;
    if (!black && !white) return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytesPerPixel == 3)
        PaintOverlay<3>(frameData, monoImage, pixels, black, white);
    else
        PaintOverlay<4>(frameData, monoImage, pixels, black, white);
}
