#include "vision/MeanThreshold.h"
#include "vision/BoxMeanRounding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace vision {

namespace {

// OpenCV's box filter rounds a window's mean two ways: windows of up to 256
// pixels are summed in 16 bits and divided by a multiply and a shift
// (ShortBoxMean); larger ones in 32 bits and scaled in floating point, which
// for an odd pixel count is the exact rounding (no sum lies halfway between
// two means) as long as the count stays far below 2^24 / 255 / 2.
constexpr int kLargestExactBlock = 121;

}  // namespace

// whole integers only, so the AVX2 build of the loops gives the same bytes
__attribute__((target_clones("avx2", "default"))) void MeanThresholdInk(const cv::Mat& grey, int block, int offset, cv::Mat& ink) {
    CV_Assert(grey.type() == CV_8UC1 && block >= 3 && block % 2 == 1);
    if (!grey.empty() && grey.data == ink.data) {
        // in place, as OpenCV allows: rows already written are read again as the block slides
        const cv::Mat copy = grey.clone();
        MeanThresholdInk(copy, block, offset, ink);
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

    // each column's sum over the block's rows, then along the row the sums
    // of block columns, as prefix differences over the edge-repeated row
    std::vector<int32_t> column(size_t(w), 0), prefix(size_t(w + 2 * r + 1), 0);
    for (int dy = -r; dy <= r; ++dy) {
        const uint8_t* g = row(dy);
        for (int x = 0; x < w; ++x) column[size_t(x)] += g[x];
    }
    // ink where round(sum / count) >= grey + offset, that is (no sum lies
    // halfway: count is odd) 2 sum > (2 (grey + offset) - 1) count; beyond
    // these offsets every pixel is ink or none is, as with them
    const int32_t twoCount = 2 * count, base = (2 * std::clamp(offset, -256, 256) - 1) * count;
    int32_t* p = prefix.data();
    int32_t* c = column.data();
    for (int y = 0; y < h; ++y) {
        if (y > 0) {
            const uint8_t* in = row(y + r);
            const uint8_t* out = row(y - r - 1);
            for (int x = 0; x < w; ++x) c[x] += int32_t(in[x]) - int32_t(out[x]);
        }
        int32_t sum = 0;
        int i = 1;
        for (int k = 0; k < r; ++k, ++i) p[i] = sum += c[0];
        for (int x = 0; x < w; ++x, ++i) p[i] = sum += c[x];
        for (int k = 0; k < r; ++k, ++i) p[i] = sum += c[w - 1];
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
