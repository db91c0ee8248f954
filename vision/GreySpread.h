// The standard deviation of the grey in a region, the same double to the bit
// as cv::meanStdDev gives (whole sums of the bytes and their squares, then
// its arithmetic), without its general machinery: the grid's 81 cells cost
// more in that than in their pixels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <opencv2/core.hpp>

namespace vision {

// `g` CV_8UC1; `r` inside it and not empty.
inline double GreySpread(const cv::Mat& g, cv::Rect r) {
    // whole sums, as OpenCV keeps them (a double holds them exactly)
    uint64_t sum = 0, squares = 0;
    for (int y = r.y; y < r.y + r.height; ++y) {
        const uint8_t* p = g.ptr<uint8_t>(y) + r.x;
        uint32_t s = 0, q = 0;
        for (int x = 0; x < r.width; ++x) {
            s += p[x];
            q += uint32_t(p[x]) * p[x];
        }
        sum += s;
        squares += q;
    }
    const double scale = 1.0 / double(r.area());
    const double mean = double(sum) * scale;
    return std::sqrt(std::max(double(squares) * scale - mean * mean, 0.0));
}

}  // namespace vision
