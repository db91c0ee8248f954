#include "vision/GreyLine.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define NINELIGHT_GREY_LINE_AVX2 1
#endif

namespace vision {

namespace {

#if defined(NINELIGHT_GREY_LINE_AVX2)
struct Picture {
    const uint8_t* data;
    std::ptrdiff_t step;
    int ch, w, h;
    bool offsets32;  // every pixel's offset from row 0 fits 32 bits
};

// A pixel's B + 2G + R.
inline int GreySum(const Picture& pic, int x, int y) {
    const uint8_t* px = pic.data + std::ptrdiff_t(y) * pic.step + std::ptrdiff_t(x) * pic.ch;
    return px[0] + 2 * px[1] + px[2];
}

// Eight pixels' greys from their B + 2G + R.
__attribute__((target("avx2"))) inline __m256 Grey8(__m256i sums) {
    return _mm256_mul_ps(_mm256_set1_ps(0.25f), _mm256_cvtepi32_ps(sums));
}

// Two points' pixel pairs in one row each (eight bytes from each point's
// left pixel: both pixels of three or four bytes), their B + 2G + R as
// [left 0, right 0, left 1, right 1]: the channels laid out four bytes a
// pixel, weighed 1, 2, 1, 0 and summed.
__attribute__((target("avx2"))) inline __m128i PairSums(const uint8_t* a, const uint8_t* b, __m128i layout) {
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    const __m128i w = _mm_maddubs_epi16(_mm_shuffle_epi8(bytes, layout), _mm_set1_epi32(0x00010201));
    return _mm_madd_epi16(w, _mm_set1_epi16(1));
}

// Points all inside the picture, so no clamp changes one; GreySampler::At's
// arithmetic in eight lanes, no product fused into a sum. Where every
// point's left pixel lies three or more from the row's end, each row's
// pixel pair is read in one load (within the row's own bytes) and weighed
// in vector lanes; else pixel by pixel.
__attribute__((target("avx2"))) void AlongAvx2(const Picture& pic, cv::Point2f base, cv::Point2f dir, float step,
                                               int first, int count, float* out) {
    const __m256 bx = _mm256_set1_ps(base.x), by = _mm256_set1_ps(base.y);
    const __m256 dx = _mm256_set1_ps(dir.x), dy = _mm256_set1_ps(dir.y), st = _mm256_set1_ps(step);
    const __m256i lastX = _mm256_set1_epi32(pic.w - 1), lastY = _mm256_set1_epi32(pic.h - 1);
    const __m256i pairsEnd = _mm256_set1_epi32(pic.w - 3);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i rowStep = _mm256_set1_epi32(int(pic.offsets32 ? pic.step : 0)), pixel = _mm256_set1_epi32(pic.ch);
    const __m256 unit = _mm256_set1_ps(1.0f);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // each pixel's three channels into four bytes, the fourth left empty
    const __m128i layout = pic.ch == 3 ? _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1)
                                       : _mm_setr_epi8(0, 1, 2, -1, 4, 5, 6, -1, 8, 9, 10, -1, 12, 13, 14, -1);
    for (int k = 0; k < count; k += 8) {
        const int n = std::min(8, count - k);
        const __m256 s = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(first + k), lanes)), st);
        // lanes past the count repeat the last point, so every fetch stays inside
        const __m256 sl = _mm256_min_ps(s, _mm256_set1_ps(float(first + count - 1) * step));
        const __m256 x = _mm256_add_ps(bx, _mm256_mul_ps(dx, sl)), y = _mm256_add_ps(by, _mm256_mul_ps(dy, sl));
        const __m256i x0 = _mm256_cvttps_epi32(x), y0 = _mm256_cvttps_epi32(y);
        const __m256i y1 = _mm256_min_epi32(_mm256_add_epi32(y0, one), lastY);
        const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(x0)), fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(y0));
        __m256i s00, s01, s10, s11;
        if (pic.offsets32 && _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(x0, pairsEnd))) == 0) {
            // x1 = x0 + 1 throughout
            const __m256i across = _mm256_mullo_epi32(x0, pixel);
            alignas(32) int top[8], bottom[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(top), _mm256_add_epi32(_mm256_mullo_epi32(y0, rowStep), across));
            _mm256_store_si256(reinterpret_cast<__m256i*>(bottom), _mm256_add_epi32(_mm256_mullo_epi32(y1, rowStep), across));
            const uint8_t* d = pic.data;
            __m128i t[4], b[4];
            for (int i = 0; i < 4; ++i) {
                t[i] = PairSums(d + top[2 * i], d + top[2 * i + 1], layout);
                b[i] = PairSums(d + bottom[2 * i], d + bottom[2 * i + 1], layout);
            }
            // [l0 r0 l1 r1] [l2 r2 l3 r3] ... into the lefts and the rights of the eight
            auto lefts = [](__m128i a, __m128i c) {
                return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(c), _MM_SHUFFLE(2, 0, 2, 0)));
            };
            auto rights = [](__m128i a, __m128i c) {
                return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(c), _MM_SHUFFLE(3, 1, 3, 1)));
            };
            s00 = _mm256_setr_m128i(lefts(t[0], t[1]), lefts(t[2], t[3]));
            s01 = _mm256_setr_m128i(rights(t[0], t[1]), rights(t[2], t[3]));
            s10 = _mm256_setr_m128i(lefts(b[0], b[1]), lefts(b[2], b[3]));
            s11 = _mm256_setr_m128i(rights(b[0], b[1]), rights(b[2], b[3]));
        } else {
            const __m256i x1 = _mm256_min_epi32(_mm256_add_epi32(x0, one), lastX);
            alignas(32) int ix0[8], ix1[8], iy0[8], iy1[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(ix0), x0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(ix1), x1);
            _mm256_store_si256(reinterpret_cast<__m256i*>(iy0), y0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(iy1), y1);
            alignas(32) int g00[8], g01[8], g10[8], g11[8];
            for (int i = 0; i < 8; ++i) {
                g00[i] = GreySum(pic, ix0[i], iy0[i]);
                g01[i] = GreySum(pic, ix1[i], iy0[i]);
                g10[i] = GreySum(pic, ix0[i], iy1[i]);
                g11[i] = GreySum(pic, ix1[i], iy1[i]);
            }
            s00 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g00));
            s01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g01));
            s10 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g10));
            s11 = _mm256_load_si256(reinterpret_cast<const __m256i*>(g11));
        }
        const __m256 ifx = _mm256_sub_ps(unit, fx), ify = _mm256_sub_ps(unit, fy);
        const __m256 top = _mm256_add_ps(_mm256_mul_ps(ifx, Grey8(s00)), _mm256_mul_ps(fx, Grey8(s01)));
        const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(ifx, Grey8(s10)), _mm256_mul_ps(fx, Grey8(s11)));
        const __m256 v = _mm256_add_ps(_mm256_mul_ps(ify, top), _mm256_mul_ps(fy, bottom));
        if (n == 8) {
            _mm256_storeu_ps(out + k, v);
        } else {
            alignas(32) float rest[8];
            _mm256_store_ps(rest, v);
            std::copy(rest, rest + n, out + k);
        }
    }
}
#endif

}  // namespace

GreyLineSampler::GreyLineSampler(const PictureSource& src, bool allowAvx2) : sampler_(src) {
    if (src.Empty()) return;
    data_ = src.pixels.data;
    step_ = std::ptrdiff_t(src.pixels.step[0]);
    // row y at data + y * step, bottom-up buffers counted from their last row
    if (src.bottomUp) {
        data_ += std::ptrdiff_t(src.Height() - 1) * step_;
        step_ = -step_;
    }
    ch_ = src.pixels.channels();
    w_ = src.Width();
    h_ = src.Height();
#if defined(NINELIGHT_GREY_LINE_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    avx2_ = allowAvx2 && avx2;
#endif
    (void)allowAvx2;
}

bool GreyLineSampler::Along(cv::Point2f base, cv::Point2f dir, float step, int first, int count, float* out) const {
    if (data_ == nullptr || count <= 0) return data_ != nullptr;
    if (!sampler_.Inside(base + dir * (float(first) * step)) ||
        !sampler_.Inside(base + dir * (float(first + count - 1) * step)))
        return false;
#if defined(NINELIGHT_GREY_LINE_AVX2)
    if (avx2_) {
        // the rows' offsets in 32 bits
        const bool offsets32 = double(h_) * double(step_ < 0 ? -step_ : step_) < double(1 << 30);
        AlongAvx2(Picture{data_, step_, ch_, w_, h_, offsets32}, base, dir, step, first, count, out);
        return true;
    }
#endif
    for (int k = 0; k < count; ++k) out[k] = sampler_.At(base + dir * (float(first + k) * step));
    return true;
}

}  // namespace vision
