// A frame's pixels as the grid stages read them: a BGR or BGRA matrix over
// borrowed bytes, rows either bottom-up (camera frames) or top-down (image
// files), and the picture coordinates every stage speaks (origin at the
// top-left pixel's centre, y down).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>

#include "frame/Frame.h"

namespace vision {

struct PictureSource {
    cv::Mat pixels;         // CV_8UC3 or CV_8UC4, buffer rows; empty when unusable
    bool bottomUp = false;  // buffer row = height - 1 - y

    int Width() const { return pixels.cols; }
    int Height() const { return pixels.rows; }
    bool Empty() const { return pixels.empty(); }
    int BufferRow(int y) const { return bottomUp ? pixels.rows - 1 - y : y; }
    // picture coordinates -> buffer coordinates
    cv::Matx33d PictureToBuffer() const {
        if (!bottomUp) return cv::Matx33d::eye();
        return cv::Matx33d(1, 0, 0, 0, -1, pixels.rows - 1.0, 0, 0, 1);
    }
};

// Bilinear grey (B + 2G + R) / 4 at picture points, clamped to the picture,
// for the many samples the border checks and the tracker take of one
// picture: its sizes, rows and depth looked up once. A pixel's B + 2G + R is
// a whole number below 2^24, so one conversion of the integer sum is the
// float sum of its three (the per-channel sum in the tests is the oracle).
class GreySampler {
public:
    explicit GreySampler(const PictureSource& src)
        : data_(src.pixels.data),
          step_(src.Empty() ? 0 : std::ptrdiff_t(src.pixels.step[0])),
          ch_(src.pixels.channels()),
          w_(src.Width()),
          h_(src.Height()),
          maxX_(float(src.Width() - 1)),
          maxY_(float(src.Height() - 1)) {
        // row y at data + y * step, bottom-up buffers counted from their last row
        if (src.bottomUp && !src.Empty()) {
            data_ += std::ptrdiff_t(src.Height() - 1) * step_;
            step_ = -step_;
        }
    }
    // The picture must not be empty.
    float At(cv::Point2f p) const {
        const float x = std::clamp(p.x, 0.0f, maxX_);
        const float y = std::clamp(p.y, 0.0f, maxY_);
        const int x0 = int(x), y0 = int(y);
        const int x1 = std::min(x0 + 1, w_ - 1), y1 = std::min(y0 + 1, h_ - 1);
        const float fx = x - float(x0), fy = y - float(y0);
        const uint8_t* r0 = data_ + std::ptrdiff_t(y0) * step_;
        const uint8_t* r1 = data_ + std::ptrdiff_t(y1) * step_;
        auto grey = [&](const uint8_t* row, int xx) {
            const uint8_t* px = row + xx * ch_;
            return 0.25f * float(px[0] + 2 * px[1] + px[2]);
        };
        return (1 - fy) * ((1 - fx) * grey(r0, x0) + fx * grey(r0, x1)) + fy * ((1 - fx) * grey(r1, x0) + fx * grey(r1, x1));
    }
    bool Inside(cv::Point2f p) const { return p.x >= 0 && p.y >= 0 && p.x <= maxX_ && p.y <= maxY_; }

private:
    const uint8_t* data_;
    std::ptrdiff_t step_;
    int ch_, w_, h_;
    float maxX_, maxY_;
};

// The frame as a source; empty when the frame has no pixels, a depth other
// than 24 or 32, or fewer bytes than its rows need.
PictureSource SourceOfFrame(const FrameView& frame);
// A top-down BGR (or BGRA) picture; empty for any other type.
PictureSource SourceOfPicture(const cv::Mat& bgrTopDown);

}  // namespace vision
