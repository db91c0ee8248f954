#include "vision/ReducedGrey.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vision {

int ReductionFactor(int width, int height, int longSide) {
    const int longest = std::max(width, height);
    if (longest <= 0 || longSide <= 0) return 1;
    return std::max(1, (longest + longSide / 2) / longSide);
}

namespace {

// luma[x] += B + 2G + R of the row's first n pixels.
template <int Channels>
void AddLuma(const uint8_t* row, const uint8_t* next, int n, uint16_t* luma) {
    int x = 0;
#if CV_SIMD128
    for (; x + 16 <= n; x += 16) {
        __builtin_prefetch(next + Channels * x);
        __builtin_prefetch(next + Channels * x + 32);
        cv::v_uint8x16 b, g, r, a;
        if constexpr (Channels == 3) cv::v_load_deinterleave(row + 3 * x, b, g, r);
        else cv::v_load_deinterleave(row + 4 * x, b, g, r, a);
        cv::v_uint16x8 b0, b1, g0, g1, r0, r1;
        cv::v_expand(b, b0, b1);
        cv::v_expand(g, g0, g1);
        cv::v_expand(r, r0, r1);
        cv::v_store(luma + x, cv::v_load(luma + x) + b0 + (g0 + g0) + r0);
        cv::v_store(luma + x + 8, cv::v_load(luma + x + 8) + b1 + (g1 + g1) + r1);
    }
#endif
    for (; x < n; ++x) {
        const uint8_t* p = row + Channels * x;
        luma[x] = uint16_t(luma[x] + p[0] + 2 * p[1] + p[2]);
    }
}

// luma[x] = B + 2G + R of both rows' first n pixels, summed in registers:
// the lumas stored once (factors 2 to 4 sum two rows).
template <int Channels>
void LumaOfTwoRows(const uint8_t* row0, const uint8_t* row1, const uint8_t* next, int n, uint16_t* luma) {
    int x = 0;
#if CV_SIMD128
    auto luma16 = [](const uint8_t* p, cv::v_uint16x8& lo, cv::v_uint16x8& hi) {
        cv::v_uint8x16 b, g, r, a;
        if constexpr (Channels == 3) cv::v_load_deinterleave(p, b, g, r);
        else cv::v_load_deinterleave(p, b, g, r, a);
        cv::v_uint16x8 b0, b1, g0, g1, r0, r1;
        cv::v_expand(b, b0, b1);
        cv::v_expand(g, g0, g1);
        cv::v_expand(r, r0, r1);
        lo = b0 + (g0 + g0) + r0;
        hi = b1 + (g1 + g1) + r1;
    };
    for (; x + 16 <= n; x += 16) {
        __builtin_prefetch(next + Channels * x);
        __builtin_prefetch(next + Channels * x + 32);
        cv::v_uint16x8 lo0, hi0, lo1, hi1;
        luma16(row0 + Channels * x, lo0, hi0);
        luma16(row1 + Channels * x, lo1, hi1);
        cv::v_store(luma + x, lo0 + lo1);
        cv::v_store(luma + x + 8, hi0 + hi1);
    }
#endif
    for (; x < n; ++x) {
        const uint8_t* p = row0 + Channels * x;
        const uint8_t* q = row1 + Channels * x;
        luma[x] = uint16_t(p[0] + 2 * p[1] + p[2] + q[0] + 2 * q[1] + q[2]);
    }
}

// Each output the mean of its k summed lumas, by a reciprocal in 16.16
// fixed point (no division per pixel).
template <int K>
void FinishRow(const uint16_t* luma, int ow, int k, uint32_t scale, uint8_t* out) {
    const int n = K > 0 ? K : k;
    int u = 0;
#if CV_SIMD128
    // sixteen at a time: the k lumas de-interleaved and added (their sum
    // stays below 2^16 for these factors), (s * scale + 2^15) >> 16 as the
    // high half of the product plus the low half's top bit, saturated to 255
    if constexpr (K >= 2 && K <= 4) {
        const cv::v_uint16x8 vscale = cv::v_setall_u16(uint16_t(scale));
        auto eight = [&](const uint16_t* l) {
            cv::v_uint16x8 a, b, c, d, s;
            if constexpr (K == 2) cv::v_load_deinterleave(l, a, b), s = a + b;
            else if constexpr (K == 3) cv::v_load_deinterleave(l, a, b, c), s = a + b + c;
            else cv::v_load_deinterleave(l, a, b, c, d), s = a + b + c + d;
            return cv::v_mul_hi(s, vscale) + (cv::v_mul_wrap(s, vscale) >> 15);
        };
        for (; u + 16 <= ow; u += 16)
            cv::v_store(out + u, cv::v_pack(eight(luma + u * K), eight(luma + (u + 8) * K)));
    }
#endif
    for (; u < ow; ++u) {
        uint32_t s = 0;
        const uint16_t* l = luma + u * n;
        for (int dx = 0; dx < n; ++dx) s += l[dx];
        out[u] = uint8_t(std::min<uint32_t>(255, (s * scale + (1u << 15)) >> 16));
    }
}

// sums[i] = the i-th byte of three rows summed, each source byte read once,
// in order; a plain loop the compiler widens, built a second time for AVX2
// (whole integers, so the same bytes on either).
__attribute__((target_clones("avx2", "default"))) void SumDown3(const uint8_t* r0, const uint8_t* r1,
                                                                  const uint8_t* r2, int bytes, uint16_t* sums) {
    for (int i = 0; i < bytes; ++i) sums[i] = uint16_t(r0[i] + r1[i] + r2[i]);
}

// For the larger factors of a three-channel picture, the block's means
// straight from the column sums, without the lumas: across[i] sums the K
// pixels' same channel from byte i on (a plain loop the compiler widens),
// so a block is across[3Ku] + 2 across[3Ku + 1] + across[3Ku + 2].
// (The body is inlined into a clone per factor: compilers do not clone templates.)
template <int K>
inline __attribute__((always_inline)) void BlocksOfSums(const uint16_t* sums, int ow, uint32_t scale,
                                                        uint16_t* across, uint8_t* out) {
    const int m = 3 * K * ow - 3 * (K - 1);
    for (int i = 0; i < m; ++i) {
        // at most K * 3 rows * 255: 16 bits, sixteen to a vector
        uint16_t t = 0;
        for (int dx = 0; dx < K; ++dx) t = uint16_t(t + sums[i + 3 * dx]);
        across[i] = t;
    }
    for (int u = 0; u < ow; ++u) {
        const uint16_t* t = across + 3 * K * u;
        const uint32_t s = uint32_t(t[0]) + 2 * uint32_t(t[1]) + t[2];
        out[u] = uint8_t(std::min<uint32_t>(255, (s * scale + (1u << 15)) >> 16));
    }
}

__attribute__((target_clones("avx2", "default"))) void BlocksOfSums5(const uint16_t* sums, int ow, uint32_t scale,
                                                                       uint16_t* across, uint8_t* out) {
    BlocksOfSums<5>(sums, ow, scale, across, out);
}

__attribute__((target_clones("avx2", "default"))) void BlocksOfSums6(const uint16_t* sums, int ow, uint32_t scale,
                                                                       uint16_t* across, uint8_t* out) {
    BlocksOfSums<6>(sums, ow, scale, across, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Factor 2 of a three-channel picture, eight outputs from 48 bytes of each
// row: the bytes weighted 1, 2, 1 by channel and summed in pairs
// (pmaddubsw; a pair never straddles two pixels), the two rows added, each
// output's three pairs gathered (pshufb) and summed, and scaled as
// FinishRow does. Returns the outputs made; the rest are the caller's.
__attribute__((target("ssse3"))) int ReduceRowBy2Ssse3(const uint8_t* r0, const uint8_t* r1, int ow, uint8_t* out) {
    // byte i of a 48-byte group has channel i % 3
    alignas(16) static const struct Tables {
        int8_t weight[3][16];
        int8_t gather[3][3][16];  // [part of the output's three pairs][source vector]
        Tables() {
            for (int v = 0; v < 3; ++v)
                for (int b = 0; b < 16; ++b) weight[v][b] = (16 * v + b) % 3 == 1 ? 2 : 1;
            for (int part = 0; part < 3; ++part)
                for (int v = 0; v < 3; ++v)
                    for (int u = 0; u < 8; ++u) {
                        const int pair = 3 * u + part;
                        const bool here = pair / 8 == v;
                        gather[part][v][2 * u] = int8_t(here ? 2 * (pair % 8) : -128);
                        gather[part][v][2 * u + 1] = int8_t(here ? 2 * (pair % 8) + 1 : -128);
                    }
        }
    } t;
    __m128i w[3], g[3][3];
    for (int v = 0; v < 3; ++v) {
        w[v] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.weight[v]));
        for (int part = 0; part < 3; ++part) g[part][v] = _mm_load_si128(reinterpret_cast<const __m128i*>(t.gather[part][v]));
    }
    const __m128i eight = _mm_set1_epi16(8);
    int u = 0;
    for (; u + 8 <= ow; u += 8) {
        const uint8_t* a = r0 + 6 * u;
        const uint8_t* b = r1 + 6 * u;
        __m128i sum = _mm_setzero_si128();
        for (int v = 0; v < 3; ++v) {
            // a pair of two rows sums to at most 2 * 3 * 255, an output to 16 * 255: no saturation
            const __m128i pa = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16 * v)), w[v]);
            const __m128i pb = _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * v)), w[v]);
            const __m128i pairs = _mm_add_epi16(pa, pb);
            for (int part = 0; part < 3; ++part) sum = _mm_add_epi16(sum, _mm_shuffle_epi8(pairs, g[part][v]));
        }
        // (s * scale + 2^15) >> 16 as FinishRow: the scale of a 2 x 2 block is
        // 2^16 / 16, so (s + 8) >> 4
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sum, eight), 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + u), _mm_packus_epi16(mean, mean));
    }
    return u;
}

// Factor 6 (a block's 18 bytes a row exceed one load): the block means
// from the column sums of its rows, 3k values a block (its pixels' B, G and
// R in turn), weighted 1, 2, 1 by channel and summed in pairs (pmaddwd,
// from the block's own first value, so no pair straddles two blocks; the
// values beyond it weigh 0), eight blocks a step, scaled as FinishRow does.
// `sums` holds 8 values more than the row's blocks (read, weighed 0).
// Returns the outputs made.
__attribute__((target("ssse3"))) int BlocksFromSumsSsse3(const uint16_t* sums, int k, int ow, uint32_t scale,
                                                        uint8_t* out) {
    const int per = 3 * k;
    alignas(16) int16_t weight[24];
    for (int j = 0; j < 24; ++j) weight[j] = int16_t(j >= per ? 0 : j % 3 == 1 ? 2 : 1);
    const __m128i w0 = _mm_load_si128(reinterpret_cast<const __m128i*>(weight));
    const __m128i w1 = _mm_load_si128(reinterpret_cast<const __m128i*>(weight + 8));
    const __m128i w2 = _mm_load_si128(reinterpret_cast<const __m128i*>(weight + 16));
    const bool third = per > 16;
    const __m128i vscale = _mm_set1_epi16(int16_t(uint16_t(scale)));
    auto partial = [&](const uint16_t* b) {
        __m128i a = _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), w0);
        a = _mm_add_epi32(a, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 8)), w1));
        if (third) a = _mm_add_epi32(a, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)), w2));
        return a;
    };
    int u = 0;
    for (; u + 8 <= ow; u += 8) {
        const uint16_t* b = sums + per * u;
        const __m128i lo = _mm_hadd_epi32(_mm_hadd_epi32(partial(b), partial(b + per)),
                                          _mm_hadd_epi32(partial(b + 2 * per), partial(b + 3 * per)));
        const __m128i hi = _mm_hadd_epi32(_mm_hadd_epi32(partial(b + 4 * per), partial(b + 5 * per)),
                                          _mm_hadd_epi32(partial(b + 6 * per), partial(b + 7 * per)));
        // a block sums to at most 6 pixels * 3 rows * 1020: signed 16 bits hold it
        const __m128i sum = _mm_packs_epi32(lo, hi);
        const __m128i mean = _mm_add_epi16(_mm_mulhi_epu16(sum, vscale), _mm_srli_epi16(_mm_mullo_epi16(sum, vscale), 15));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + u), _mm_packus_epi16(mean, mean));
    }
    return u;
}

// A block's row bytes from p weighted by w (0 past the block) and summed in pairs.
__attribute__((target("ssse3"), always_inline)) inline __m128i Weighed(const uint8_t* p, __m128i w) {
    return _mm_maddubs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), w);
}

// Eight blocks' sums, four pairs each, across: three horizontal additions per four blocks.
__attribute__((target("ssse3"), always_inline)) inline void StoreMeans(const __m128i* block, __m128i vscale,
                                                                      uint8_t* out) {
    const __m128i lo = _mm_hadd_epi32(_mm_hadd_epi32(block[0], block[1]), _mm_hadd_epi32(block[2], block[3]));
    const __m128i hi = _mm_hadd_epi32(_mm_hadd_epi32(block[4], block[5]), _mm_hadd_epi32(block[6], block[7]));
    // a block sums to at most 5 pixels * 3 rows * 1020: signed 16 bits hold it
    const __m128i sum = _mm_packs_epi32(lo, hi);
    const __m128i mean = _mm_add_epi16(_mm_mulhi_epu16(sum, vscale), _mm_srli_epi16(_mm_mullo_epi16(sum, vscale), 15));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(mean, mean));
}

// Factors 3 to 5 of a three-channel picture straight from the rows' bytes:
// a block's 3k bytes of a row (at most 15) in one 16-byte load from its own
// first byte, weighted 1, 2, 1 by channel (0 beyond the block) and summed
// in pairs (pmaddubsw), the rows added (a pair sums to at most 3 * 255,
// three rows' to 2295), the pairs summed to four (pmaddwd) and across,
// scaled as FinishRow does. Stops short of the row's last block, whose load
// would reach past it. Returns the outputs made. Two rows (factors 3, 4)
// and three (factor 5), each its own loop.
__m128i BlockWeights(int per) {
    alignas(16) int8_t weight[16];
    for (int j = 0; j < 16; ++j) weight[j] = int8_t(j >= per ? 0 : j % 3 == 1 ? 2 : 1);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(weight));
}

__attribute__((target("ssse3"))) int BlocksOfTwoRowsSsse3(const uint8_t* r0, const uint8_t* r1, int k, int ow,
                                                         uint32_t scale, uint8_t* out) {
    const int per = 3 * k;
    const __m128i w = BlockWeights(per), ones = _mm_set1_epi16(1);
    const __m128i vscale = _mm_set1_epi16(int16_t(uint16_t(scale)));
    int u = 0;
    for (; u + 8 < ow; u += 8) {
        __m128i block[8];
        for (int i = 0; i < 8; ++i) {
            const int at = per * (u + i);
            block[i] = _mm_madd_epi16(_mm_add_epi16(Weighed(r0 + at, w), Weighed(r1 + at, w)), ones);
        }
        StoreMeans(block, vscale, out + u);
    }
    return u;
}

__attribute__((target("ssse3"))) int BlocksOfThreeRowsSsse3(const uint8_t* r0, const uint8_t* r1, const uint8_t* r2,
                                                           int k, int ow, uint32_t scale, uint8_t* out) {
    const int per = 3 * k;
    const __m128i w = BlockWeights(per), ones = _mm_set1_epi16(1);
    const __m128i vscale = _mm_set1_epi16(int16_t(uint16_t(scale)));
    int u = 0;
    for (; u + 8 < ow; u += 8) {
        __m128i block[8];
        for (int i = 0; i < 8; ++i) {
            const int at = per * (u + i);
            const __m128i pairs = _mm_add_epi16(_mm_add_epi16(Weighed(r0 + at, w), Weighed(r1 + at, w)), Weighed(r2 + at, w));
            block[i] = _mm_madd_epi16(pairs, ones);
        }
        StoreMeans(block, vscale, out + u);
    }
    return u;
}

bool HasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

using Blocks = void (*)(const uint16_t*, int, uint32_t, uint16_t*, uint8_t*);

Blocks BlocksFor(int k, int channels) {
    if (channels != 3) return nullptr;
    // (smaller factors: the lumas first are faster, the de-interleaving vector path)
    if (k == 5) return BlocksOfSums5;
    if (k == 6) return BlocksOfSums6;
    return nullptr;
}

using Finish = void (*)(const uint16_t*, int, int, uint32_t, uint8_t*);

Finish FinishFor(int k) {
    switch (k) {
        case 1: return FinishRow<1>;
        case 2: return FinishRow<2>;
        case 3: return FinishRow<3>;
        case 4: return FinishRow<4>;
        case 5: return FinishRow<5>;
        case 6: return FinishRow<6>;
        default: return FinishRow<0>;
    }
}

}  // namespace

void ReduceToGrey(const PictureSource& src, int factor, ReducedGrey& out, ReductionPath path) {
    out.factor = std::max(1, factor);
    const int k = out.factor;
    const int ow = src.Empty() ? 0 : src.Width() / k;
    const int oh = src.Empty() ? 0 : src.Height() / k;
    if (ow <= 0 || oh <= 0) {
        out.grey.release();
        return;
    }
    out.grey.create(oh, ow, CV_8U);
    const int channels = src.pixels.channels();
    const int n = ow * k;
    // from a factor of 3 on, every other row of the block: a line two pixels
    // thick still darkens it, at two thirds of the memory traffic
    const int rowStep = k >= 3 ? 2 : 1;
    const int rowsSummed = (k + rowStep - 1) / rowStep;
    // a pixel's luma sums reach 4 * 255 * rowsSummed, a block's k times that;
    // their mean, in 16.16 fixed point
    const uint32_t denom = uint32_t(4 * k * rowsSummed);
    const uint32_t scale = uint32_t((uint32_t(1) << 16) / denom);
#if defined(__x86_64__) && defined(__GNUC__)
    // factors 3 to 5 of a three-channel picture: the blocks straight from the rows' bytes
    if (channels == 3 && path == ReductionPath::kFastest && k >= 3 && k <= 5 && HasSsse3()) {
        const int per = 3 * k;
        for (int v = 0; v < oh; ++v) {
            uint8_t* o = out.grey.ptr<uint8_t>(v);
            const uint8_t* rows[3];
            for (int i = 0; i < rowsSummed; ++i) rows[i] = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + 2 * i));
            const int made = rowsSummed == 2 ? BlocksOfTwoRowsSsse3(rows[0], rows[1], k, ow, scale, o)
                                             : BlocksOfThreeRowsSsse3(rows[0], rows[1], rows[2], k, ow, scale, o);
            for (int u = made; u < ow; ++u) {
                uint32_t sum = 0;
                for (int i = 0; i < rowsSummed; ++i)
                    for (int j = 0; j < per; ++j) sum += uint32_t(rows[i][per * u + j]) * (j % 3 == 1 ? 2u : 1u);
                o[u] = uint8_t(std::min<uint32_t>(255, (sum * scale + (1u << 15)) >> 16));
            }
        }
        return;
    }
    // factor 6: the rows summed byte by byte, the blocks from those sums
    if (channels == 3 && path == ReductionPath::kFastest && k == 6 && HasSsse3()) {
        const int per = 3 * k;
        std::vector<uint16_t> columns(size_t(per) * size_t(ow) + 8, 0);
        for (int v = 0; v < oh; ++v) {
            uint8_t* o = out.grey.ptr<uint8_t>(v);
            const auto row = [&](int dy) { return src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy)); };
            SumDown3(row(0), row(2), row(4), per * ow, columns.data());
            for (int u = BlocksFromSumsSsse3(columns.data(), k, ow, scale, o); u < ow; ++u) {
                const uint16_t* b = columns.data() + per * u;
                uint32_t sum = 0;
                for (int j = 0; j < per; ++j) sum += uint32_t(b[j]) * (j % 3 == 1 ? 2u : 1u);
                o[u] = uint8_t(std::min<uint32_t>(255, (sum * scale + (1u << 15)) >> 16));
            }
        }
        return;
    }
#endif
    const Finish finish = FinishFor(k);
    // a column's lumas stay in 16 bits up to 64 rows summed
    const bool narrow = rowsSummed <= 64;
    // factors 5 and 6 sum three rows
    const Blocks blocks = narrow && rowsSummed == 3 ? BlocksFor(k, channels) : nullptr;
    std::vector<uint16_t> luma(static_cast<size_t>(n));
    std::vector<uint16_t> sums(blocks ? static_cast<size_t>(n) * 3 : 0), across(sums.size());
    std::vector<uint32_t> wide(narrow ? 0 : static_cast<size_t>(n));
    for (int v = 0; v < oh; ++v) {
        uint8_t* o = out.grey.ptr<uint8_t>(v);
        if (blocks) {
            const auto row = [&](int dy) { return src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy)); };
            SumDown3(row(0), row(2), row(4), 3 * n, sums.data());
            blocks(sums.data(), ow, scale, across.data(), o);
            continue;
        }
        if (rowsSummed == 2) {
            const uint8_t* row0 = src.pixels.ptr<uint8_t>(src.BufferRow(v * k));
            const uint8_t* row1 = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + rowStep));
#if defined(__x86_64__) && defined(__GNUC__)
            if (k == 2 && channels == 3 && path == ReductionPath::kFastest && HasSsse3()) {
                for (int u = ReduceRowBy2Ssse3(row0, row1, ow, o); u < ow; ++u) {
                    const uint8_t* p = row0 + 6 * u;
                    const uint8_t* q = row1 + 6 * u;
                    const uint32_t sum = uint32_t(p[0] + 2 * p[1] + p[2] + p[3] + 2 * p[4] + p[5] + q[0] + 2 * q[1] + q[2] +
                                                  q[3] + 2 * q[4] + q[5]);
                    o[u] = uint8_t(std::min<uint32_t>(255, (sum * scale + (1u << 15)) >> 16));
                }
                continue;
            }
#endif
            const uint8_t* next = src.pixels.ptr<uint8_t>(src.BufferRow(std::min(v * k + k, oh * k - 1)));
            if (channels == 4) LumaOfTwoRows<4>(row0, row1, next, n, luma.data());
            else LumaOfTwoRows<3>(row0, row1, next, n, luma.data());
            finish(luma.data(), ow, k, scale, o);
            continue;
        }
        if (narrow) {
            std::fill(luma.begin(), luma.end(), uint16_t{0});
            for (int dy = 0; dy < k; dy += rowStep) {
                const uint8_t* row = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy));
                const int ny = dy + rowStep < k ? v * k + dy + rowStep : std::min(v * k + k, oh * k - 1);
                const uint8_t* next = src.pixels.ptr<uint8_t>(src.BufferRow(ny));
                if (channels == 4) AddLuma<4>(row, next, n, luma.data());
                else AddLuma<3>(row, next, n, luma.data());
            }
            finish(luma.data(), ow, k, scale, o);
            continue;
        }
        std::fill(wide.begin(), wide.end(), 0u);
        for (int dy = 0; dy < k; dy += rowStep) {
            const uint8_t* row = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy));
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = row + channels * x;
                wide[size_t(x)] += uint32_t(p[0] + 2 * p[1] + p[2]);
            }
        }
        for (int u = 0; u < ow; ++u) {
            uint64_t s = 0;
            for (int dx = 0; dx < k; ++dx) s += wide[size_t(u * k + dx)];
            o[u] = uint8_t(std::min<uint64_t>(255, (s * scale + (1u << 15)) >> 16));
        }
    }
}

}  // namespace vision
