// Digit drawing: exact placement, size limits, small font, clipping, white box, plain oracle.
#include <gtest/gtest.h>

#include <random>

#include "OverlayFixture.h"

namespace {

// Checks digit painting on small canvases whose cell corners are set by hand. The first tests work
// out from the glyph table which pixels must change; others cover the size limits, the halved
// small font, the white box and the frame edges. Clipping is judged against the same cell drawn in
// a larger frame, and the seeded random tests compare whole frames with ReferenceDrawDigit. Each
// test builds its own canvases, and corners and options must be in place before the drawing call.
constexpr uint32_t kBlue = 0x070746;

// A zero byte is ink. Digit 1 sits at the start of the table, so 0 must not be passed: it would
// index before it.
bool GlyphInk(int digit, int r, int c) { return DigitGlyphs[(digit - 1) * kGlyphBytes + r * kGlyphColumns + c] == 0; }

TEST(DrawDigit, A19By22CellShowsTheGlyphPixelForPixel) {
    // Wb - 3 = 16 and H - 3 = 19: one frame pixel per glyph byte.
    for (int digit = 1; digit <= 9; ++digit) {
        Canvas canvas(30, 30);
        canvas.SetUpright(0, 0, 3, 4, 19, 22);
        canvas.analyzer->DrawDigit(0, 0, kBlue, digit);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Painting starts two pixels in from the corner, so (3, 4) puts glyph row 0 at y =
                // 6 and column 0 at x = 5. The loops scan the whole canvas, so a stray pixel
                // outside the glyph fails too.
                const int r = y - 6, c = x - 5;
                const bool ink = r >= 0 && r < kGlyphRows && c >= 0 && c < kGlyphColumns && GlyphInk(digit, r, c);
                ASSERT_EQ(ink ? kBlue : 0xFFFFFF, PixelAt(canvas.frame, x, y)) << digit << " at " << x << ", " << y;
            }
        }
    }
}

TEST(DrawDigit, ZeroAndNonDigitsPaintNothing) {
    for (int digit : {0, 10, -1}) {
        Canvas canvas(30, 30);
        canvas.options.showWhitePixels = 1;
        canvas.SetUpright(0, 0, 3, 4, 19, 22);
        const auto before = canvas.frame.pixels;
        canvas.analyzer->DrawDigit(0, 0, kBlue, digit);
        EXPECT_EQ(before, canvas.frame.pixels) << digit;
    }
}

TEST(DrawDigit, CellsOf7PixelsOrLessPaintNothing) {
    // A side needs at least 8 pixels: 3 are taken off and 5 must remain. The small font halves the
    // side first and drops the fraction, so 15 gives 7 and is refused, while 16 gives 8 and is
    // painted.
    struct Case {
        int wb, h;
        bool small;
        bool paints;
    } cases[] = {
        {7, 30, false, false}, {8, 30, false, true}, {30, 7, false, false}, {30, 8, false, true},
        {15, 30, true, false}, {16, 30, true, true}, {30, 15, true, false}, {30, 16, true, true},
        {0, 0, false, false},  {-12, 30, false, false},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        canvas.options.smallFont = c.small;
        canvas.SetUpright(0, 0, 2, 2, c.wb, c.h);
        const auto before = canvas.frame.pixels;
        canvas.analyzer->DrawDigit(0, 0, kBlue, 8);
        EXPECT_EQ(c.paints, before != canvas.frame.pixels) << c.wb << " x " << c.h << (c.small ? " small" : "");
    }
}

TEST(DrawDigit, SmallFontFillsTheQuarterAtA) {
    Canvas small(60, 60), plain(60, 60);
    small.options.smallFont = 1;
    // Half of 38 x 44 is 19 x 22, so both canvases must end up identical.
    small.SetUpright(0, 0, 5, 7, 38, 44);
    plain.SetUpright(0, 0, 5, 7, 19, 22);
    small.analyzer->DrawDigit(0, 0, kBlue, 4);
    plain.analyzer->DrawDigit(0, 0, kBlue, 4);
    EXPECT_EQ(plain.frame.pixels, small.frame.pixels);
}

TEST(DrawDigit, SmallFontLeansTwiceAsSteeply) {
    // C.x is 6 right of A.x over 44 rows; halved to 22 rows the left edge
    // moves 6 columns over 22.
    Canvas canvas(60, 60);
    canvas.options.smallFont = 1;
    canvas.SetCell(0, 0, {10, 4}, {48, 4}, {16, 48}, {54, 48});
    canvas.analyzer->DrawDigit(0, 0, kBlue, 1);
    // Glyph row 2 (frame row 8): xLeft = 10 + 24 / 22 = 11; ink in glyph columns 3..11.
    EXPECT_NE(kBlue, PixelAt(canvas.frame, 15, 8));
    // Column 3 lands at 11 + 2 + 3 = 16 and column 11 at 11 + 2 + 11 = 24. The checks at 15 and 25
    // pin both ends of the stroke.
    EXPECT_EQ(kBlue, PixelAt(canvas.frame, 16, 8));
    EXPECT_EQ(kBlue, PixelAt(canvas.frame, 24, 8));
    EXPECT_NE(kBlue, PixelAt(canvas.frame, 25, 8));
    // Glyph row 16 (frame row 22): xLeft = 10 + 108 / 22 = 14; ink in columns 6..8.
    EXPECT_NE(kBlue, PixelAt(canvas.frame, 21, 22));
    // With the lean still spread over 44 rows, xLeft would be 10 + 108 / 44 = 12 and the ink would
    // lie at 20 to 22, so these checks tell the two slopes apart.
    EXPECT_EQ(kBlue, PixelAt(canvas.frame, 22, 22));
    EXPECT_EQ(kBlue, PixelAt(canvas.frame, 24, 22));
    EXPECT_NE(kBlue, PixelAt(canvas.frame, 25, 22));
}

TEST(DrawDigit, WhiteBoxSurroundsTheInkOnlyWhenSwitchedOn) {
    for (int white : {0, 1}) {
        // The fill is black because a white box would not show on the default white canvas.
        Canvas canvas(30, 30, 24, 0x000000);
        canvas.options.showWhitePixels = white;
        canvas.SetUpright(0, 0, 3, 4, 19, 22);
        canvas.analyzer->DrawDigit(0, 0, kBlue, 6);
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                const int r = y - 6, c = x - 5;
                const bool inBox = r >= 0 && r < kGlyphRows && c >= 0 && c < kGlyphColumns;
                const uint32_t expected = inBox && GlyphInk(6, r, c) ? kBlue : inBox && white ? 0xFFFFFF : 0;
                ASSERT_EQ(expected, PixelAt(canvas.frame, x, y)) << white << " at " << x << ", " << y;
            }
        }
    }
}

TEST(DrawDigit, ColumnsPastTheGlyphCountAsBackground) {
    // The a-b edge is 11 wider than the c-d edge: glyph columns 16 to 26.
    Canvas canvas(40, 30, 24, 0x000000);
    canvas.options.showWhitePixels = 1;
    // The glyph is scaled by the c-d edge, 19 wide, which gives one pixel per column, but painting
    // runs along the a-b edge, 30 wide. So x goes from 5 to 31 and the column from 0 to 26, and x
    // = 32 stays untouched.
    canvas.SetCell(0, 0, {3, 4}, {33, 4}, {3, 26}, {22, 26});
    canvas.analyzer->DrawDigit(0, 0, kBlue, 2);
    for (int y = 6; y <= 24; ++y) {
        for (int x = 5 + 16; x <= 5 + 26; ++x) EXPECT_EQ(0xFFFFFFu, PixelAt(canvas.frame, x, y)) << x << ", " << y;
        EXPECT_EQ(0u, PixelAt(canvas.frame, 5 + 27, y));
    }
}

TEST(DrawDigit, CellsOverTheFrameEdgeArePaintedOnlyInside) {
    // Drawing into a 40 x 36 frame must give exactly the window of the same
    // drawing in a larger frame, for cells over every edge and corner.
    struct Case {
        // The slope is added to y at the right-hand corners, the lean to x at the C and D corners.
        // The last case starts at y = 60, past the frame's 36 rows, yet its slope of -30 brings
        // the far end of its first painted row to 62 - 28 = 34, inside the frame.
        int x, y, w, h, slope, lean;
    } cases[] = {
        {-12, 8, 30, 26, 0, 0}, {22, 5, 30, 26, 0, 0},   {6, -15, 28, 30, 0, 0}, {6, 20, 28, 30, 0, 0},
        {-10, -10, 30, 30, 5, -4}, {25, 22, 30, 30, -6, 5}, {5, 30, 30, 30, -12, 3}, {2, -28, 32, 30, 9, 0},
        {-60, 5, 30, 30, 0, 0}, {5, 60, 30, 30, -30, 0},
    };
    const int ox = 30, oy = 30;
    for (int bits : {24, 32}) {
        for (const Case& c : cases) {
            Canvas small(40, 36, bits), large(100, 100, bits);
            small.options.showWhitePixels = large.options.showWhitePixels = 1;
            small.SetCell(0, 0, {c.x, c.y}, {c.x + c.w, c.y + c.slope}, {c.x + c.lean, c.y + c.h},
                          {c.x + c.lean + c.w, c.y + c.h + c.slope});
            large.SetCell(0, 0, {ox + c.x, oy + c.y}, {ox + c.x + c.w, oy + c.y + c.slope},
                          {ox + c.x + c.lean, oy + c.y + c.h}, {ox + c.x + c.lean + c.w, oy + c.y + c.h + c.slope});
            small.analyzer->DrawDigit(0, 0, kBlue, 8);
            large.analyzer->DrawDigit(0, 0, kBlue, 8);
            for (int y = 0; y < 36; ++y)
                for (int x = 0; x < 40; ++x)
                    ASSERT_EQ(PixelAt(large.frame, ox + x, oy + y), PixelAt(small.frame, x, y))
                        << bits << " bits, cell at " << c.x << ", " << c.y << ": pixel " << x << ", " << y;
        }
    }
}

TEST(DrawDigit, AllZeroGridPointsPaintNothing) {
    Canvas canvas(50, 50);
    canvas.options.showFinalSolution = 1;
    canvas.options.showWhitePixels = 1;
    // Every cell gets a digit from 1 to 9, so an unchanged frame is due to the corners, which all
    // coincide and leave each cell without width or height.
    for (int i = 0; i < 81; ++i) canvas.analyzer->session.FinalSolution[i] = 1 + i % 9;
    const auto before = canvas.frame.pixels;
    canvas.analyzer->DrawFinalSolution();
    EXPECT_EQ(before, canvas.frame.pixels);
}

TEST(DrawDigit, MatchesThePlainDrawingOnVariedCells) {
    // The fixed seed repeats the same cells on each run, so a failing round can be reproduced.
    std::mt19937 rng(11);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 1500; ++round) {
        const int bits = round % 2 ? 32 : 24;
        const int w = uniform(20, 90), h = uniform(20, 90);
        Canvas canvas(w, h, bits, 0x808080);
        Frame expected = SolidFrame(w, h, bits, 0x808080);
        canvas.options.smallFont = uniform(0, 3) == 0;
        canvas.options.showWhitePixels = uniform(0, 1);
        const int ax = uniform(-30, w + 5), ay = uniform(-30, h + 5);
        // Starting at -4 brings in cells that are too small or turned inside out, where nothing
        // may be painted.
        const int ch = uniform(-4, 70), wb = uniform(-4, 70);
        const int cx = ax + uniform(-15, 15), by = ay + uniform(-20, 20);
        // The a-b edge differs from wb by up to 15 either way. D's y varies too, although
        // ReferenceDrawDigit does not read it, so a drawing that depended on it would differ.
        const int bx = ax + wb + uniform(-15, 15), dy = ay + ch + uniform(-20, 20);
        canvas.SetCell(0, 0, {ax, ay}, {bx, by}, {cx, ay + ch}, {cx + wb, dy});
        const int digit = uniform(0, 9);
        const int colour = uniform(0, 0xFFFFFF);
        canvas.analyzer->DrawDigit(0, 0, colour, digit);
        ReferenceDrawDigit(expected, canvas.analyzer->gridPoints, 0, 0, colour, digit, canvas.options.smallFont,
                           canvas.options.showWhitePixels);
        ASSERT_EQ(expected.pixels, canvas.frame.pixels) << "round " << round;
    }
}

TEST(DrawDigit, CellsWiderThanTheSlopeTableMatchThePlainDrawing) {
    std::mt19937 rng(5);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 20; ++round) {
        Canvas canvas(220, 80, 24, 0x808080);
        Frame expected = SolidFrame(220, 80, 24, 0x808080);
        canvas.options.showWhitePixels = round % 2;
        // The a-b edge is at least 1020 wide and the frame only 220, so most columns are clipped,
        // often on the left before the first visible one.
        const int ax = uniform(-1000, 100), ay = uniform(-20, 20), wt = uniform(1020, 1300);
        canvas.SetCell(0, 0, {ax, ay}, {ax + wt, ay + uniform(-40, 40)}, {ax + uniform(-10, 10), ay + 60},
                       {ax + uniform(8, 1300), ay + 60});
        canvas.analyzer->DrawDigit(0, 0, kBlue, 1 + round % 9);
        ReferenceDrawDigit(expected, canvas.analyzer->gridPoints, 0, 0, kBlue, 1 + round % 9, false,
                           canvas.options.showWhitePixels);
        ASSERT_EQ(expected.pixels, canvas.frame.pixels) << "round " << round;
    }
}

}  // namespace
