#include "vision/MeanThreshold.h"
#include "vision/BoxMeanRounding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vision {

namespace {

// OpenCV's box filter rounds a window's mean two ways: windows of up to 256
// pixels are summed in 16 bits and divided by a multiply and a shift
// (ShortBoxMean); larger ones in 32 bits and scaled in floating point, which
// for an odd pixel count is the exact rounding (no sum lies halfway between
// two means) as long as the count stays far below 2^24 / 255 / 2.
constexpr int kLargestExactBlock = 121;

// p[i + 1] = p[i] + e[i] for i < n, from p[0]: a serial chain of additions
// the compiler cannot widen.
void PrefixSumsPlain(const int32_t* e, int n, int32_t* p) {
    int32_t sum = p[0];
    for (int i = 0; i < n; ++i) p[i + 1] = sum += e[i];
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight at a time: each 128-bit half summed in two shifted additions, the
// low half's total added to the high half, the running total to both.
// Whole integers: the same sums.
__attribute__((target("avx2"))) void PrefixSumsAvx2(const int32_t* e, int n, int32_t* p) {
    __m256i carry = _mm256_set1_epi32(p[0]);
    const __m256i last = _mm256_set1_epi32(7);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(e + i));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        const __m256i low = _mm256_shuffle_epi32(x, 0xFF);
        x = _mm256_add_epi32(x, _mm256_permute2x128_si256(low, low, 0x08));
        x = _mm256_add_epi32(x, carry);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i + 1), x);
        carry = _mm256_permutevar8x32_epi32(x, last);
    }
    PrefixSumsPlain(e + i, n - i, p + i);
}
#endif

using PrefixSums = void (*)(const int32_t*, int, int32_t*);

PrefixSums PrefixSumsFor(ThresholdPath path) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && path == ThresholdPath::kFastest) return PrefixSumsAvx2;
#endif
    (void)path;
    return PrefixSumsPlain;
}

}  // namespace

// whole integers only, so the AVX2 build of the loops gives the same bytes
__attribute__((target_clones("avx2", "default"))) void MeanThresholdInk(const cv::Mat& grey, int block, int offset, cv::Mat& ink, ThresholdPath path) {
    CV_Assert(grey.type() == CV_8UC1 && block >= 3 && block % 2 == 1);
    if (!grey.empty() && grey.data == ink.data) {
        // in place, as OpenCV allows: rows already written are read again as the block slides
        const cv::Mat copy = grey.clone();
        MeanThresholdInk(copy, block, offset, ink, path);
        return;
    }
    if (block > kLargestExactBlock) {
        cv::adaptiveThreshold(grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, block, offset);
        return;
    }
    ink.create(grey.size(), CV_8UC1);
    const int w = grey.cols, h = grey.rows, r = block / 2;
    if (w == 0 || h == 0) return;
    const int count = block * block;
    const bool shortSums = count <= 256;
    const ShortBoxMean division(count);
    auto row = [&](int y) { return grey.ptr<uint8_t>(std::clamp(y, 0, h - 1)); };

    // each column's sum over the block's rows (the edge columns repeated r
    // times either side), then along the row the sums of block columns, as
    // prefix differences
    std::vector<int32_t> padded(size_t(w + 2 * r), 0), prefix(size_t(w + 2 * r + 1), 0);
    int32_t* c = padded.data() + r;
    for (int dy = -r; dy <= r; ++dy) {
        const uint8_t* g = row(dy);
        for (int x = 0; x < w; ++x) c[x] += g[x];
    }
    const PrefixSums prefixSums = PrefixSumsFor(path);
    // ink where round(sum / count) >= grey + offset, that is (no sum lies
    // halfway: count is odd) 2 sum > (2 (grey + offset) - 1) count; beyond
    // these offsets every pixel is ink or none is, as with them
    const int32_t twoCount = 2 * count, base = (2 * std::clamp(offset, -256, 256) - 1) * count;
    int32_t* p = prefix.data();
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            const uint8_t* in = row(y + r);
            const uint8_t* out = row(y - r - 1);
            for (int x = 0; x < w; ++x) c[x] += int32_t(in[x]) - int32_t(out[x]);
        }
        for (int k = 1; k <= r; ++k) {
            c[-k] = c[0];
            c[w - 1 + k] = c[w - 1];
        }
        prefixSums(padded.data(), w + 2 * r, p);
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = ink.ptr<uint8_t>(y);
        if (shortSums) {
            for (int x = 0; x < w; ++x) {
                const int mean = int(division.Mean(uint32_t(p[x + block] - p[x])));
                d[x] = mean - int(g[x]) >= offset ? 255 : 0;
            }
        } else {
            for (int x = 0; x < w; ++x) d[x] = 2 * (p[x + block] - p[x]) > int32_t(g[x]) * twoCount + base ? 255 : 0;
        }
    }
}

}  // namespace vision
