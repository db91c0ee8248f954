// Monochrome images of digits painted with the overlay's own glyphs, for reading them back.
#pragma once

#include "../overlay/OverlayFixture.h"

inline constexpr uint32_t kInk = 0x070746;

// Paints each non-zero digit into its cell of the canvas's grid on a white
// frame and makes that paint the ink of the canvas's monochrome image.
inline void PaintMono(Canvas& canvas, const int digits[81]) {
    Canvas paper(canvas.frame.width, canvas.frame.height);
    paper.analyzer->gridPoints = canvas.analyzer->gridPoints;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) paper.analyzer->DrawDigit(r, c, static_cast<int>(kInk), digits[9 * r + c]);
    for (int y = 0; y < paper.frame.height; ++y)
        for (int x = 0; x < paper.frame.width; ++x)
            canvas.analyzer->monoImage[x + y * paper.frame.width] = PixelAt(paper.frame, x, y) == kInk ? 0 : 255;
}
