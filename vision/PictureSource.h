// A frame's pixels as the grid stages read them: a BGR or BGRA matrix over
// borrowed bytes, rows either bottom-up (camera frames) or top-down (image
// files), and the picture coordinates every stage speaks (origin at the
// top-left pixel's centre, y down).
#pragma once

#include <algorithm>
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
    // Bilinear grey (B + 2G + R) / 4 at a picture point, clamped to the
    // picture. Inline: the border checks sample it thousands of times a search.
    float GreyAt(cv::Point2f p) const {
        const float x = std::clamp(p.x, 0.0f, float(Width() - 1));
        const float y = std::clamp(p.y, 0.0f, float(Height() - 1));
        const int x0 = int(x), y0 = int(y);
        const int x1 = std::min(x0 + 1, Width() - 1), y1 = std::min(y0 + 1, Height() - 1);
        const float fx = x - float(x0), fy = y - float(y0);
        const int ch = pixels.channels();
        const uint8_t* r0 = pixels.data + pixels.step[0] * size_t(BufferRow(y0));
        const uint8_t* r1 = pixels.data + pixels.step[0] * size_t(BufferRow(y1));
        auto grey = [&](const uint8_t* row, int xx) {
            const uint8_t* px = row + xx * ch;
            return 0.25f * (float(px[0]) + 2.0f * float(px[1]) + float(px[2]));
        };
        return (1 - fy) * ((1 - fx) * grey(r0, x0) + fx * grey(r0, x1)) + fy * ((1 - fx) * grey(r1, x0) + fx * grey(r1, x1));
    }
};

// The frame as a source; empty when the frame has no pixels, a depth other
// than 24 or 32, or fewer bytes than its rows need.
PictureSource SourceOfFrame(const FrameView& frame);
// A top-down BGR (or BGRA) picture; empty for any other type.
PictureSource SourceOfPicture(const cv::Mat& bgrTopDown);

}  // namespace vision
