#include "vision/MeanDarkness.h"
#include "vision/BoxMeanRounding.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace vision {

// whole integers only, so the AVX2 build of the loops gives the same bytes
__attribute__((target_clones("avx2", "default"))) void DarknessBelowColumnMean(const cv::Mat& grey, int radius, cv::Mat& dark) {
    CV_Assert(grey.type() == CV_8UC1 && radius >= 0 && (grey.empty() || dark.data != grey.data));
    const int count = 2 * radius + 1;
    if (count > 256 || grey.isSubmatrix()) {
        // OpenCV sums longer windows otherwise, and reads a region's
        // neighbours in the larger picture beyond its edges
        cv::Mat mean;
        cv::blur(grey, mean, cv::Size(1, count), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(mean, grey, dark);
        return;
    }
    dark.create(grey.size(), CV_8UC1);
    const int w = grey.cols, h = grey.rows;
    if (w == 0 || h == 0) return;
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

// A row's window sums from its running sum, the edge pixels repeated
// outwards: the running sum is the one serial step, the rest vectorises.
__attribute__((target_clones("avx2", "default"))) void DarknessBelowRowMean(const cv::Mat& grey, int radius, cv::Mat& dark) {
    CV_Assert(grey.type() == CV_8UC1 && radius >= 0 && (grey.empty() || dark.data != grey.data));
    const int count = 2 * radius + 1;
    if (count > 256 || grey.isSubmatrix()) {
        cv::Mat mean;
        cv::blur(grey, mean, cv::Size(count, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::subtract(mean, grey, dark);
        return;
    }
    dark.create(grey.size(), CV_8UC1);
    const int w = grey.cols, h = grey.rows;
    if (w == 0 || h == 0) return;
    const ShortBoxMean division(count);
    const uint32_t delta = division.delta, scale = division.scale;
    // run[i]: the padded row's pixels before i (pixel x of the row at i = x + radius)
    std::vector<uint32_t> run(size_t(w + 2 * radius + 1));
    uint32_t* r = run.data();
    for (int y = 0; y < h; ++y) {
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

}  // namespace vision
