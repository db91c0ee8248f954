// The monochrome conversion written step by step, as the oracle of the fast one.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/FrameAnalyzer.h"

// The index counts pixels, not bytes, and one frame pixel takes bitsPerPixel / 8 bytes. The
// weights add up to 255, so a white pixel gives 65025 >> 8 = 254, the highest grey.
inline uint32_t PlainGrey(const CFrameAnalyzer& a, int32_t index) {
    const int32_t bytes = a.bitsPerPixel / 8;
    const uint8_t* p = a.frameData + static_cast<size_t>(index) * bytes;
    return (77u * p[0] + 150u * p[1] + 28u * p[2]) >> 8;
}

// Works in place. The first row and column become running sums before the rest, because each inner
// cell reads its left, upper and diagonal neighbours. Afterwards A[x + y * width] is the sum of
// the rectangle from (0, 0) to (x, y) inclusive.
inline void PlainBuildIntegralImage(std::vector<uint32_t>& A, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;  // an empty table has no first row or column
    for (int32_t y = 1; y < height; ++y) A[y * width] += A[(y - 1) * width];
    for (int32_t x = 1; x < width; ++x) A[x] += A[x - 1];
    for (int32_t y = 1; y < height; ++y)
        for (int32_t x = 1; x < width; ++x)
            A[x + y * width] += A[x - 1 + y * width] + A[x + (y - 1) * width] - A[x - 1 + (y - 1) * width];
}

// Writes black only: every other pixel, the border included, keeps the value it had on entry.
inline void PlainConvertToMono(CFrameAnalyzer& a) {
    const int32_t width = a.width, height = a.height;
    std::vector<uint32_t> A(static_cast<size_t>(width) * height);
    if (a.bitsPerPixel == 24 || a.bitsPerPixel == 32) {
        for (int32_t i = width * height - 1; i >= 0; --i) A[i] = PlainGrey(a, i);
        PlainBuildIntegralImage(A, width, height);
        auto at = [&](int32_t x, int32_t y) { return A[x + y * width]; };
        for (int32_t y = 6; y < height - 5; ++y) {
            for (int32_t x = 6; x < width - 5; ++x) {
                // The sum of the 11 x 11 box around (x, y), 121 pixels. The corners at x - 6 and y
                // - 6 are why the loops start at 6.
                const uint32_t S = at(x + 5, y + 5) - at(x - 6, y + 5) - at(x + 5, y - 6) + at(x - 6, y - 6);
                const uint8_t M = static_cast<uint8_t>(S / 121);
                const int32_t g = static_cast<int32_t>(PlainGrey(a, x + y * width));
                // M - 2 is computed as int, so a mean below 2 gives a negative limit that no grey
                // passes. With a mean of 100, grey 97 turns black and 98 does not.
                if (g < M - 2) a.monoImage[x + y * width] = 0;
            }
        }
    }
    // Painting changes the frame that PlainGrey reads, so it waits until the thresholding is done.
    const bool black = a.options->showBlackPixels != 0, white = a.options->showWhitePixels != 0;
    if (black || white) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                if (a.monoImage[x + y * width] == 0) {
                    if (black) a.PutPixel(x, y, 0x000000);
                } else if (white) {
                    a.PutPixel(x, y, 0xFFFFFF);
                }
            }
    }
}
