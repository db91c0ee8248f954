#include "vision/MeanDarkness.h"
#include "vision/BoxMeanRounding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

// whole integers only, so the AVX2 build of the loops gives the same bytes
__attribute__((target_clones("avx2", "default"))) void ColumnMeanDarknessPlain(const cv::Mat& grey, int radius, cv::Mat& dark) {
    const int count = 2 * radius + 1;
    const int w = grey.cols, h = grey.rows;
    const ShortBoxMean division(count);
    auto row = [&](int y) { return grey.ptr<uint8_t>(std::clamp(y, 0, h - 1)); };
    std::vector<uint32_t> column(size_t(w), 0);
    uint32_t* s = column.data();
    for (int dy = -radius; dy <= radius; ++dy) {
        const uint8_t* g = row(dy);
        for (int x = 0; x < w; ++x) s[x] += g[x];
    }
    const uint32_t delta = division.delta, scale = division.scale;
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            const uint8_t* in = row(y + radius);
            const uint8_t* out = row(y - radius - 1);
            for (int x = 0; x < w; ++x) s[x] += uint32_t(in[x]) - uint32_t(out[x]);
        }
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = dark.ptr<uint8_t>(y);
        for (int x = 0; x < w; ++x) {
            const int v = int(((s[x] + delta) * scale) >> ShortBoxMean::kShift) - int(g[x]);
            d[x] = uint8_t(std::max(v, 0));
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four window sums' means in 32-bit lanes: OpenCV's multiply and shift.
__attribute__((target("avx2"))) inline __m128i Mean4(__m128i sum, __m128i delta, __m128i scale) {
    return _mm_srli_epi32(_mm_mullo_epi32(_mm_add_epi32(sum, delta), scale), ShortBoxMean::kShift);
}

// The column sums in 16-bit lanes, sixteen columns a step (a window of at
// most 256 bytes sums to 65280 at most), each row's means from them.
__attribute__((target("avx2"))) void ColumnMeanDarknessAvx2(const cv::Mat& grey, int radius, cv::Mat& dark) {
    const int count = 2 * radius + 1;
    const int w = grey.cols, h = grey.rows;
    const ShortBoxMean division(count);
    const __m128i delta = _mm_set1_epi32(int(division.delta)), scale = _mm_set1_epi32(int(division.scale));
    const __m128i zero = _mm_setzero_si128();
    auto row = [&](int y) { return grey.ptr<uint8_t>(std::clamp(y, 0, h - 1)); };
    std::vector<uint16_t> column(size_t(w), 0);
    uint16_t* s = column.data();
    const int whole = w / 16 * 16;
    for (int dy = -radius; dy <= radius; ++dy) {
        const uint8_t* g = row(dy);
        for (int x = 0; x < w; ++x) s[x] = uint16_t(s[x] + g[x]);
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = dark.ptr<uint8_t>(y);
        const uint8_t* in = row(y + radius);
        const uint8_t* out = row(y - radius - 1);
        const bool slide = y > 0;
        for (int x = 0; x < whole; x += 16) {
            __m128i* sums = reinterpret_cast<__m128i*>(s + x);
            __m128i lo = _mm_loadu_si128(sums), hi = _mm_loadu_si128(sums + 1);
            if (slide) {
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
                lo = _mm_sub_epi16(_mm_add_epi16(lo, _mm_unpacklo_epi8(a, zero)), _mm_unpacklo_epi8(b, zero));
                hi = _mm_sub_epi16(_mm_add_epi16(hi, _mm_unpackhi_epi8(a, zero)), _mm_unpackhi_epi8(b, zero));
                _mm_storeu_si128(sums, lo);
                _mm_storeu_si128(sums + 1, hi);
            }
            const __m128i meanLo = _mm_packs_epi32(Mean4(_mm_unpacklo_epi16(lo, zero), delta, scale),
                                                   Mean4(_mm_unpackhi_epi16(lo, zero), delta, scale));
            const __m128i meanHi = _mm_packs_epi32(Mean4(_mm_unpacklo_epi16(hi, zero), delta, scale),
                                                   Mean4(_mm_unpackhi_epi16(hi, zero), delta, scale));
            const __m128i mean = _mm_packus_epi16(meanLo, meanHi);
            const __m128i grey16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_subs_epu8(mean, grey16));
        }
        for (int x = whole; x < w; ++x) {
            if (slide) s[x] = uint16_t(s[x] + in[x] - out[x]);
            const int v = int(division.Mean(s[x])) - int(g[x]);
            d[x] = uint8_t(std::max(v, 0));
        }
    }
}
#endif

// The checks both directions make before their own passes. False when
// nothing is left to do: an empty picture, or one the passes do not take,
// whose darkness OpenCV then makes (it sums windows over 256 pixels
// otherwise, and reads a region's neighbours in the larger picture beyond
// its edges). `window` is the box along the direction.
bool ReadyForOwnPasses(const cv::Mat& grey, int radius, cv::Size window, cv::Mat& dark) {
    CV_Assert(grey.type() == CV_8UC1 && radius >= 0 && (grey.empty() || dark.data != grey.data));
    if (2 * radius + 1 > 256 || grey.isSubmatrix()) {
        cv::Mat mean;
        cv::blur(grey, mean, window, cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(mean, grey, dark);
        return false;
    }
    dark.create(grey.size(), CV_8UC1);
    return grey.cols != 0 && grey.rows != 0;
}

}  // namespace

void DarknessBelowColumnMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2) {
    if (!ReadyForOwnPasses(grey, radius, cv::Size(1, 2 * radius + 1), dark)) return;
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (allowAvx2 && avx2) return ColumnMeanDarknessAvx2(grey, radius, dark);
#endif
    (void)allowAvx2;
    ColumnMeanDarknessPlain(grey, radius, dark);
}

namespace {

// A row's window sums from its running sum, the edge pixels repeated
// outwards: the running sum is the one serial step, the rest vectorises.
// Rows [y0, y1); `r` room for the padded row's running sums (w + 2 radius + 1).
__attribute__((target_clones("avx2", "default"))) void RowMeanDarknessPlain(const cv::Mat& grey, int radius, cv::Mat& dark,
                                                                            int y0, int y1, uint32_t* r) {
    const int count = 2 * radius + 1;
    const int w = grey.cols;
    const ShortBoxMean division(count);
    const uint32_t delta = division.delta, scale = division.scale;
    // r[i]: the padded row's pixels before i (pixel x of the row at i = x + radius)
    for (int y = y0; y < y1; ++y) {
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = dark.ptr<uint8_t>(y);
        uint32_t s = 0;
        r[0] = 0;
        int i = 0;
        for (; i < radius; ++i) r[i + 1] = s += g[0];
        for (int x = 0; x < w; ++x, ++i) r[i + 1] = s += g[x];
        for (int k = 0; k < radius; ++k, ++i) r[i + 1] = s += g[w - 1];
        for (int x = 0; x < w; ++x) {
            const uint32_t sum = r[x + count] - r[x];
            const int v = int(((sum + delta) * scale) >> ShortBoxMean::kShift) - int(g[x]);
            d[x] = uint8_t(std::max(v, 0));
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with the running sum eight pixels at a time in 16-bit lanes,
// which wrap: a window's sum (at most 256 bytes, 65280) comes out whole as
// the difference of two of them all the same.
// Rows [y0, y1); `b` room for the padded row and eight bytes more (read and
// not used), `r` for its running sums (w + 2 radius + 9).
__attribute__((target("avx2"))) void RowMeanDarknessAvx2(const cv::Mat& grey, int radius, cv::Mat& dark, int y0, int y1,
                                                         uint8_t* b, uint16_t* r) {
    const int count = 2 * radius + 1;
    const int w = grey.cols, padded = w + 2 * radius;
    const ShortBoxMean division(count);
    const __m128i delta = _mm_set1_epi32(int(division.delta)), scale = _mm_set1_epi32(int(division.scale));
    const __m128i zero = _mm_setzero_si128();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = dark.ptr<uint8_t>(y);
        std::memset(b, g[0], size_t(radius));
        std::memcpy(b + radius, g, size_t(w));
        std::memset(b + radius + w, g[w - 1], size_t(radius));
        r[0] = 0;
        __m128i carry = zero;
        for (int i = 0; i < padded; i += 8) {
            __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i)), zero);
            v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
            v = _mm_add_epi16(v, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(r + i + 1), v);
            carry = _mm_shufflehi_epi16(v, 0xff);
            carry = _mm_unpackhi_epi64(carry, carry);
        }
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            const __m128i sum = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x + count)),
                                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)));
            const __m128i lo = _mm_srli_epi32(_mm_mullo_epi32(_mm_add_epi32(_mm_unpacklo_epi16(sum, zero), delta), scale),
                                              ShortBoxMean::kShift);
            const __m128i hi = _mm_srli_epi32(_mm_mullo_epi32(_mm_add_epi32(_mm_unpackhi_epi16(sum, zero), delta), scale),
                                              ShortBoxMean::kShift);
            const __m128i mean = _mm_packus_epi16(_mm_packs_epi32(lo, hi), zero);
            const __m128i grey8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + x));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_subs_epu8(mean, grey8));
        }
        for (; x < w; ++x) {
            const uint32_t sum = uint16_t(r[x + count] - r[x]);
            const int v = int(division.Mean(sum)) - int(g[x]);
            d[x] = uint8_t(std::max(v, 0));
        }
    }
}
#endif

}  // namespace

RowMeanDarknessRows::RowMeanDarknessRows(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2)
    : grey_(grey), dark_(dark), radius_(radius) {
    if (!ReadyForOwnPasses(grey, radius, cv::Size(2 * radius + 1, 1), dark)) return;
    made_.assign(size_t(grey.rows), 0);
    const size_t padded = size_t(grey.cols) + 2 * size_t(radius);
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    avx2_ = allowAvx2 && avx2;
#endif
    (void)allowAvx2;
    if (avx2_) {
        row_.resize(padded + 8);
        run16_.resize(padded + 9);
    } else {
        run32_.resize(padded + 1);
    }
}

void RowMeanDarknessRows::MakeRows(int y0, int y1) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (avx2_) return RowMeanDarknessAvx2(grey_, radius_, dark_, y0, y1, row_.data(), run16_.data());
#endif
    RowMeanDarknessPlain(grey_, radius_, dark_, y0, y1, run32_.data());
}

void RowMeanDarknessRows::MakeMissing(int y0, int y1) {
    for (int y = y0; y < y1;) {
        if (made_[size_t(y)]) {
            ++y;
            continue;
        }
        int end = y + 1;
        while (end < y1 && !made_[size_t(end)]) ++end;
        MakeRows(y, end);
        std::fill(made_.begin() + y, made_.begin() + end, uint8_t(1));
        y = end;
    }
}

void DarknessBelowRowMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2) {
    RowMeanDarknessRows rows(grey, radius, dark, allowAvx2);
    rows.Need(0, grey.rows);
}

}  // namespace vision
