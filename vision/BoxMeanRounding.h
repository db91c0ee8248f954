// How OpenCV's box filter rounds the mean of a window of up to 256 pixels of
// 8 bits: the sum (16 bits) divided by a multiply and a shift of 23. Kept
// here so the filters written out for speed give its bytes.
#pragma once

#include <cstdint>

namespace vision {

struct ShortBoxMean {
    static constexpr int kShift = 23;
    uint32_t delta = 0, scale = 1;

    // `count`: the window's pixels, 1 to 256
    explicit ShortBoxMean(int count) {
        if (count == 1) {
            // a window of one pixel is not scaled at all
            scale = 1u << kShift;
            return;
        }
        const double exact = double(1 << kShift) / count;
        scale = uint32_t(exact);
        delta = uint32_t(count / 2);
        if (exact - double(scale) < 0.5)
            ++delta;
        else
            ++scale;
    }
    // (sum + delta) * scale stays below 2^32 for any sum of `count` bytes
    uint32_t Mean(uint32_t sum) const { return ((sum + delta) * scale) >> kShift; }
};

}  // namespace vision
