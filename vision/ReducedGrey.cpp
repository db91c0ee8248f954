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
    // stage 1: the block's rows summed byte by byte (vectorises well);
    // stage 2: each block's bytes weighted as a luma, B + 2G + R over 4
    std::vector<uint16_t> acc(static_cast<size_t>(rowLen));
    const uint32_t denom = uint32_t(4 * k * k);
    for (int v = 0; v < oh; ++v) {
        std::fill(acc.begin(), acc.end(), uint16_t{0});
        for (int dy = 0; dy < k; ++dy) {
            const uint8_t* row = src.pixels.ptr<uint8_t>(src.BufferRow(v * k + dy));
            uint16_t* a = acc.data();
            for (int i = 0; i < rowLen; ++i) a[i] = uint16_t(a[i] + row[i]);
        }
        uint8_t* o = out.grey.ptr<uint8_t>(v);
        const uint16_t* a = acc.data();
        for (int u = 0; u < ow; ++u) {
            uint32_t b = 0, g = 0, r = 0;
            for (int dx = 0; dx < k; ++dx, a += channels) {
                b += a[0];
                g += a[1];
                r += a[2];
            }
            o[u] = uint8_t((b + 2 * g + r + denom / 2) / denom);
        }
    }
}

}  // namespace vision
