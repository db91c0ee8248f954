#include "vision/MeanThreshold.h"
#include "vision/BoxMeanRounding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vision {

namespace {

// OpenCV's box filter rounds a window's mean two ways: windows of up to 256
// pixels are summed in 16 bits and divided by a multiply and a shift
// (ShortBoxMean); larger ones in 32 bits and scaled in floating point, which
// for an odd pixel count is the exact rounding (no sum lies halfway between
// two means) as long as the count stays far below 2^24 / 255 / 2.
constexpr int kLargestExactBlock = 121;

// Each pixel's sum of the `block` pixels across it, the row's edge pixels
// repeated r times either side: prefix sums p of the row so widened, and
// their differences. A sum is at most 121 * 255, so 16 bits hold it and the
// differences of prefix sums modulo 2^16 give it exactly. `p` holds
// w + 2r + 1 values. The plain code: a serial chain of additions.
void SumsAcrossPlain(const uint8_t* g, int w, int r, uint16_t* p, uint16_t* a) {
    uint16_t sum = 0;
    p[0] = 0;
    for (int k = 1; k <= r; ++k) p[k] = sum = uint16_t(sum + g[0]);
    for (int x = 0; x < w; ++x) p[r + 1 + x] = sum = uint16_t(sum + g[x]);
    for (int k = 1; k <= r; ++k) p[r + w + k] = sum = uint16_t(sum + g[w - 1]);
    const int block = 2 * r + 1;
    for (int x = 0; x < w; ++x) a[x] = uint16_t(p[x + block] - p[x]);
}

// A column's running sum down the rows, `in` the row entering the window
// and `out` the one leaving it, and each pixel's test: the sums are kept
// less a constant, so a pixel is ink where the sum exceeds grey * count.
void DownAndTestPlain(const uint16_t* in, const uint16_t* out, int32_t* s, const uint8_t* g, int w, int32_t count,
                      uint8_t* d) {
    for (int x = 0; x < w; ++x) {
        s[x] += int32_t(in[x]) - int32_t(out[x]);
        d[x] = s[x] > int32_t(g[x]) * count ? 255 : 0;
    }
}

#if defined(__SSE2__)
// The prefix sums eight at a time (three shifted additions, the running
// total carried into the next eight), and the differences eight at a time.
// Whole integers modulo 2^16: the same sums.
__attribute__((target_clones("avx2", "default"))) void SumsAcrossSse2(const uint8_t* g, int w, int r, uint16_t* p,
                                                                        uint16_t* a) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i steps = _mm_setr_epi16(1, 2, 3, 4, 5, 6, 7, 8);
    // p[1 .. r]: the edge pixel repeated, eight at a time (the last eight
    // run on into the row's own sums, written next)
    const uint16_t first = uint16_t(r * g[0]);
    if (r >= 8) {
        const __m128i g0 = _mm_set1_epi16(int16_t(g[0]));
        __m128i v = _mm_mullo_epi16(g0, steps);
        const __m128i eight = _mm_slli_epi16(g0, 3);
        for (int k = 1; k <= r; k += 8, v = _mm_add_epi16(v, eight))
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), v);
    } else {
        for (int k = 1; k <= r; ++k) p[k] = uint16_t(k * g[0]);
    }
    p[0] = 0;
    __m128i carry = _mm_set1_epi16(int16_t(first));
    uint16_t* q = p + r + 1;
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + x)), zero);
        v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
        v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
        v = _mm_add_epi16(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + x), v);
        // the last sum in every lane
        carry = _mm_shufflehi_epi16(v, 0xFF);
        carry = _mm_unpackhi_epi64(carry, carry);
    }
    uint16_t sum = uint16_t(_mm_cvtsi128_si32(carry));
    for (; x < w; ++x) q[x] = sum = uint16_t(sum + g[x]);
    // p[r + w + 1 ..]: the other edge pixel repeated; the last eight end at the
    // buffer's end, over the tail's own sums only
    uint16_t* tail = p + r + w + 1;
    if (r >= 8) {
        const __m128i gl = _mm_set1_epi16(int16_t(g[w - 1]));
        const __m128i start = _mm_add_epi16(_mm_set1_epi16(int16_t(sum)), _mm_mullo_epi16(gl, steps));
        const __m128i eight = _mm_slli_epi16(gl, 3);
        __m128i v = start;
        int k = 0;
        for (; k + 8 <= r; k += 8, v = _mm_add_epi16(v, eight)) _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + k), v);
        if (k < r)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(tail + r - 8),
                             _mm_add_epi16(start, _mm_mullo_epi16(gl, _mm_set1_epi16(int16_t(r - 8)))));
    } else {
        for (int k = 0; k < r; ++k) tail[k] = sum = uint16_t(sum + g[w - 1]);
    }
    const int block = 2 * r + 1;
    x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + block));
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + x), _mm_sub_epi16(hi, lo));
    }
    for (; x < w; ++x) a[x] = uint16_t(p[x + block] - p[x]);
}

// Sixteen columns at a time: the entering row less the leaving one in 16
// bits (at most 121 * 255 either way), widened and added to the sums; grey
// times count (below 2^15) by a multiply-add of the grey against count and
// zero; the tests packed to bytes of 0 or 255.
__attribute__((target_clones("avx2", "default"))) void DownAndTestSse2(const uint16_t* in, const uint16_t* out,
                                                                         int32_t* s, const uint8_t* g, int w,
                                                                         int32_t count, uint8_t* d) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i vcount = _mm_set1_epi32(count);
    // eight sums and their tests as eight 16-bit masks
    auto eight = [&](int x, __m128i g16) {
        const __m128i diff = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x)));
        const __m128i sign = _mm_srai_epi16(diff, 15);
        __m128i* sv = reinterpret_cast<__m128i*>(s + x);
        const __m128i s0 = _mm_add_epi32(_mm_loadu_si128(sv), _mm_unpacklo_epi16(diff, sign));
        const __m128i s1 = _mm_add_epi32(_mm_loadu_si128(sv + 1), _mm_unpackhi_epi16(diff, sign));
        _mm_storeu_si128(sv, s0);
        _mm_storeu_si128(sv + 1, s1);
        const __m128i t0 = _mm_madd_epi16(_mm_unpacklo_epi16(g16, zero), vcount);
        const __m128i t1 = _mm_madd_epi16(_mm_unpackhi_epi16(g16, zero), vcount);
        return _mm_packs_epi32(_mm_cmpgt_epi32(s0, t0), _mm_cmpgt_epi32(s1, t1));
    };
    int x = 0;
    for (; x + 16 <= w; x += 16) {
        const __m128i g8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x));
        const __m128i lo = eight(x, _mm_unpacklo_epi8(g8, zero)), hi = eight(x + 8, _mm_unpackhi_epi8(g8, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packs_epi16(lo, hi));
    }
    DownAndTestPlain(in + x, out + x, s + x, g + x, w - x, count, d + x);
}
#endif

struct RowCode {
    void (*across)(const uint8_t*, int, int, uint16_t*, uint16_t*);
    void (*downAndTest)(const uint16_t*, const uint16_t*, int32_t*, const uint8_t*, int, int32_t, uint8_t*);
};

RowCode RowCodeFor(ThresholdPath path) {
#if defined(__SSE2__)
    if (path == ThresholdPath::kFastest) return {SumsAcrossSse2, DownAndTestSse2};
#endif
    (void)path;
    return {SumsAcrossPlain, DownAndTestPlain};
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
    const ShortBoxMean division(count);
    const RowCode code = RowCodeFor(path);

    // Each row's sums across (SumsAcross), kept for the block's rows plus
    // one in a ring; the window's sum is each column's running sum of those
    // down the rows, the edge rows repeated.
    // (kept from call to call on each thread: the search thresholds a few times a frame)
    const int slots = block + 1;
    thread_local std::vector<uint16_t> across, prefix;
    thread_local std::vector<int32_t> down;
    across.resize(size_t(slots) * size_t(w));
    prefix.resize(size_t(w + 2 * r + 1));
    down.assign(size_t(w), 0);
    auto acrossRow = [&](int y) { return across.data() + size_t(y % slots) * size_t(w); };
    auto sumAcross = [&](int y) { code.across(grey.ptr<uint8_t>(y), w, r, prefix.data(), acrossRow(y)); };
    for (int dy = 0; dy <= std::min(r, h - 1); ++dy) sumAcross(dy);
    int32_t* s = down.data();
    for (int dy = -r; dy <= r; ++dy) {
        const uint16_t* a = acrossRow(std::clamp(dy, 0, h - 1));
        for (int x = 0; x < w; ++x) s[x] += a[x];
    }
    // ink where round(sum / count) >= grey + offset, that is (no sum lies
    // halfway: count is odd) 2 sum > (2 (grey + offset) - 1) count, or with
    // base = (2 offset - 1) count (odd), sum - (base - 1) / 2 > grey * count;
    // beyond these offsets every pixel is ink or none is, as with them
    const bool shortSums = count <= 256;
    if (!shortSums) {
        const int32_t base = (2 * std::clamp(offset, -256, 256) - 1) * count;
        for (int x = 0; x < w; ++x) s[x] -= (base - 1) / 2;
    }
    const uint32_t delta = division.delta, scale = division.scale;
    for (int y = 0; y < h; ++y) {
        if (y + r < h && y > 0) sumAcross(y + r);
        // the first row's window is summed already: nothing enters or leaves
        const uint16_t* in = acrossRow(std::min(y + r, h - 1));
        const uint16_t* out = y > 0 ? acrossRow(std::max(y - r - 1, 0)) : in;
        const uint8_t* g = grey.ptr<uint8_t>(y);
        uint8_t* d = ink.ptr<uint8_t>(y);
        if (!shortSums) {
            code.downAndTest(in, out, s, g, w, count, d);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            s[x] += int32_t(in[x]) - int32_t(out[x]);
            const int32_t mean = int32_t(((uint32_t(s[x]) + delta) * scale) >> ShortBoxMean::kShift);
            d[x] = mean - int32_t(g[x]) >= offset ? 255 : 0;
        }
    }
}

}  // namespace vision
