#include "vision/ReducedGrey.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vision {

int ReductionFactor(int width, int height, int longSide) {
    const int longest = std::max(width, height);
    if (longest <= 0 || longSide <= 0) return 1;
    return std::max(1, (longest + longSide / 2) / longSide);
}

namespace {

// Stage 2 of a row: each pixel's B + 2G + R from the summed bytes, then k
// pixels at a time, scaled by a reciprocal (no division per pixel).
template <int Channels>
void FinishRow(const uint16_t* acc, int ow, int k, uint32_t scale, uint16_t* luma, uint8_t* out) {
    const int n = ow * k;
    for (int x = 0; x < n; ++x) {
        const uint16_t* a = acc + x * Channels;
        luma[x] = uint16_t(a[0] + 2 * a[1] + a[2]);
    }
    for (int u = 0; u < ow; ++u) {
        uint32_t s = 0;
        const uint16_t* l = luma + u * k;
        for (int dx = 0; dx < k; ++dx) s += l[dx];
        out[u] = uint8_t(std::min<uint32_t>(255, (s * scale + (1u << 15)) >> 16));
    }
}

}  // namespace

void ReduceToGrey(const PictureSource& src, int factor, ReducedGrey& out) {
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
    const int rowLen = ow * k * channels;
    // from a factor of 3 on, every other row of the block: a line two pixels
    // thick still darkens it, at two thirds of the memory traffic
    const int rowStep = k >= 3 ? 2 : 1;
    const int rowsSummed = (k + rowStep - 1) / rowStep;
    // luma sums reach 4 * 255 * rowsSummed * k; their mean, in 16.16 fixed point
    const uint32_t denom = uint32_t(4 * k * rowsSummed);
    const uint32_t scale = uint32_t((uint32_t(1) << 16) / denom);
    std::vector<uint16_t> acc(static_cast<size_t>(rowLen));
    std::vector<uint16_t> luma(static_cast<size_t>(ow * k));
    for (int v = 0; v < oh; ++v) {
        // stage 1: the block's rows summed byte by byte (vectorises well)
        const uint8_t* first = src.pixels.ptr<uint8_t>(src.BufferRow(v * k));
        uint16_t* a = acc.data();
        for (int i = 0; i < rowLen; ++i) a[i] = first[i];
        for (int dy = rowStep; dy < k; dy += rowStep) {
            const uint8_t* row = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy));
            for (int i = 0; i < rowLen; ++i) a[i] = uint16_t(a[i] + row[i]);
        }
        uint8_t* o = out.grey.ptr<uint8_t>(v);
        if (channels == 4) FinishRow<4>(a, ow, k, scale, luma.data(), o);
        else FinishRow<3>(a, ow, k, scale, luma.data(), o);
    }
}

}  // namespace vision
