// Band line search, the windowed vote table it uses, and the outline drawing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "PlainBandSearch.h"
#include "AnalyzerBench.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "HoughAccumulator.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
// The colour painted over each sampled point while showLineSearch is on, so PixelsOf(kSample)
// returns the sampled set.
constexpr uint32_t kSample = 0xFF00C8;

using Bench = AnalyzerBench;

// A band without samples still succeeds: a count of 0 beats the starting best of -1, so the call
// returns true with the first cell. Callers cannot read true as "a line was seen".
TEST(FindBandLine, BandOutsideTheFrameSamplesNothing) {
    Bench b(320, 240);
    ASSERT_EQ(b.a().rhoOffset, 395);
    b.options.showLineSearch = 1;
    HoughLine line{-7, -7};
    ASSERT_TRUE(b.a().FindBandLine(100, 90, 10, 1, 319, 4, 0, line));
    // Rows -295 .. -286: nothing sampled, the first cell of the search wins.
    EXPECT_EQ(line.rho, HoughAccumulator(320, 240).rowMin);
    // The first angle voted is 180 - 90 - 4 = 86, reported as 180 - 86 = 94.
    EXPECT_EQ(line.angle, 94);
    EXPECT_TRUE(b.Unchanged());
}

// Pins down both steps, every rho but only every second t, and both ends: 10 rows of 150 points,
// with 505 and 300 excluded.
TEST(FindBandLine, PaintsEverySampledPointOfTheBand) {
    Bench b(320, 240);
    b.options.showLineSearch = 1;
    HoughLine line;
    ASSERT_TRUE(b.a().FindBandLine(495, 90, 10, 1, 300, 4, 0, line));
    // cos 90 pulls every row one down: rho 495..504 sample rows 99..108, odd x.
    std::set<std::pair<int, int>> expected;
    for (int y = 99; y <= 108; ++y)
        for (int x = 1; x < 300; x += 2) expected.insert({x, y});
    EXPECT_EQ(b.PixelsOf(kSample), expected);
}

// The negative span starts at 505 and covers 495..504, the same values as 495 with a span of 10.
// The end is exclusive for one and the start for the other.
TEST(FindBandLine, FindsAHorizontalLineAndANegativeSpanSearchesTheSameBand) {
    for (int bits : {24, 32}) {
        Bench b(320, 240, bits);
        Bench reversed(320, 240, bits);
        b.options.showLineSearch = reversed.options.showLineSearch = 1;
        for (int x = 0; x < 320; ++x) {
            b.Black(x, 104);
            reversed.Black(x, 104);
        }
        HoughLine line, other;
        ASSERT_TRUE(b.a().FindBandLine(495, 90, 10, 1, 300, 4, 0, line));
        // The sample at rho 500 hits row 104, but the vote is cast from the pixel itself: 104 + 0
        // + 395 = 499. The result is therefore one less than the rho that was sampled.
        EXPECT_EQ(line.rho, 499);
        EXPECT_EQ(line.angle, 90);
        ASSERT_TRUE(reversed.a().FindBandLine(505, 90, -10, 1, 300, 4, 0, other));
        EXPECT_EQ(other.rho, 499);
        EXPECT_EQ(other.angle, 90);
        // The painted samples must agree too, not only the line found.
        EXPECT_EQ(b.frame.pixels, reversed.frame.pixels);
    }
}

// With the vertical flag, p is y and q is x, so a black column is reported at angle 90 just as a
// black row is in the other form.
TEST(FindBandLine, VerticalBandsVoteInTransposedCoordinates) {
    Bench b(320, 240);
    for (int y = 0; y < 240; ++y) b.Black(50, y);
    HoughLine line;
    // Vertical form: rho 440..459 sample columns 44..63.
    ASSERT_TRUE(b.a().FindBandLine(440, 90, 20, 10, 200, 4, 1, line));
    EXPECT_EQ(line.rho, 50 + 395);
    EXPECT_EQ(line.angle, 90);
}

// With tFrom equal to tTo no point is sampled, so the black row plays no part. The first cell is
// row 791 / 7 = 113 and theta 100 - 3 = 97, which is angle 83.
TEST(FindBandLine, EmptyStretchGivesTheFirstCellAndAnEmptyFrameFails) {
    Bench b(320, 240);
    for (int x = 0; x < 320; ++x) b.Black(x, 104);
    HoughLine line;
    ASSERT_TRUE(b.a().FindBandLine(495, 80, 10, 50, 50, 3, 0, line));
    EXPECT_EQ(line.rho, 113);
    EXPECT_EQ(line.angle, 83);

    // A 0 x 0 frame has no vote rows. The search then returns false and must leave the caller's
    // line as it was.
    Bench empty(0, 0);
    HoughLine untouched{12, 34};
    EXPECT_FALSE(empty.a().FindBandLine(0, 90, 10, 0, 10, 4, 0, untouched));
    EXPECT_EQ(untouched.rho, 12);
    EXPECT_EQ(untouched.angle, 34);
}

// These ranges break the conditions of the plain search, so there is no comparison here, only the
// return value. Painting is on so that the drawing path meets the same extremes.
TEST(FindBandLine, HugeRangesEndQuicklyAndStayInTheFrame) {
    Bench b(40, 30);
    b.options.showLineSearch = 1;
    HoughLine line;
    EXPECT_TRUE(b.a().FindBandLine(INT32_MIN / 2, 90, INT32_MAX, INT32_MIN, INT32_MAX, 4, 0, line));
    // With angle 1 and tolerance 4 the vote angles would be 175..183, of which the table holds
    // 175..179, so there is still something to search.
    EXPECT_TRUE(b.a().FindBandLine(0, 1, 1000, -1000, 1000, 4, 1, line));  // sin 1 degree is small
    EXPECT_TRUE(b.a().FindBandLine(0, 180, 1000, -1000, 1000, 0, 1, line));  // sin 180 degrees is tiny
    // Angle 0 votes for theta 180, which no table holds: nothing to search.
    EXPECT_FALSE(b.a().FindBandLine(0, 0, 1000, -1000, 1000, 0, 1, line));
}

// A windowed table must give the same counts as the full one at the same row and angle, or a
// search over it could pick another line.
TEST(HoughAccumulatorWindow, StoresOnlyTheWindowWithTheFullTablesRows) {
    HoughAccumulator full(320, 240);
    HoughAccumulator window(320, 240, 86, 94);
    EXPECT_EQ(window.rows, full.rows);
    EXPECT_EQ(window.rowMin, full.rowMin);
    EXPECT_EQ(window.rowMax, full.rowMax);
    EXPECT_EQ(window.rhoOffset, full.rhoOffset);
    EXPECT_EQ(window.angleFirst, 86);
    EXPECT_EQ(window.angleCount, 9);
    EXPECT_EQ(full.angleFirst, 0);
    EXPECT_EQ(full.angleCount, 180);
    for (int p = -50; p < 400; p += 7) {
        for (int q = -30; q < 300; q += 11) {
            full.Vote(p, q, 80, 100);
            window.Vote(p, q, 80, 100);  // angles outside the window are dropped
        }
    }
    for (int row = 0; row < full.rows; ++row) {
        for (int theta = 86; theta <= 94; ++theta) ASSERT_EQ(window.Counter(row, theta), full.Counter(row, theta));
        // Checks the documented layout, row * 180 + theta, by indexing the array directly.
        ASSERT_EQ(full.votes[row * 180 + 90], full.Counter(row, 90));
    }
}

TEST(HoughAccumulatorWindow, WindowsBeyondTheAnglesStoreNothing) {
    HoughAccumulator above(40, 30, 180, 184);
    EXPECT_EQ(above.angleCount, 0);
    HoughAccumulator edge(40, 30, -3, 2);
    EXPECT_EQ(edge.angleFirst, 0);
    EXPECT_EQ(edge.angleCount, 3);
    edge.Vote(5, 5, -3, 2);
    // At theta 0 the sine term is 0 and the cosine term is p, so the vote lands in row 5 above the
    // offset. The negative angles are skipped before the trigonometric tables are read.
    EXPECT_EQ(edge.Counter(5 + edge.rhoOffset, 0), 1);
}

// Random monochrome images of many sizes and random bands: the search with
// its windowed table and clipped loops gives the plain search's line and
// paints the same pixels.
TEST(FindBandLine, MatchesThePlainSearchOnRandomFramesAndBands) {
    // The seed is fixed, so a failing case comes back on the next run.
    std::mt19937 rng(20261222);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int compared = 0;
    for (int frameIndex = 0; frameIndex < 160; ++frameIndex) {
        // The first ten frames are 0 x 9, 1 x 8 and so on to 9 x 0, which covers tiny frames and
        // both kinds of empty one.
        const int w = frameIndex < 10 ? frameIndex : uniform(1, 140);
        const int h = frameIndex < 10 ? 9 - frameIndex : uniform(1, 110);
        const int bits = uniform(0, 1) ? 24 : 32;
        Bench fast(w, h, bits);
        Bench plain(w, h, bits);
        const int density = uniform(0, 60);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (uniform(0, 99) < density) {
                    fast.Black(x, y);
                    plain.Black(x, y);
                }
        // Lines across the noise, so some bands hold a clear maximum.
        for (int line = 0; line < 3 && w > 0 && h > 0; ++line) {
            // Drawn up to the longer side and cut to the last row or column below, so the index
            // stays in the frame whichever way the line runs.
            const int at = uniform(0, std::max(w, h) - 1);
            const bool across = uniform(0, 1);
            for (int i = 0; i < (across ? w : h); ++i) {
                const int x = across ? i : std::min(at, w - 1);
                const int y = across ? std::min(at, h - 1) : i;
                fast.Black(x, y);
                plain.Black(x, y);
            }
        }
        for (int band = 0; band < 25; ++band) {
            const int vertical = uniform(0, 1);
            // Drawn before the angle, whose range depends on it: angles from 1 + tolerance to 179
            // - tolerance keep every vote angle within 1..179, as the plain search requires.
            const int tolerance = uniform(0, 6);
            // Now and then any angle the caller may pass, sines near 0 included.
            const int angle = band % 5 == 0 ? uniform(1 + tolerance, 179 - tolerance)
                                            : uniform(40 + tolerance, 140 - tolerance);
            const int extent = w + h;
            // Reaches past the frame on both sides, so some bands lie partly or wholly outside it.
            const int rhoStart = fast.a().rhoOffset + uniform(-extent - 10, extent + 10);
            const int span = uniform(-40, 40);
            const int limit = vertical ? h : w;
            // The two ends are drawn independently, so tFrom can be negative or above tTo; the
            // latter gives an empty stretch.
            const int tFrom = uniform(-15, limit + 5);
            const int tTo = uniform(-15, limit + 15);
            fast.options.showLineSearch = plain.options.showLineSearch = uniform(0, 1);
            // Both lines start equal, so a search that fails and writes nothing still compares
            // equal.
            HoughLine got{-1, -1}, want{-1, -1};
            const bool gotFound = fast.a().FindBandLine(rhoStart, angle, span, tFrom, tTo, tolerance, vertical, got);
            const bool wantFound = PlainFindBandLine(plain.a(), rhoStart, angle, span, tFrom, tTo, tolerance,
                                                     vertical, want);
            ASSERT_EQ(gotFound, wantFound) << w << "x" << h;
            ASSERT_EQ(got.rho, want.rho) << w << "x" << h << " band " << band;
            ASSERT_EQ(got.angle, want.angle) << w << "x" << h << " band " << band;
            // Painted samples pile up over the bands of a frame. The assertion stops at the first
            // band that differs, before later ones can blur it.
            ASSERT_EQ(fast.frame.pixels, plain.frame.pixels) << w << "x" << h << " band " << band;
            ++compared;
        }
    }
    // Guards the test itself: all 4000 comparisons must have run.
    EXPECT_EQ(compared, 160 * 25);
}

// Camera-sized and odd-sized frames of both depths: tilted thick lines over
// sparse noise and bands around them as grid fitting searches them, both
// forms, with the samples painted and not.
TEST(FindBandLine, MatchesThePlainSearchOnCameraSizedFrames) {
    std::mt19937 rng(1080);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Besides a camera size there are odd widths and heights and one upright frame.
    const int sizes[][2] = {{1920, 1080}, {1279, 721}, {643, 481}, {481, 643}};
    for (const auto& size : sizes) {
        for (int bits : {24, 32}) {
            const int w = size[0], h = size[1];
            Bench fast(w, h, bits);
            Bench plain(w, h, bits);
            // Tilted and thick lines run off the frame, so points outside are dropped here; Mono
            // itself has no bounds check.
            auto black = [&](int x, int y) {
                if (x < 0 || y < 0 || x >= w || y >= h) return;
                fast.Black(x, y);
                plain.Black(x, y);
            };
            // At most 2 percent of the pixels turn black, since some points may be drawn twice.
            for (int i = 0; i < w * h / 50; ++i) black(uniform(0, w - 1), uniform(0, h - 1));
            // Lines of slope up to 1 in 5 and 1 to 4 pixels thick, both ways.
            for (int line = 0; line < 8; ++line) {
                const bool across = line % 2 == 0;
                const int at = across ? uniform(0, h - 1) : uniform(0, w - 1);
                const int tenths = uniform(-2, 2), thick = uniform(1, 4);
                for (int i = 0; i < (across ? w : h); ++i)
                    for (int d = 0; d < thick; ++d) {
                        const int other = at + i * tenths / 10 + d;
                        across ? black(i, other) : black(other, i);
                    }
            }
            for (int band = 0; band < 12; ++band) {
                // The two remainders give all four pairs of form and tolerance. Tolerance 4 is
                // what grid fitting uses for the outer lines and 2 for the inner ones.
                const int vertical = band % 2;
                const int tolerance = band % 4 < 2 ? 4 : 2;
                const int a = uniform(62, 118);
                // Mirrored for the horizontal form, as grid fitting passes 180 - angle there.
                const int angle = vertical ? a : 180 - a;
                const int extent = vertical ? w : h;
                const int rhoStart = fast.a().rhoOffset + uniform(-extent / 10, extent + extent / 10);
                const int span = uniform(-extent / 9, extent / 9);
                const int limit = vertical ? h : w;
                // The stretch starts at or before the middle and ends at or after it, with up to a
                // tenth beyond the frame at either end.
                const int tFrom = uniform(-limit / 10, limit / 2);
                const int tTo = uniform(limit / 2, limit + limit / 10);
                // Bands 0, 3, 6 and 9 are painted, which is one of each pair of form and
                // tolerance.
                fast.options.showLineSearch = plain.options.showLineSearch = band % 3 == 0;
                HoughLine got{-1, -1}, want{-1, -1};
                const bool gotFound =
                    fast.a().FindBandLine(rhoStart, angle, span, tFrom, tTo, tolerance, vertical, got);
                const bool wantFound =
                    PlainFindBandLine(plain.a(), rhoStart, angle, span, tFrom, tTo, tolerance, vertical, want);
                const std::string what = std::to_string(w) + "x" + std::to_string(h) + " bits " +
                                         std::to_string(bits) + " band " + std::to_string(band);
                ASSERT_EQ(gotFound, wantFound) << what;
                ASSERT_EQ(got.rho, want.rho) << what;
                ASSERT_EQ(got.angle, want.angle) << what;
                ASSERT_EQ(fast.frame.pixels, plain.frame.pixels) << what;
            }
        }
    }
}

// Outline frame: 40 x 30, rhoOffset 49. Lines at angle 90 sit one pixel below
// their rho - rhoOffset (cos 90 degrees is slightly negative).
struct Outline {
    HoughLine left{49 + 5, 90}, high{49 + 20, 90}, right{49 + 30, 90}, low{49 + 3, 90};
    // The corners lie on the lines as drawn: left has rho 54, 54 - 49 = 5, and is painted in
    // column 4.
    FramePoint highLeft{4, 19}, highRight{29, 19}, lowLeft{4, 2}, lowRight{29, 2};
};

TEST(DrawRectangleOutline, DrawsTheFourSegmentsPixelForPixel) {
    Bench b(40, 30);
    ASSERT_EQ(b.a().rhoOffset, 49);
    Outline o;
    b.a().DrawRectangleOutline(o.left, o.high, o.right, o.low, o.highLeft, o.highRight, o.lowLeft, o.lowRight,
                               0xE600AA);
    std::set<std::pair<int, int>> expected;
    // The end of each segment is exclusive. The corner (29, 19) therefore stays white, while (4,
    // 2) belongs to both the left and the low segment.
    for (int y = 2; y < 19; ++y) expected.insert({4, y});    // left
    for (int x = 4; x < 29; ++x) expected.insert({x, 2});    // low
    for (int y = 2; y < 19; ++y) expected.insert({29, y});   // right
    for (int x = 4; x < 29; ++x) expected.insert({x, 19});   // high
    EXPECT_EQ(b.PixelsOf(0xE600AA), expected);
    // Every pixel not in the outline colour must still be white, so nothing else was drawn.
    EXPECT_EQ(b.PixelsOf(0xE600AA).size() + b.PixelsOf(kWhite).size(), 40u * 30u);
}

// Only the left side is drawn here; the other three segments are made empty.
TEST(DrawRectangleOutline, TiltedSideFollowsItsOwnAngle) {
    Bench b(40, 30);
    Outline o;
    // Vertical form, angle 100: x = trunc(C y / S + 10 / S), C = -0.173648, S = 0.984808.
    o.left = HoughLine{49 + 10, 100};
    // The corner's x of 0 is not used for a side: the corners give the range of y, 20..22, and x
    // follows from the line's rho and angle.
    o.lowLeft = FramePoint{0, 20};
    o.highLeft = FramePoint{0, 23};
    o.lowRight = o.highRight = FramePoint{0, 0};
    o.highRight.x = -1;  // high and low: start not below end
    b.a().DrawRectangleOutline(o.left, o.high, o.right, o.low, o.highLeft, o.highRight, o.lowLeft, o.lowRight,
                               0xE600AA);
    // y 20: -3.527 + 10.154 = 6.63 -> 6; y 21: 6.45 -> 6; y 22: 6.28 -> 6.
    const std::set<std::pair<int, int>> expected{{6, 20}, {6, 21}, {6, 22}};
    EXPECT_EQ(b.PixelsOf(0xE600AA), expected);
}

// Corners may lie far outside the frame. Each point is tested on its own, so a segment that
// crosses the frame still shows its inner part.
TEST(DrawRectangleOutline, SkipsPointsOutsideAndEmptySegments) {
    Bench b(40, 30);
    Outline o;
    // Left at x = 0 (never painted), right beyond the frame; low and high
    // reach far outside on both ends.
    o.left = HoughLine{49, 90};
    o.right = HoughLine{49 + 60, 90};
    o.lowLeft = FramePoint{-100, -50};
    o.highLeft = FramePoint{-100, 500};
    o.lowRight = FramePoint{100000, -50};
    o.highRight = FramePoint{100000, 500};
    o.low = HoughLine{49 + 3, 90};
    o.high = HoughLine{49 + 40, 90};  // row 39: above the frame
    b.a().DrawRectangleOutline(o.left, o.high, o.right, o.low, o.highLeft, o.highRight, o.lowLeft, o.lowRight,
                               0xE600AA);
    std::set<std::pair<int, int>> expected;
    // Column 0 is left out although the low line crosses it: points need x > 0, as in the band
    // search.
    for (int x = 1; x < 40; ++x) expected.insert({x, 2});
    EXPECT_EQ(b.PixelsOf(0xE600AA), expected);

    // Four ways to be empty, with lines that would be visible otherwise: equal ends for left and
    // low, reversed ends for right and high. Reversed ends are not swapped.
    Bench none(40, 30);
    Outline n;
    n.highLeft = n.lowLeft;    // left: start == end
    n.highRight = FramePoint{29, 1};  // right: start above end
    n.lowRight.x = n.lowLeft.x;       // low: start == end
    n.highRight.x = n.highLeft.x - 1; // high: start after end
    none.a().DrawRectangleOutline(n.left, n.high, n.right, n.low, n.highLeft, n.highRight, n.lowLeft, n.lowRight,
                                  0xE600AA);
    EXPECT_TRUE(none.Unchanged());
}

}  // namespace
