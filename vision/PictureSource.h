// A frame's pixels as the grid stages read them: a BGR or BGRA matrix over
// borrowed bytes, rows either bottom-up (camera frames) or top-down (image
// files), and the picture coordinates every stage speaks (origin at the
// top-left pixel's centre, y down).
#pragma once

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
    // Bilinear grey (B + 2G + R) / 4 at a picture point, clamped to the picture.
    float GreyAt(cv::Point2f p) const;
};

// The frame as a source; empty when the frame has no pixels, a depth other
// than 24 or 32, or fewer bytes than its rows need.
PictureSource SourceOfFrame(const FrameView& frame);
// A top-down BGR (or BGRA) picture; empty for any other type.
PictureSource SourceOfPicture(const cv::Mat& bgrTopDown);

}  // namespace vision
