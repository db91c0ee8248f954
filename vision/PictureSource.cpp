/*
 * Wraps a camera frame or an OpenCV picture as a PictureSource without copying pixels, returning a
 * default, empty one when a check fails.
 */
#include "vision/PictureSource.h"

#include <algorithm>

namespace vision {

PictureSource SourceOfFrame(const FrameView& frame) {
    PictureSource s;
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0) return s;
    if (frame.bitsPerPixel != 24 && frame.bitsPerPixel != 32) return s;
    const size_t bpp = size_t(frame.bitsPerPixel / 8);
    const size_t packed = size_t(frame.width) * bpp;
    // Zero rowBytes means tightly packed rows: 3 pixels at 24 bits step 9 bytes.
    const size_t step = frame.rowBytes == 0 ? packed : frame.rowBytes;
    if (step < packed) return s;
    // the last row needs only its pixels, not a whole step
    if (frame.byteCount < step * size_t(frame.height - 1) + packed) return s;
    // The Mat borrows the frame's bytes, which must outlive it.
    s.pixels = cv::Mat(frame.height, frame.width, frame.bitsPerPixel == 24 ? CV_8UC3 : CV_8UC4,
                       frame.data, step);
    s.bottomUp = true;
    return s;
}

PictureSource SourceOfPicture(const cv::Mat& bgrTopDown) {
    PictureSource s;
    if (bgrTopDown.empty() || bgrTopDown.dims != 2) return s;
    if (bgrTopDown.type() != CV_8UC3 && bgrTopDown.type() != CV_8UC4) return s;
    // Shares the caller's pixels, so later writes to them show here.
    s.pixels = bgrTopDown;
    s.bottomUp = false;
    return s;
}

}  // namespace vision
