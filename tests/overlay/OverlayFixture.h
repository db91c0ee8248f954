// Test analyzer over a small frame with hand-set grid points; the plain digit drawing as oracle.
#pragma once

#include <memory>

#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "overlay/DigitGlyphs.h"

struct Canvas {
    Frame frame;
    DisplayOptions options;
    std::unique_ptr<CFrameAnalyzer> analyzer;

    Canvas(int w, int h, int bits = 24, uint32_t fill = 0xFFFFFF) : frame(SolidFrame(w, h, bits, fill)) {
        options.showGridLines = 0;
        options.showFinalSolution = 0;
        analyzer = std::make_unique<CFrameAnalyzer>(bits, frame.pixels.data(), w, h, &options);
    }
    // A white 24-bit canvas whose analyzer keeps its history and solution in `session`.
    Canvas(int w, int h, ClassicSession& session) : frame(SolidFrame(w, h, 24)) {
        options.showGridLines = 0;
        options.showFinalSolution = 0;
        analyzer = std::make_unique<CFrameAnalyzer>(24, frame.pixels.data(), w, h, &options, session);
    }

    // Cell (r, c) with corners a, b, c, d as in GridPoints.
    void SetCell(int r, int c, FramePoint a, FramePoint b, FramePoint cc, FramePoint d) {
        GridPoints& g = analyzer->gridPoints;
        g.at(r, c) = a;
        g.at(r, c + 1) = b;
        g.at(r + 1, c) = cc;
        g.at(r + 1, c + 1) = d;
    }
    // An upright w x h cell with its low left corner at (x, y).
    void SetUpright(int r, int c, int x, int y, int w, int h) {
        SetCell(r, c, {x, y}, {x + w, y}, {x, y + h}, {x + w, y + h});
    }
    // A 9 x 9 grid of upright cells of the given size from (x, y).
    void SetGrid(int x, int y, int size) {
        for (int r = 0; r <= 9; ++r)
            for (int c = 0; c <= 9; ++c) analyzer->gridPoints.at(r, c) = {x + c * size, y + r * size};
    }
};

inline void ReferenceDrawDigit(Frame& frame, const GridPoints& grid, int row, int col, int colour, int digit,
                               bool smallFont, bool whiteBox) {
    if (digit == 0) return;
    FramePoint a = grid.at(row, col), b = grid.at(row, col + 1), c = grid.at(row + 1, col),
               d = grid.at(row + 1, col + 1);
    if (smallFont) {
        b.x = a.x + (b.x - a.x) / 2;
        d.x = c.x + (d.x - c.x) / 2;
        c.y = a.y + (c.y - a.y) / 2;
    }
    const int h = c.y - a.y, wt = b.x - a.x, wb = d.x - c.x;
    if (wb - 3 < 5 || h - 3 < 5) return;
    for (int y = a.y + 2; y < c.y - 1; ++y) {
        const int xLeft = a.x + ((y - a.y) * (c.x - a.x)) / h;
        const int gr = (19 * (y - a.y - 2)) / (h - 3);
        for (int x = xLeft + 2; x < xLeft + wt - 1; ++x) {
            const int target = y + ((x - xLeft) * (b.y - a.y)) / wt;
            if (target < 0 || target >= frame.height || x < 0 || x >= frame.width) continue;
            const int gc = (16 * (x - xLeft - 2)) / (wb - 3);
            if (gc < 16 && DigitGlyphs[(digit - 1) * 304 + gr * 16 + gc] == 0)
                SetPixel(frame, x, target, static_cast<uint32_t>(colour));
            else if (whiteBox)
                SetPixel(frame, x, target, 0xFFFFFF);
        }
    }
}
