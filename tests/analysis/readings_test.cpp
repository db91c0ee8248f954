// The arithmetic readings at values where another reading gives another
// integer, and edge cases of the strip choice and the grid overlay that the
// other tests do not reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "AnalyzerBench.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "HoughAccumulator.h"
#include "analysis/Trig.h"
#include "solver/SolutionHistory.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

using Bench = AnalyzerBench;

}  // namespace

// The row count is a double product of the integer sum and the float root of
// two. A float product gives one row more at both sums, the exact root at the
// first; at 8119 that moves rhoOffset too.
TEST(Readings, RowsAreADoubleProductWithTheFloatRoot) {
    struct Case {
        int width, height, rows, rhoOffset;
    };
    const Case cases[] = {
        {5741, 0, 8118, 4059},     // 8118.99992: float product 8119, exact root 8119.0
        {8000, 119, 11481, 5740},  // 11481.9997: float product 11482
    };
    DisplayOptions options;
    for (const Case& c : cases) {
        EXPECT_EQ(HoughRows(c.width, c.height), c.rows) << c.width << " x " << c.height;
        const HoughAccumulator window(c.width, c.height, 90, 90);
        EXPECT_EQ(window.rows, c.rows);
        EXPECT_EQ(window.rhoOffset, c.rhoOffset);
        const CFrameAnalyzer a(24, nullptr, c.width + c.height, 0, &options);  // no pixels, same sum
        EXPECT_EQ(a.rhoOffset, c.rhoOffset) << c.width << " x " << c.height;
    }
}

// cos 103 degrees is the double cosine of the float radian value, rounded to
// float; cosf gives the next float down on this platform. The difference
// moves truncated points at this angle.
TEST(Readings, CosineOf103DegreesIsTheRoundedDoubleCosine) {
    EXPECT_EQ(CosDeg(103), -0x1.ccb31cp-3f);
    EXPECT_EQ(SinDeg(103), 0x1.f2e0a2p-1f);

    // u = trunc((804 C + 1164) / S) is 1009.000004: 1008 with the cosf value.
    Bench b(1100, 900);
    ASSERT_EQ(b.a().rhoOffset, 1414);
    b.options.showLineSearch = 1;
    HoughLine line;
    ASSERT_TRUE(b.a().FindBandLine(1414 + 1164, 103, 1, 804, 805, 0, 1, line));
    EXPECT_EQ(b.PixelsOf(0xFF00C8), (Pixels{{1009, 804}}));

    // The outline's own form, C y / S + 1164 / S, lands on the same x.
    Bench o(1100, 900);
    const HoughLine left{1414 + 1164, 103};
    const HoughLine none{1414, 90};
    const FramePoint origin{0, 0};
    o.a().DrawRectangleOutline(left, none, none, none, FramePoint{0, 805}, origin, FramePoint{0, 804}, origin,
                               0xE600AA);
    EXPECT_EQ(o.PixelsOf(0xE600AA), (Pixels{{1009, 804}}));
}

// Both strip scans of a side start at the centre, the lower one at
// height / 2 + 1 (width / 2 + 1): a strip at exactly that index is the low
// (left) strip even though a farther strip has a run too. 322 x 238: the
// indices are 162 and 120.
TEST(Readings, LowAndLeftScansStartOneBeyondTheCentre) {
    Bench b(322, 238);
    std::memset(b.a().monoImage, 0, 322u * 238u);
    // At angle 90 strip k runs along row (column) k - 1; a white band k - 2 .. k keeps it white.
    for (int k : {60, 120, 210})
        for (int y = k - 2; y <= k; ++y)
            for (int x = 0; x < 322; ++x) b.Mono(x, y, 255);
    for (int k : {60, 162, 300})
        for (int x = k - 2; x <= k; ++x)
            for (int y = 0; y < 238; ++y) b.Mono(x, y, 255);
    // Dark samples shorten the runs: row strips 60 to 50 samples and 120 to
    // 70 (210 keeps 80); between the rows 119 and 209, column strips 60 to 12
    // and 162 to 20 samples (300 keeps 23).
    for (int x = 200; x <= 202; ++x) b.Mono(x, 59, 0);
    for (int x = 280; x <= 282; ++x) b.Mono(x, 119, 0);
    for (int y = 158; y <= 160; ++y) b.Mono(59, y, 0);
    for (int y = 198; y <= 200; ++y) b.Mono(161, y, 0);

    b.options.showRect = 1;
    CSolutionHistory& history = b.a().session.solutionHistory;
    history.Clear();
    history.slots[0].count = 8;
    // low 120, high 210, left 162, right 300: a 138 x 90 rectangle, rejected (48 > 46).
    EXPECT_FALSE(b.a().LocateGrid(90));
    EXPECT_EQ(history.slots[0].count, 2u);
    Pixels outline;
    for (int y = 119; y < 209; ++y) outline.insert({{161, y}, {299, y}});
    for (int x = 161; x < 299; ++x) outline.insert({{x, 119}, {x, 209}});
    EXPECT_EQ(b.PixelsOf(0xE600AA), outline);
}

// Grids whose searched lines run the other way round: vertical line 0 right
// of line 9, or horizontal line 0 above line 9. Their thirds fall (100 and 40
// give 100, 80, 60, 40), and a row whose end lies left of its start, or a
// column whose end lies below its start, is not drawn.
TEST(Readings, ReversedGridsFallInThirdsAndDrawOnlyForwardSegments) {
    struct Case {
        const char* what;
        int columns[4];  // drawn at these columns and rows, found one pixel before
        int rows[4];
        int left, right, low, high;  // strips, rho - rhoOffset
        int x[10];
        int y[10];
    };
    const Case cases[] = {
        {"right to left",
         {221, 161, 101, 41},
         {41, 71, 101, 131},
         232, 31, 33, 138,
         {220, 200, 180, 160, 140, 120, 100, 80, 60, 40},
         {40, 50, 60, 70, 80, 90, 100, 110, 120, 130}},
        {"top to bottom",
         {61, 91, 121, 151},
         {131, 101, 71, 41},
         51, 162, 138, 34,
         {60, 70, 80, 90, 100, 110, 120, 130, 140, 150},
         {130, 120, 110, 100, 90, 80, 70, 60, 50, 40}},
    };
    for (const Case& c : cases) {
        Bench b(400, 200);
        b.options.showGridLines = 1;
        const auto [xMin, xMax] = std::minmax({c.columns[0], c.columns[3]});
        const auto [yMin, yMax] = std::minmax({c.rows[0], c.rows[3]});
        for (int i = 0; i < 4; ++i) {
            for (int y = yMin; y <= yMax; ++y) b.Mono(c.columns[i], y, 0);
            for (int x = xMin; x <= xMax; ++x) b.Mono(x, c.rows[i], 0);
        }
        // The strips' lines as given; the corners in the usual order, so
        // every band is sampled along its whole stretch.
        const int o = b.a().rhoOffset;
        const int xLow = std::min(c.left, c.right) - 1, xHigh = std::max(c.left, c.right) - 1;
        const int yLow = std::min(c.low, c.high) - 1, yHigh = std::max(c.low, c.high) - 1;
        WhiteRectangle rect;
        rect.left = HoughLine{c.left + o, 90};
        rect.right = HoughLine{c.right + o, 90};
        rect.low = HoughLine{c.low + o, 90};
        rect.high = HoughLine{c.high + o, 90};
        rect.lowLeft = FramePoint{xLow, yLow};
        rect.lowRight = FramePoint{xHigh, yLow};
        rect.highLeft = FramePoint{xLow, yHigh};
        rect.highRight = FramePoint{xHigh, yHigh};
        EXPECT_TRUE(b.a().FitGrid(rect)) << c.what;
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10; ++col) {
                EXPECT_EQ(b.a().gridPoints.at(r, col).x, c.x[col]) << c.what << " P(" << r << ", " << col << ")";
                EXPECT_EQ(b.a().gridPoints.at(r, col).y, c.y[r]) << c.what << " P(" << r << ", " << col << ")";
            }
        Pixels drawn;
        for (int r = 0; r < 10; ++r)
            for (int x = c.x[0]; x < c.x[9]; ++x) drawn.insert({x, c.y[r]});
        for (int col = 0; col < 10; ++col)
            for (int y = c.y[0]; y < c.y[9]; ++y) drawn.insert({c.x[col], y});
        EXPECT_FALSE(drawn.empty()) << c.what;
        EXPECT_EQ(b.PixelsOf(0x00FFFF), drawn) << c.what;
    }
}
