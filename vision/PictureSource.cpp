#include "vision/PictureSource.h"

#include <algorithm>

namespace vision {

PictureSource SourceOfFrame(const FrameView& frame) {
    PictureSource s;
    if (frame.data == nullptr || frame.width <= 0 || frame.height <= 0) return s;
    if (frame.bitsPerPixel != 24 && frame.bitsPerPixel != 32) return s;
    const size_t bpp = size_t(frame.bitsPerPixel / 8);
    const size_t packed = size_t(frame.width) * bpp;
    const size_t step = frame.rowBytes == 0 ? packed : frame.rowBytes;
    if (step < packed) return s;
    // the last row needs only its pixels, not a whole step
    if (frame.byteCount < step * size_t(frame.height - 1) + packed) return s;
    s.pixels = cv::Mat(frame.height, frame.width, frame.bitsPerPixel == 24 ? CV_8UC3 : CV_8UC4,
                       frame.data, step);
    s.bottomUp = true;
    return s;
}

PictureSource SourceOfPicture(const cv::Mat& bgrTopDown) {
    PictureSource s;
    if (bgrTopDown.empty() || bgrTopDown.dims != 2) return s;
    if (bgrTopDown.type() != CV_8UC3 && bgrTopDown.type() != CV_8UC4) return s;
    s.pixels = bgrTopDown;
    s.bottomUp = false;
    return s;
}

float PictureSource::GreyAt(cv::Point2f p) const {
    const float x = std::clamp(p.x, 0.0f, float(Width() - 1));
    const float y = std::clamp(p.y, 0.0f, float(Height() - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, Width() - 1), y1 = std::min(y0 + 1, Height() - 1);
    const float fx = x - float(x0), fy = y - float(y0);
    const int ch = pixels.channels();
    auto grey = [&](int xx, int yy) {
        const uint8_t* px = pixels.ptr<uint8_t>(BufferRow(yy)) + xx * ch;
        return 0.25f * (float(px[0]) + 2.0f * float(px[1]) + float(px[2]));
    };
    return (1 - fy) * ((1 - fx) * grey(x0, y0) + fx * grey(x1, y0)) +
           fy * ((1 - fx) * grey(x0, y1) + fx * grey(x1, y1));
}

}  // namespace vision
