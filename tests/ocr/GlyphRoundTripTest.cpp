// The overlay's glyphs read back by the cell reader, which runs the same mapping backwards.
#include <gtest/gtest.h>

#include "BoardFixture.h"

namespace {

// Digit read from a single cell with the given corners after painting it.
int RoundTrip(int digit, FramePoint a, FramePoint b, FramePoint c, FramePoint d) {
    Canvas canvas(200, 200);
    canvas.SetCell(0, 0, a, b, c, d);
    int digits[81] = {};
    digits[0] = digit;
    PaintMono(canvas, digits);
    canvas.analyzer->ReadCell(0, 0);
    return canvas.analyzer->solver.cells[0].value;
}

FramePoint At(int x, int y) { return FramePoint{x, y}; }

TEST(GlyphRoundTrip, DigitsTwoToNineReadBackAtUsualCellSizes) {
    for (int size : {30, 40, 60, 100, 120}) {
        for (int digit = 2; digit <= 9; ++digit) {
            EXPECT_EQ(digit, RoundTrip(digit, {10, 10}, {10 + size, 10}, {10, 10 + size}, {10 + size, 10 + size}))
                << "digit " << digit << " in a " << size << " pixel cell";
        }
    }
}

TEST(GlyphRoundTrip, SlantedCellsReadBackToo) {
    for (int digit = 2; digit <= 9; ++digit)
        EXPECT_EQ(digit, RoundTrip(digit, {10, 10}, {52, 14}, {14, 52}, {56, 55})) << digit;
}

TEST(GlyphRoundTrip, ADigitInTheMiddleOfACellOver100PixelsReadsBack) {
    // Painted 90 pixels high in the middle of a 160 pixel cell, read with the
    // whole cell: the middle 100 x 100 of its inside holds the digit.
    for (int digit = 2; digit <= 9; ++digit) {
        Canvas canvas(200, 200);
        canvas.SetCell(0, 0, At(45, 45), At(135, 45), At(45, 135), At(135, 135));
        int digits[81] = {};
        digits[0] = digit;
        PaintMono(canvas, digits);
        canvas.SetCell(0, 0, At(10, 10), At(170, 10), At(10, 170), At(170, 170));
        canvas.analyzer->ReadCell(0, 0);
        EXPECT_EQ(digit, canvas.analyzer->solver.cells[0].value) << digit;
    }
}

TEST(GlyphRoundTrip, TheGlyphOfOneIsTooWideToReadAsOne) {
    // Its foot spans 9 of the glyph's 15 ink rows' width: aspect about 60,
    // above the widest a 1 may be.
    const int read = RoundTrip(1, {10, 10}, {50, 10}, {10, 50}, {50, 50});
    EXPECT_NE(0, read);
    EXPECT_NE(1, read);
}

}  // namespace
