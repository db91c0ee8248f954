// The per-frame analysis object: borrows the frame's pixels, owns its
// monochrome image, grid points and solver board, and runs every stage from
// a frame to its painted solution. One exists per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "analysis/DisplayOptions.h"
#include "analysis/Geometry.h"
#include "solver/SudokuSolver.h"

class CFrameAnalyzer {
public:
    // Frame: width x height pixels of 24 or 32 bits, rows bottom-up with no
    // padding, blue first. The frame and options are borrowed.
    CFrameAnalyzer(int32_t bitsPerPixel, uint8_t* frameData, int32_t width, int32_t height,
                   const DisplayOptions* options);
    ~CFrameAnalyzer();
    CFrameAnalyzer(const CFrameAnalyzer&) = delete;
    CFrameAnalyzer& operator=(const CFrameAnalyzer&) = delete;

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

    // White rectangle, then grid fitting; false (after decaying the solution
    // history) when the grid is rejected.
    bool LocateGrid(int32_t angle);
    bool FitGrid(const WhiteRectangle& rect);

    // Digit recognition.
    void ReadCell(int row, int col);
    int ReadAllCells();

    // Overlay and the solving step.
    void DrawDigit(int row, int col, int colour, int digit);
    int SolvePuzzle();
    void DrawFinalSolution();

    // Fields, in this order.
    uint8_t* frameData;       // borrowed
    uint8_t* monoImage;       // owned, width * height bytes; 0 = black, 255 = white; null if allocation failed
    int32_t width;
    int32_t height;
    int32_t rhoOffset;        // trunc((width + height) * sqrt 2) / 2
    int32_t bitsPerPixel;
    const DisplayOptions* options;  // borrowed
    GridPoints gridPoints;
    CSudokuSolver solver;
};
