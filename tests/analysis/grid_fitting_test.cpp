// Grid fitting: the thick lines found in their bands, the crossings, the
// points by thirds, the grid overlay, the corner test, and the whole grid
// stage on drawn grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <set>
#include <utility>
#include <vector>

#include "PlainWhiteRectangle.h"
#include "AnalyzerBench.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "solver/SolutionHistory.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrid = 0x00FFFF;

using Bench = AnalyzerBench;

// An unrotated grid of one-pixel lines in the monochrome image: only the
// four thick lines of each direction are drawn, at the given columns and
// rows, each spanning the others. A line at angle 90 found at column c
// crosses at x = c - 1 (cos 90 degrees is slightly negative), so the
// crossings lie one pixel left of and below the drawn lines. The frame is
// wide enough for every line to lie within the searched rows of the table
// (the outer seventh of the rows at each end is never searched).
struct LineGrid {
    int columns[4];
    int rows[4];
    int expectedX[10];
    int expectedY[10];
};

void DrawLines(Bench& b, const LineGrid& g) {
    for (int i = 0; i < 4; ++i) {
        for (int y = g.rows[0]; y <= g.rows[3]; ++y) b.Black(g.columns[i], y);
        for (int x = g.columns[0]; x <= g.columns[3]; ++x) b.Black(x, g.rows[i]);
    }
}

// White strips just outside the drawn lines, as the rectangle stage would
// report them at angle 90: a strip with rho - rhoOffset = d runs at d - 1,
// and its corners are (left - 1, low - 1) and so on.
WhiteRectangle StripsAround(const CFrameAnalyzer& a, int left, int right, int low, int high) {
    const int o = a.rhoOffset;
    WhiteRectangle r;
    r.left = HoughLine{left + o, 90};
    r.right = HoughLine{right + o, 90};
    r.low = HoughLine{low + o, 90};
    r.high = HoughLine{high + o, 90};
    r.lowLeft = FramePoint{left - 1, low - 1};
    r.lowRight = FramePoint{right - 1, low - 1};
    r.highLeft = FramePoint{left - 1, high - 1};
    r.highRight = FramePoint{right - 1, high - 1};
    return r;
}

const LineGrid kGrids[] = {
    // Crossings at x = 60, 90, 120, 150 and y = 40, 70, 100, 130.
    {{61, 91, 121, 151},
     {41, 71, 101, 131},
     {60, 70, 80, 90, 100, 110, 120, 130, 140, 150},
     {40, 50, 60, 70, 80, 90, 100, 110, 120, 130}},
    // 100 and 161 split into 100, 120, 141, 161: the second point is taken
    // back from the far end.
    {{101, 162, 223, 284},
     {41, 71, 101, 131},
     {100, 120, 141, 161, 181, 202, 222, 242, 263, 283},
     {40, 50, 60, 70, 80, 90, 100, 110, 120, 130}},
};

TEST(FitGrid, FindsTheThickLinesAndSplitsTheirDistancesInThirds) {
    for (const LineGrid& g : kGrids) {
        Bench b(400, 200);
        DrawLines(b, g);
        const WhiteRectangle rect = StripsAround(b.a(), g.columns[0] - 10, g.columns[3] + 11, 33, g.rows[3] + 7);
        EXPECT_TRUE(b.a().FitGrid(rect));
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 10; ++c) {
                EXPECT_EQ(b.a().gridPoints.at(r, c).x, g.expectedX[c]) << "P(" << r << ", " << c << ")";
                EXPECT_EQ(b.a().gridPoints.at(r, c).y, g.expectedY[r]) << "P(" << r << ", " << c << ")";
            }
        }
    }
    Bench b(400, 200);
    DrawLines(b, kGrids[0]);
    b.a().FitGrid(StripsAround(b.a(), 51, 162, 33, 138));
    EXPECT_EQ(b.a().gridPoints.at(1, 1).x, 70);
    EXPECT_EQ(b.a().gridPoints.at(1, 1).y, 50);
    EXPECT_EQ(b.a().gridPoints.at(4, 5).x, 110);
    EXPECT_EQ(b.a().gridPoints.at(4, 5).y, 80);
}

TEST(FitGrid, ThirdsOfFallingRowsTruncateTowardZero) {
    // Rows falling to the right by 4 degrees over straight columns: along a
    // major row y drops by 2 or 3 between major points, and d = -2 / 3 is 0,
    // not -1 (the row keeps 46, 46, 44, 44, not 46, 45, 45, 44).
    Bench b(400, 200);
    const double slope = std::tan(4 * 3.14159265358979323846 / 180.0);
    for (int c : {61, 91, 121, 151})
        for (int y = 30; y <= 145; ++y) b.Black(c, y);
    for (int r : {48, 78, 108, 138})
        for (int x = 55; x <= 158; ++x) b.Black(x, r - static_cast<int>(std::lround(slope * (x - 61))));
    ASSERT_TRUE(b.a().FitGrid(StripsAround(b.a(), 51, 162, 36, 143)));
    const int row0[10] = {46, 46, 44, 44, 44, 42, 42, 42, 40, 40};
    const int row9[10] = {137, 137, 135, 135, 134, 133, 132, 132, 130, 130};
    for (int c = 0; c < 10; ++c) {
        EXPECT_EQ(b.a().gridPoints.at(0, c).y, row0[c]) << c;
        EXPECT_EQ(b.a().gridPoints.at(9, c).y, row9[c]) << c;
        EXPECT_EQ(b.a().gridPoints.at(0, c).x, 60 + 10 * c) << c;
    }
}

TEST(FitGrid, GridOverlayIsTwentyStraightSegments) {
    Bench b(400, 200);
    b.options.showGridLines = 1;
    DrawLines(b, kGrids[1]);
    ASSERT_TRUE(b.a().FitGrid(StripsAround(b.a(), 91, 295, 33, 138)));
    // Rows from P(r, 0).x while x < P(r, 9).x, columns from P(0, c).y while
    // y < P(9, c).y: the far end is not drawn.
    std::set<std::pair<int, int>> expected;
    for (int r = 0; r < 10; ++r)
        for (int x = 100; x < 283; ++x) expected.insert({x, kGrids[1].expectedY[r]});
    for (int c = 0; c < 10; ++c)
        for (int y = 40; y < 130; ++y) expected.insert({kGrids[1].expectedX[c], y});
    EXPECT_EQ(b.PixelsOf(kGrid), expected);
    EXPECT_EQ(b.PixelsOf(kGrid).size() + b.PixelsOf(kWhite).size(), 400u * 200u);
}

TEST(FitGrid, GridOffTheTopOfTheFrameIsRejectedButStillWritten) {
    // The top line is missing: its band holds no black pixel, so search 5
    // gives its first cell, a line far below, and the rows above are placed
    // beneath the frame.
    Bench b(400, 200);
    LineGrid g = kGrids[0];
    for (int i = 0; i < 4; ++i) {
        for (int y = g.rows[0]; y <= g.rows[2]; ++y) b.Black(g.columns[i], y);
        for (int x = g.columns[0]; x <= g.columns[3]; ++x)
            if (i < 3) b.Black(x, g.rows[i]);
    }
    EXPECT_FALSE(b.a().FitGrid(StripsAround(b.a(), 51, 162, 33, 138)));
    EXPECT_EQ(b.a().gridPoints.at(0, 0).x, 60);
    EXPECT_EQ(b.a().gridPoints.at(0, 0).y, 40);
    EXPECT_LT(b.a().gridPoints.at(9, 9).y, 0);
}

// The corner test on grids with a border tilted by 4 degrees (x growing with
// y), so that its crossings lie where no pixel of it can be: beyond the
// frame. Tall frames keep every line within the searched rows.
void TiltedBorder(Bench& b, int x0, int fromY) {
    const double slope = std::tan(4 * 3.14159265358979323846 / 180.0);
    for (int y = fromY; y < b.frame.height; ++y) {
        const int x = static_cast<int>(std::lround(x0 + slope * (y - fromY)));
        if (x >= 0 && x < 200) b.Black(x, y);  // the same drawing in every frame width
    }
}

TEST(FitGrid, TopRightCornerAtTheFrameWidthIsRejected) {
    // Columns 61, 101, 141 and a right border leaving the frame near the top;
    // rows 41, 81, 121, 161. P(9, 9) lands on x = 200 in frames 200 and 201 wide.
    for (int width : {200, 201}) {
        Bench b(width, 300);
        for (int c : {61, 101, 141})
            for (int y = 41; y <= 161; ++y) b.Black(c, y);
        for (int r : {41, 81, 121, 161})
            for (int x = 61; x < 200; ++x) b.Black(x, r);
        TiltedBorder(b, 194, 41);
        WhiteRectangle rect = StripsAround(b.a(), 51, 199, 33, 168);
        const bool accepted = b.a().FitGrid(rect);
        EXPECT_EQ(b.a().gridPoints.at(9, 9).x, 200);
        EXPECT_EQ(b.a().gridPoints.at(9, 9).y, 160);
        EXPECT_EQ(accepted, width == 201) << width;
    }
}

TEST(FitGrid, BottomRightCornerLeftOfTheFrameIsNotTested) {
    // The right strip's band lies at the left edge, where a tilted border
    // enters the frame; its crossing with the lowest row is at x = -3. Only
    // the y and the upper bound of the x of P(0, 9) are tested.
    Bench b(200, 300);
    for (int y = 41; y <= 161; ++y) b.Black(141, y);
    for (int r : {41, 81, 121, 161})
        for (int x = 0; x < 200; ++x) b.Black(x, r);
    TiltedBorder(b, -3, 41);
    const int o = b.a().rhoOffset;
    WhiteRectangle rect;
    rect.left = HoughLine{150 + o, 90};
    rect.right = HoughLine{5 + o, 90};
    rect.low = HoughLine{33 + o, 90};
    rect.high = HoughLine{168 + o, 90};
    rect.lowLeft = FramePoint{50, 32};
    rect.highLeft = FramePoint{50, 167};
    rect.lowRight = FramePoint{198, 120};  // the border is sampled from y 138 to 271
    rect.highRight = FramePoint{198, 290};
    EXPECT_TRUE(b.a().FitGrid(rect));
    EXPECT_EQ(b.a().gridPoints.at(0, 9).x, -3);
    EXPECT_GE(b.a().gridPoints.at(0, 9).y, 0);
}

// Grid fitting against its plain steps on rotated grids in the monochrome
// image, with rectangles around them that are roughly right, shifted or
// far off: the same points, result and painted frame. The grid overlay's
// segments come out steep and flat, partly outside, and reversed.
TEST(FitGrid, MatchesThePlainStepsOnRandomRectangles) {
    std::mt19937 rng(4711);
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    constexpr double kPi = 3.14159265358979323846;
    int accepted = 0;
    for (int i = 0; i < 80; ++i) {
        const int w = uniform(40, 720), h = uniform(40, 540), bits = uniform(0, 1) ? 24 : 32;
        Bench fast(w, h, bits), plain(w, h, bits);
        const double degrees = real(-25, 25), t = degrees * kPi / 180;
        const double cell = real(3, std::max(3.5, std::min(w, h) / 8.0));
        const double cx = real(0.2, 0.8) * w, cy = real(0.2, 0.8) * h, half = 4.5 * cell;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = (x - cx) * std::cos(t) + (y - cy) * std::sin(t) + half;
                const double v = -(x - cx) * std::sin(t) + (y - cy) * std::cos(t) + half;
                bool ink = uniform(0, 99) < 2;
                if (u >= -1.5 && v >= -1.5 && u <= 2 * half + 1.5 && v <= 2 * half + 1.5)
                    for (int k = 0; k <= 9; ++k) {
                        const double width = k % 3 == 0 ? 1.2 : 0.5;
                        ink = ink || std::fabs(u - k * cell) <= width || std::fabs(v - k * cell) <= width;
                    }
                if (ink) {
                    fast.Black(x, y);
                    plain.Black(x, y);
                }
            }
        // Strips a little outside the grid at the rotation's angle, each
        // off by up to `slack` pixels; corners where their lines cross.
        const int a = 90 + static_cast<int>(std::lround(degrees)) + uniform(-1, 1);
        const double sa = std::sin(a * kPi / 180), ca = std::cos(a * kPi / 180);
        const double margin = real(0.2, 0.8) * cell, slack = i % 4 == 0 ? cell * 3 : 1.5;
        auto point = [&](double u, double v, double& x, double& y) {
            x = cx + (u - half) * std::cos(t) - (v - half) * std::sin(t);
            y = cy + (u - half) * std::sin(t) + (v - half) * std::cos(t);
        };
        auto verticalRho = [&](double u) {
            double x, y;
            point(u, half, x, y);
            return static_cast<int>(std::lround(x * sa - y * ca + real(-slack, slack))) + fast.a().rhoOffset;
        };
        auto horizontalRho = [&](double v) {
            double x, y;
            point(half, v, x, y);
            return static_cast<int>(std::lround(y * sa + x * ca + real(-slack, slack))) + fast.a().rhoOffset;
        };
        auto corner = [&](double u, double v) {
            double x, y;
            point(u, v, x, y);
            return FramePoint{static_cast<int32_t>(std::lround(x + real(-slack, slack))),
                              static_cast<int32_t>(std::lround(y + real(-slack, slack)))};
        };
        WhiteRectangle rect;
        rect.left = HoughLine{verticalRho(-margin), a};
        rect.right = HoughLine{verticalRho(2 * half + margin), a};
        rect.low = HoughLine{horizontalRho(-margin), 180 - a};
        rect.high = HoughLine{horizontalRho(2 * half + margin), 180 - a};
        rect.lowLeft = corner(-margin, -margin);
        rect.lowRight = corner(2 * half + margin, -margin);
        rect.highLeft = corner(-margin, 2 * half + margin);
        rect.highRight = corner(2 * half + margin, 2 * half + margin);
        if (i % 10 == 9) std::swap(rect.left, rect.right);  // a rectangle inside out
        fast.options.showGridLines = plain.options.showGridLines = i % 8 != 7;
        fast.options.showLineSearch = plain.options.showLineSearch = i % 5 == 0;
        const bool got = fast.a().FitGrid(rect);
        const bool want = PlainFitGrid(plain.a(), rect);
        const std::string what = std::to_string(i) + ": " + std::to_string(w) + "x" + std::to_string(h) + " angle " +
                                 std::to_string(a);
        ASSERT_EQ(got, want) << what;
        ASSERT_EQ(0, std::memcmp(fast.a().gridPoints.points, plain.a().gridPoints.points,
                                 sizeof fast.a().gridPoints.points))
            << what;
        ASSERT_EQ(fast.frame.pixels, plain.frame.pixels) << what;
        accepted += got;
    }
    EXPECT_GT(accepted, 20);
}

// A printed-looking grid in the frame itself: white paper, nine cells a
// side, lines of one pixel and thick lines of three at 0, 3, 6 and 9,
// rotated about the frame's centre (positive degrees rise to the right).
struct DrawnGrid {
    double centreX, centreY, cell, degrees;
    void Ideal(int r, int c, double& x, double& y) const {
        const double u = (c - 4.5) * cell, v = (r - 4.5) * cell;
        const double t = degrees * 3.14159265358979323846 / 180.0;
        x = centreX + u * std::cos(t) - v * std::sin(t);
        y = centreY + u * std::sin(t) + v * std::cos(t);
    }
};

void Draw(Frame& f, const DrawnGrid& g) {
    const double t = g.degrees * 3.14159265358979323846 / 180.0;
    const double half = 4.5 * g.cell;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const double dx = x - g.centreX, dy = y - g.centreY;
            const double u = dx * std::cos(t) + dy * std::sin(t) + half;
            const double v = -dx * std::sin(t) + dy * std::cos(t) + half;
            if (u < -1.5 || v < -1.5 || u > 2 * half + 1.5 || v > 2 * half + 1.5) continue;
            bool ink = false;
            for (int i = 0; i <= 9; ++i) {
                const double width = (i % 3 == 0) ? 1.0 : 0.5;
                ink = ink || std::fabs(u - i * g.cell) <= width || std::fabs(v - i * g.cell) <= width;
            }
            if (ink) SetPixel(f, x, y, 0x101010);
        }
    }
}

TEST(LocateGrid, FindsTheCrossingsOfDrawnGrids) {
    // Among the equal rows of a thick line the lowest wins, and a crossing
    // lies a pixel before the rows it was found at: points sit up to about
    // two pixels below and left of the drawn centres, more when rotated.
    constexpr double kNear = 3.0;
    for (double degrees : {0.0, 4.0, -4.0, 7.0, -7.0}) {
        for (int bits : {24, 32}) {
            Frame frame = SolidFrame(320, 240, bits);
            const DrawnGrid grid{161.0, 121.0, 20.0, degrees};
            Draw(frame, grid);
            DisplayOptions options;
            CFrameAnalyzer a(bits, frame.pixels.data(), frame.width, frame.height, &options);
            a.ConvertToMono();
            RotationResult rotation;
            ASSERT_TRUE(a.DetectRotation(rotation));
            EXPECT_EQ(rotation.angle, 90 + static_cast<int>(degrees)) << degrees;
            ASSERT_TRUE(a.LocateGrid(rotation.angle)) << degrees;
            for (int r = 0; r < 10; ++r) {
                for (int c = 0; c < 10; ++c) {
                    double x, y;
                    grid.Ideal(r, c, x, y);
                    EXPECT_NEAR(a.gridPoints.at(r, c).x, x, kNear) << degrees << " P(" << r << ", " << c << ")";
                    EXPECT_NEAR(a.gridPoints.at(r, c).y, y, kNear) << degrees << " P(" << r << ", " << c << ")";
                }
            }
        }
    }
}

}  // namespace
