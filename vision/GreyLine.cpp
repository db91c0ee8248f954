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
};

// A pixel's B + 2G + R.
inline int GreySum(const Picture& pic, int x, int y) {
    const uint8_t* px = pic.data + std::ptrdiff_t(y) * pic.step + std::ptrdiff_t(x) * pic.ch;
    return px[0] + 2 * px[1] + px[2];
}

// Eight pixels' greys from their B + 2G + R.
__attribute__((target("avx2"))) inline __m256 Grey8(const int* g) {
    return _mm256_mul_ps(_mm256_set1_ps(0.25f), _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(g))));
}

// Points all inside the picture, so no clamp changes one; GreySampler::At's
// arithmetic in eight lanes, no product fused into a sum.
__attribute__((target("avx2"))) void AlongAvx2(const Picture& pic, cv::Point2f base, cv::Point2f dir, float step,
                                               int first, int count, float* out) {
    const __m256 bx = _mm256_set1_ps(base.x), by = _mm256_set1_ps(base.y);
    const __m256 dx = _mm256_set1_ps(dir.x), dy = _mm256_set1_ps(dir.y), st = _mm256_set1_ps(step);
    const __m256i lastX = _mm256_set1_epi32(pic.w - 1), lastY = _mm256_set1_epi32(pic.h - 1);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256 unit = _mm256_set1_ps(1.0f);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < count; k += 8) {
        const int n = std::min(8, count - k);
        const __m256 s = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(first + k), lanes)), st);
        // lanes past the count repeat the last point, so every fetch stays inside
        const __m256 sl = _mm256_min_ps(s, _mm256_set1_ps(float(first + count - 1) * step));
        const __m256 x = _mm256_add_ps(bx, _mm256_mul_ps(dx, sl)), y = _mm256_add_ps(by, _mm256_mul_ps(dy, sl));
        const __m256i x0 = _mm256_cvttps_epi32(x), y0 = _mm256_cvttps_epi32(y);
        const __m256i x1 = _mm256_min_epi32(_mm256_add_epi32(x0, one), lastX);
        const __m256i y1 = _mm256_min_epi32(_mm256_add_epi32(y0, one), lastY);
        const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(x0)), fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(y0));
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
        const __m256 ifx = _mm256_sub_ps(unit, fx), ify = _mm256_sub_ps(unit, fy);
        const __m256 top = _mm256_add_ps(_mm256_mul_ps(ifx, Grey8(g00)), _mm256_mul_ps(fx, Grey8(g01)));
        const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(ifx, Grey8(g10)), _mm256_mul_ps(fx, Grey8(g11)));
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
        AlongAvx2(Picture{data_, step_, ch_, w_, h_}, base, dir, step, first, count, out);
        return true;
    }
#endif
    for (int k = 0; k < count; ++k) out[k] = sampler_.At(base + dir * (float(first + k) * step));
    return true;
}

}  // namespace vision
