// A frame under analysis: borrowed frame, fresh monochrome image, empty grid.
#include "analysis/AnalysisFrame.h"

#include <cstring>
#include <new>

#include "analysis/Trig.h"

// Borrows the caller's pixels and options, which must outlive the object, and allocates the mono
// image that the destructor frees.
CAnalysisFrame::CAnalysisFrame(int32_t bits, uint8_t* data, int32_t w, int32_t h,
                               const DisplayOptions* opts) {
    bitsPerPixel = bits;
    frameData = data;
    width = w;
    height = h;
    rhoOffset = HoughRows(w, h) / 2;
    const size_t pixels = (w > 0 && h > 0) ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    // An empty frame still gets one byte, so a null pointer means only that allocation failed.
    monoImage = new (std::nothrow) uint8_t[pixels > 0 ? pixels : 1];
    if (monoImage) std::memset(monoImage, 255, pixels);
    options = opts;
    for (FramePoint& p : gridPoints.points) p = FramePoint{};
}

CAnalysisFrame::~CAnalysisFrame() { delete[] monoImage; }
