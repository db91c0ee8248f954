// A frame under analysis: borrows the frame's pixels, owns its monochrome
// image and the grid found in it, and runs the geometric stages, from the
// monochrome conversion to the fitted grid. One exists per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "analysis/DisplayOptions.h"
#include "analysis/Geometry.h"

class CAnalysisFrame {
public:
    // Frame: width x height pixels of 24 or 32 bits, rows bottom-up with no
    // padding, blue first. The frame and options are borrowed.
    CAnalysisFrame(int32_t bitsPerPixel, uint8_t* frameData, int32_t width, int32_t height,
                   const DisplayOptions* options);
    ~CAnalysisFrame();
    CAnalysisFrame(const CAnalysisFrame&) = delete;
    CAnalysisFrame& operator=(const CAnalysisFrame&) = delete;

    // Pixel access of every overlay. Colour 0xRRGGBB; no bounds check.
    // Inline: overlays call these for every pixel they paint.
    void PutPixel(int32_t x, int32_t y, uint32_t colour) {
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
    uint32_t GetPixel(int32_t x, int32_t y) const {
        const size_t index = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
        if (bitsPerPixel == 24) {
            const uint8_t* p = frameData + index * 3;
            return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
        if (bitsPerPixel == 32) {
            uint32_t v;
            std::memcpy(&v, frameData + index * 4, 4);
            return v;
        }
        return 0;
    }

    // Monochrome conversion.
    void ConvertToMono();
    void BuildIntegralImage(uint32_t* array);

    // Rotation detection.
    bool DetectRotation(RotationResult& result);

    // Band line search and outline drawing.
    bool FindBandLine(int32_t rhoStart, int32_t angle, int32_t span, int32_t tFrom, int32_t tTo,
                      int32_t tolerance, int32_t vertical, HoughLine& result);
    void DrawRectangleOutline(const HoughLine& left, const HoughLine& high, const HoughLine& right,
                              const HoughLine& low, FramePoint highLeft, FramePoint highRight,
                              FramePoint lowLeft, FramePoint lowRight, uint32_t colour);

    // White rectangle, then grid fitting; false when the grid is rejected.
    bool FindGrid(int32_t angle);
    bool FitGrid(const WhiteRectangle& rect);

    // Fields, in this order (the analyzer's board follows them).
    uint8_t* frameData;       // borrowed
    uint8_t* monoImage;       // owned, width * height bytes; 0 = black, 255 = white; null if allocation failed
    int32_t width;
    int32_t height;
    int32_t rhoOffset;        // trunc((width + height) * sqrt 2) / 2
    int32_t bitsPerPixel;
    const DisplayOptions* options;  // borrowed
    GridPoints gridPoints;
};
