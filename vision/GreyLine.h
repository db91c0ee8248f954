// The picture's grey at evenly spaced points along a line, as the border
// check and the corner refinement take it across a grid's lines: the same
// float to the bit as GreySampler::At at each point, the points' places,
// their interpolation weights and the blend eight at a time where the
// processor has AVX2 (only the pixels are fetched one by one).
#pragma once

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

#include "vision/PictureSource.h"

namespace vision {

class GreyLineSampler {
public:
    // `allowAvx2`: false takes the plain per-point samples even where the
    // processor has AVX2 (for the tests of both).
    explicit GreyLineSampler(const PictureSource& src, bool allowAvx2 = true);

    // out[k] = the grey at base + dir * (float(first + k) * step), k < count,
    // each point computed as that expression computes it. False, with
    // nothing written, when the picture is empty or the first or the last
    // point lies outside it (GreySampler::Inside); the points run one way,
    // so then all lie inside. `step` > 0.
    bool Along(cv::Point2f base, cv::Point2f dir, float step, int first, int count, float* out) const;

private:
    GreySampler sampler_;
    const uint8_t* data_ = nullptr;  // row y at data_ + y * step_
    std::ptrdiff_t step_ = 0;
    int ch_ = 0, w_ = 0, h_ = 0;
    bool avx2_ = false;
};

}  // namespace vision
