// Cell extraction: size, ink, row bridging, column cuts, large cells, and the plain reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "ocr/CellExtraction.h"
#include "ocr/DigitClassifier.h"

namespace {

struct Mono {
    int width;
    int height;
    std::vector<uint8_t> pixels;

    Mono(int w, int h, uint8_t value = 255) : width(w), height(h), pixels(static_cast<size_t>(w) * h, value) {}
    MonoView View() const { return MonoView{pixels.data(), width, height}; }
    void Black(int x, int y) { pixels[x + y * width] = 0; }
    void BlackRect(int x0, int y0, int x1, int y1) {  // [x0, x1) x [y0, y1)
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Black(x, y);
    }
};

CellQuad Upright(int x, int y, int w, int h) {
    return CellQuad{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}};
}

// The cell read pixel by pixel as described, with a division per sample.
struct Reading {
    bool read = false;
    CellImage image;
    CellPoint low, high;
};

bool RefBlack(const Mono& mono, int x, int y) {
    return x >= 0 && y >= 0 && x < mono.width && y < mono.height && mono.pixels[x + y * mono.width] == 0;
}

Reading ReferenceRead(const Mono& mono, const CellQuad& q) {
    Reading r;
    r.image.Clear();
    const FramePoint a = q.a, b = q.b, c = q.c, d = q.d;
    const int h = c.y - a.y, w = d.x - c.x, wt = b.x - a.x;
    const int hm = h - 3, wm = w - 3;
    if (wm < 5 || hm < 9) return r;

    const int mx = wm / 3;
    int count = 0;
    for (int x = c.x + mx + 2; x < d.x - mx - 1; ++x) {
        const int yBase = a.y + ((x - c.x) * (d.y - c.y)) / w;
        for (int y = yBase + hm / 3 + 2; y < yBase + h - hm / 4 - 1; ++y)
            count += RefBlack(mono, x + (a.x - c.x) - ((y - yBase) * (a.x - c.x)) / h, y);
    }
    if (count < (hm * wm) / 31) return r;

    // Larger cells: the 100 x 100 square in the middle of the inside.
    const int rowSkip = std::max(hm - 100, 0) / 2, colSkip = std::max(wm - 100, 0) / 2;
    for (int y = a.y + 2 + rowSkip; y < c.y - 1 && y - a.y - 2 - rowSkip < 100; ++y) {
        const int xLeft = a.x + ((y - a.y) * (c.x - a.x)) / h;
        for (int x = xLeft + 2 + colSkip; x < xLeft + wt - 1 && x - xLeft - 2 - colSkip < 100; ++x)
            if (RefBlack(mono, x, y + ((x - xLeft) * (b.y - a.y)) / wt))
                r.image.pixels[y - a.y - 2 - rowSkip][x - xLeft - 2 - colSkip] = 0;
    }

    const int hc = std::min(hm, 100), wc = std::min(wm, 100), mc = wc / 3;
    auto rowInk = [&](int n) {
        for (int m = mc; m <= wc - mc - 1; ++m)
            if (r.image.pixels[n][m] == 0) return true;
        return false;
    };
    r.low.row = hc / 3;
    for (int n = hc / 3, empty = 0; n >= 0; --n) {
        if (rowInk(n)) r.low.row = n, empty = 0;
        else if (++empty == 2) break;
    }
    r.high.row = (2 * hc) / 3;
    for (int n = (2 * hc) / 3, empty = 0; n <= hc - 1; ++n) {
        if (rowInk(n)) r.high.row = n, empty = 0;
        else if (++empty == 2) break;
    }
    auto columnInk = [&](int m) {
        for (int n = r.low.row + 2; n <= r.high.row - 2; ++n)
            if (r.image.pixels[n][m] == 0) return true;
        return false;
    };
    r.high.column = wc / 2 + 1;
    for (int m = wc / 2 + 1; m <= wc - 1 && columnInk(m); ++m) r.high.column = m;
    r.low.column = wc / 2;
    for (int m = wc / 2; m >= 0 && columnInk(m); --m) r.low.column = m;
    r.read = true;
    return r;
}

Reading Extract(const Mono& mono, const CellQuad& q) {
    Reading r;
    r.read = ExtractCellDigit(mono.View(), q, r.image, r.low, r.high);
    return r;
}

TEST(CellExtraction, CellsUnder8WideOr12HighStayEmpty) {
    const Mono black(60, 60, 0);
    struct Case {
        int w, h;
        bool read;
    } cases[] = {
        {7, 12, false},  // W - 3 = 4
        {8, 11, false},  // H - 3 = 8
        {8, 12, true},   // 5 and 9
        {7, 11, false},
        {40, 11, false},
        {7, 40, false},
        {0, 0, false},
        {-20, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        const Reading r = Extract(black, Upright(5, 5, c.w, c.h));
        EXPECT_EQ(c.read, r.read);
        if (!r.read) continue;
        SolverCell cell{};
        DigitClassifier::Classify(r.image, r.low, r.high, cell);
        EXPECT_NE(0, cell.value);
    }
}

TEST(CellExtraction, InkCountMustReachAThirtyFirstOfTheWorkingArea) {
    // 40 x 40: Hm = Wm = 37, so 1369 / 31 = 44 black pixels are needed.
    // The window is columns C.x + 14 .. C.x + 26 and rows A.y + 14 .. A.y + 29.
    const CellQuad cell = Upright(5, 5, 40, 40);
    for (int ink : {44, 43}) {
        Mono mono(60, 60);
        mono.BlackRect(0, 0, 60, 60);
        mono.BlackRect(5 + 14, 5 + 14, 5 + 27, 5 + 30);  // the window...
        for (int y = 5 + 14; y < 5 + 30; ++y)              // ...made white again
            for (int x = 5 + 14; x < 5 + 27; ++x) mono.pixels[x + y * 60] = 255;
        for (int i = 0; i < ink; ++i) mono.Black(5 + 14 + i % 13, 5 + 14 + i / 13);
        EXPECT_EQ(ink, CountCellInk(mono.View(), cell, 1 << 30));
        EXPECT_EQ(ink == 44, Extract(mono, cell).read) << ink;
    }
}

// A 43 x 43 cell at (5, 5): image pixel (m, n) is frame pixel (7 + m, 7 + n);
// Wm = Hm = 40, the middle third is columns 13 .. 26, the rows start at 13
// and 26, the columns at 20 and 21.
struct DigitCell {
    Mono mono{60, 60};
    const CellQuad quad = Upright(5, 5, 43, 43);
    void Ink(int m0, int n0, int m1, int n1) { mono.BlackRect(7 + m0, 7 + n0, 7 + m1, 7 + n1); }  // [m0, m1) x [n0, n1)
    DigitCell() { Ink(18, 8, 23, 33); }  // a bar: columns 18..22, rows 8..32
};

TEST(CellExtraction, ASingleEmptyRowIsBridgedTwoEndTheDigit) {
    struct Case {
        int strokeFrom, strokeTo;  // extra stroke rows [from, to), in the middle third
        int rowLow;
    } low[] = {
        {0, 0, 8},   // the bar alone
        {3, 8, 3},   // touching
        {3, 7, 3},   // row 7 empty: bridged
        {3, 6, 8},   // rows 6 and 7 empty: the digit ends at 8
    };
    for (const Case& c : low) {
        DigitCell cell;
        cell.Ink(14, c.strokeFrom, 26, c.strokeTo);
        const Reading r = Extract(cell.mono, cell.quad);
        ASSERT_TRUE(r.read);
        EXPECT_EQ(c.rowLow, r.low.row) << c.strokeFrom << ".." << c.strokeTo;
        EXPECT_EQ(32, r.high.row);
    }
    Case high[] = {{33, 38, 37}, {34, 38, 37}, {35, 38, 32}};  // the bar ends at 32
    for (const Case& c : high) {
        DigitCell cell;
        cell.Ink(14, c.strokeFrom, 26, c.strokeTo);
        const Reading r = Extract(cell.mono, cell.quad);
        EXPECT_EQ(c.rowLow, r.high.row) << c.strokeFrom << ".." << c.strokeTo;
    }
}

TEST(CellExtraction, RowsCountOnlyInkInTheMiddleThird) {
    DigitCell cell;
    cell.Ink(0, 3, 13, 8);   // left of the middle third
    cell.Ink(27, 3, 40, 8);  // right of it
    EXPECT_EQ(8, Extract(cell.mono, cell.quad).low.row);
}

TEST(CellExtraction, AColumnWithoutInkCutsTheBox) {
    struct Case {
        int strokeFrom, strokeTo;  // extra stroke columns [from, to), rows 12..28
        int colHigh;
    } cases[] = {
        {0, 0, 22},    // the bar alone
        {23, 30, 29},  // joined
        {24, 30, 22},  // one empty column: not bridged
        {35, 40, 22},
    };
    for (const Case& c : cases) {
        DigitCell cell;
        cell.Ink(c.strokeFrom, 12, c.strokeTo, 29);
        const Reading r = Extract(cell.mono, cell.quad);
        EXPECT_EQ(c.colHigh, r.high.column) << c.strokeFrom;
        EXPECT_EQ(18, r.low.column);
    }
    // Ink next to the bar but only in the digit's outer rows (rowLow + 1) is
    // not looked at.
    DigitCell cell;
    cell.Ink(23, 9, 30, 10);
    EXPECT_EQ(22, Extract(cell.mono, cell.quad).high.column);
    // A bar that misses the middle columns gives a box of one column.
    DigitCell off;
    off.mono = Mono(60, 60);
    off.Ink(14, 8, 19, 33);
    const Reading r = Extract(off.mono, off.quad);
    ASSERT_TRUE(r.read);
    EXPECT_EQ(21, r.high.column);
    EXPECT_EQ(20, r.low.column);
}

TEST(CellExtraction, CellsLargerThanTheImageAreCutToTheirMiddle) {
    // 150 x 140: the inside is 147 x 137, cut to columns 23..122 and rows 18..117.
    Mono mono(200, 200);
    const int x0 = 10 + 2 + 23, y0 = 10 + 2 + 18;
    mono.BlackRect(x0, y0, x0 + 100, y0 + 100);
    mono.BlackRect(x0 - 10, y0 - 10, x0 - 1, y0 - 1);  // outside the square
    const Reading r = Extract(mono, Upright(10, 10, 150, 140));
    ASSERT_TRUE(r.read);
    EXPECT_EQ(0, r.low.row);
    EXPECT_EQ(99, r.high.row);
    EXPECT_EQ(0, r.low.column);
    EXPECT_EQ(99, r.high.column);
    for (int n = 0; n < 100; ++n)
        for (int m = 0; m < 100; ++m) ASSERT_EQ(0, r.image.pixels[n][m]) << m << ", " << n;
}

TEST(CellExtraction, PositionsOutsideTheImageReadAsWhite) {
    // The cell hangs over the image's left and bottom edges; only the inside is ink.
    const Mono black(40, 40, 0);
    const Reading r = Extract(black, Upright(-20, -20, 44, 44));
    ASSERT_TRUE(r.read);
    EXPECT_EQ(255, r.image.pixels[0][0]);     // frame (-18, -18)
    EXPECT_EQ(0, r.image.pixels[20][20]);     // frame (2, 2)
    EXPECT_EQ(255, r.image.pixels[17][30]);   // frame (12, -1)
    EXPECT_EQ(0, r.image.pixels[18][30]);     // frame (12, 0)
    // Entirely outside: no ink, nothing read.
    EXPECT_FALSE(Extract(black, Upright(100, 100, 40, 40)).read);
    EXPECT_FALSE(Extract(black, Upright(-200, 10, 40, 40)).read);
}

TEST(CellExtraction, MatchesThePlainReadingOnVariedCells) {
    std::mt19937 rng(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Mono mono(160, 140);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        if (round % 50 == 0) {
            // Fresh image: noise plus strokes, densities varying by round.
            const int density = uniform(10, 70);
            for (auto& p : mono.pixels) p = uniform(0, 99) < density ? 0 : 255;
            for (int s = 0; s < 30; ++s) {
                const int x = uniform(0, 150), y = uniform(0, 130);
                mono.BlackRect(x, y, std::min(160, x + uniform(1, 12)), std::min(140, y + uniform(1, 12)));
            }
        }
        const int ax = uniform(-40, 170), ay = uniform(-40, 150);
        const int h = uniform(-5, 125), wb = uniform(-5, 125);
        const int cx = ax + uniform(-16, 16), by = ay + uniform(-16, 16);
        const int bx = ax + wb + uniform(-12, 12), dy = ay + h + uniform(-16, 16);
        const CellQuad q{{ax, ay}, {bx, by}, {cx, ay + h}, {cx + wb, dy}};
        const Reading expected = ReferenceRead(mono, q);
        const Reading got = Extract(mono, q);
        ASSERT_EQ(expected.read, got.read) << round;
        if (!expected.read) continue;
        ++read;
        ASSERT_EQ(0, std::memcmp(expected.image.pixels, got.image.pixels, sizeof got.image.pixels)) << round;
        ASSERT_EQ(expected.low.column, got.low.column) << round;
        ASSERT_EQ(expected.low.row, got.low.row) << round;
        ASSERT_EQ(expected.high.column, got.high.column) << round;
        ASSERT_EQ(expected.high.row, got.high.row) << round;
    }
    EXPECT_GT(read, 500);
}

}  // namespace
