// The analyzer's construction and pixel access.
#include "analysis/FrameAnalyzer.h"

#include <cstring>
#include <new>

#include "analysis/Trig.h"

// Prepares the per-frame state and gives raw access to the borrowed pixels; callers must test
// monoImage for null and keep coordinates inside the frame themselves.
CFrameAnalyzer::CFrameAnalyzer(int32_t bits, uint8_t* data, int32_t w, int32_t h,
                               const DisplayOptions* opts) {
    solver.Reset();
    bitsPerPixel = bits;
    frameData = data;
    width = w;
    height = h;
    // Half the Hough rows, added so that negative line distances still give usable row indices:
    // 640 x 480 gives 1583 / 2 = 791.
    rhoOffset = HoughRows(w, h) / 2;
    const size_t pixels = (w > 0 && h > 0) ? static_cast<size_t>(w) * static_cast<size_t>(h) : 0;
    monoImage = new (std::nothrow) uint8_t[pixels > 0 ? pixels : 1];
    if (monoImage) std::memset(monoImage, 255, pixels);
    options = opts;
    for (FramePoint& p : gridPoints.points) p = FramePoint{};
}

CFrameAnalyzer::~CFrameAnalyzer() { delete[] monoImage; }

void CFrameAnalyzer::PutPixel(int32_t x, int32_t y, uint32_t colour) {
    // Rows are unpadded, so in a 640-wide frame (5, 2) is pixel 1285, at byte 3855 for 24 bits.
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (bitsPerPixel == 24) {
        uint8_t* p = frameData + index * 3;
        p[0] = colour & 0xFF;
        p[1] = (colour >> 8) & 0xFF;
        p[2] = (colour >> 16) & 0xFF;
    } else if (bitsPerPixel == 32) {
        std::memcpy(frameData + index * 4, &colour, 4);  // byte 3 becomes bits 24..31
    }
}

uint32_t CFrameAnalyzer::GetPixel(int32_t x, int32_t y) const {
    const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    if (bitsPerPixel == 24) {
        const uint8_t* p = frameData + index * 3;
        // The top byte is 0 here, whereas a 32-bit pixel returns its stored fourth byte, so mask
        // it before comparing colours.
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    if (bitsPerPixel == 32) {
        uint32_t v;
        std::memcpy(&v, frameData + index * 4, 4);
        return v;
    }
    return 0;
}
