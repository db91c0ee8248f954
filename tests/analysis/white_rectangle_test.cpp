// White rectangle detection: strip runs, the choice of strips, corners,
// overlays, the squareness test and the history's decay on rejection.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "PlainWhiteRectangle.h"
#include "AnalyzerBench.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "solver/SolutionHistory.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHistogram = 0x966464;
constexpr uint32_t kDash = 0x326464;
constexpr uint32_t kOutline = 0xE600AA;

using Bench = AnalyzerBench;

// Counts 8 before the call; a rejection divides them by 4.
void ArmHistory(Bench& b) {
    CSolutionHistory& history = b.a().session.solutionHistory;
    history.Clear();
    history.slots[0].count = 8;
    history.addCount = 5;
}
bool HistoryDecayed(Bench& b) {
    const CSolutionHistory& history = b.a().session.solutionHistory;
    return history.slots[0].count == 2 && history.addCount == 0;
}

// Black paper with white bands where strips at angle 90 run: strip index k
// samples row (or column) k - 1, so bands k-2..k keep every 3 x 3
// neighbourhood white.
void Bands(Bench& b, std::initializer_list<int> rowStrips, std::initializer_list<int> columnStrips) {
    b.FillMono(0);
    for (int k : rowStrips) b.WhiteRows(k - 2, k);
    for (int k : columnStrips) b.WhiteColumns(k - 2, k);
}

TEST(LocateGrid, BlankFrameHasOneCentreStripAndIsRejected) {
    // Every third strip of a blank frame gets the full 80 samples; both
    // scans examine the centre index 120 first, so low and high coincide and
    // the vertical scan has nothing between them.
    Bench b(320, 240);
    b.options.showRectSearch = 1;
    b.options.showRect = 1;
    ArmHistory(b);
    EXPECT_FALSE(b.a().LocateGrid(90));
    EXPECT_TRUE(HistoryDecayed(b));
    EXPECT_TRUE(b.GridUntouched());
    std::set<std::pair<int, int>> bars;
    for (int y = 3; y < 240; y += 3)
        for (int x = 0; x < 80; ++x) bars.insert({x, y});
    EXPECT_EQ(b.PixelsOf(kHistogram), bars);
    EXPECT_EQ(b.PixelsOf(kHistogram).size() + b.PixelsOf(kWhite).size(), 320u * 240u);
}

TEST(LocateGrid, DarkFrameHasNoRunsAndIsRejected) {
    Bench b(320, 240);
    b.FillMono(0);
    b.options.showRectSearch = 1;
    ArmHistory(b);
    EXPECT_FALSE(b.a().LocateGrid(90));
    EXPECT_TRUE(HistoryDecayed(b));
    EXPECT_TRUE(b.PixelsOf(kHistogram).empty());
}

TEST(LocateGrid, ASampleIsDarkFromThreeBlackPixelsOfNine) {
    // Strip 30 samples row 29; its sample at x = 101 sees rows 28..30, x 100..102.
    for (int blacks : {2, 3}) {
        Bench b(320, 240);
        b.options.showRectSearch = 1;
        b.Mono(100, 28, 0);
        b.Mono(102, 30, 0);
        if (blacks == 3) b.Mono(101, 29, 0);
        b.a().LocateGrid(90);
        // Two black pixels leave the run whole; three split it into 25 and 54 samples.
        const int bar = blacks == 3 ? 54 : 80;
        for (int x = 0; x < 100; ++x)
            EXPECT_EQ(PixelAt(b.frame, x, 30), x < bar ? kHistogram : kWhite) << blacks << " at " << x;
    }
}

TEST(LocateGrid, StripsNearestTheCentreWinAndTheOutlineJoinsTheirCorners) {
    // Equal runs in every direction: strips 30 and 60 below and left of the
    // centre, 180 and 210 above and right of it.
    Bench b(320, 240);
    Bands(b, {30, 60, 180, 210}, {30, 60, 180, 210});
    b.options.showRect = 1;
    b.a().LocateGrid(90);
    // low = high = left = right - 120: corners (59, 59), (179, 59), (59, 179), (179, 179).
    std::set<std::pair<int, int>> outline;
    for (int v = 59; v < 179; ++v) {
        outline.insert({59, v});
        outline.insert({179, v});
        outline.insert({v, 59});
        outline.insert({v, 179});
    }
    EXPECT_EQ(b.PixelsOf(kOutline), outline);
}

TEST(LocateGrid, VerticalScanShowsDashesAndItsHistogram) {
    Bench b(320, 240);
    Bands(b, {30, 60, 180, 210}, {30, 60, 180, 210});
    b.options.showRectSearch = 1;
    b.a().LocateGrid(90);
    // Strip 60 samples column 59 from y 59 while y < 179, every fourth row,
    // each sample a dash of three pixels; its run of 30 samples is a bar on
    // column 60 from the bottom edge.
    for (int y = 40; y < 200; ++y) {
        const bool dash = y >= 58 && y <= 176 && (y - 58) % 4 != 3;
        if (y % 30 == 0) continue;  // rows 60, 180: horizontal bars
        EXPECT_EQ(PixelAt(b.frame, 59, y) == kDash, dash) << y;
    }
    for (int y = 0; y < 30; ++y) EXPECT_EQ(PixelAt(b.frame, 60, y), kHistogram) << y;
    EXPECT_EQ(PixelAt(b.frame, 60, 31), kWhite);
    EXPECT_EQ(PixelAt(b.frame, 60, 32), kWhite);
}

TEST(LocateGrid, RejectsARectangleFarFromSquare) {
    // 400 x 300, rhoOffset 494. Left and right strips 300 apart; low and high
    // 180 apart (difference 120 > 100) or 210 apart (90 <= 100).
    for (int high : {240, 270}) {
        Bench b(400, 300);
        ASSERT_EQ(b.a().rhoOffset, 494);
        Bands(b, {60, high}, {51, 351});
        b.options.showRect = 1;
        ArmHistory(b);
        const bool found = b.a().LocateGrid(90);
        // The outline is drawn before the test, from (50, 59) to (350, high - 1).
        EXPECT_EQ(PixelAt(b.frame, 50, 100), kOutline);
        EXPECT_EQ(PixelAt(b.frame, 200, high - 1), kOutline);
        if (high == 240) {
            EXPECT_FALSE(found);
            EXPECT_TRUE(HistoryDecayed(b));
            EXPECT_TRUE(b.GridUntouched());
        } else {
            EXPECT_FALSE(b.GridUntouched());  // accepted: grid fitting ran
            EXPECT_EQ(HistoryDecayed(b), !found);
        }
    }
}

TEST(LocateGrid, TinyAndOddFramesStayInTheirBuffers) {
    std::mt19937 rng(7);
    for (int bits : {24, 32}) {
        for (int w = 0; w <= 13; ++w) {
            for (int h = 0; h <= 13; ++h) {
                Bench b(w, h, bits);
                b.options = DisplayOptions{1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0};
                for (int i = 0; i < w * h; ++i) b.a().monoImage[i] = (rng() % 3 == 0) ? 0 : 255;
                for (int angle : {60, 89, 90, 91, 120}) {
                    ArmHistory(b);
                    if (!b.a().LocateGrid(angle)) {
                        EXPECT_TRUE(HistoryDecayed(b)) << w << "x" << h;
                    }
                }
            }
        }
    }
}

// A rotated grid of thick and thin lines in the monochrome image, over
// sparse noise: frames that reach grid fitting as well as frames rejected
// at every step.
void RandomGridMono(Bench& b, std::mt19937& rng, double degrees, double minCell = 3.0) {
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double cell = real(minCell, std::max(minCell + 0.5, std::min(b.W(), b.H()) / 9.5));
    const double cx = real(0.3, 0.7) * b.W(), cy = real(0.3, 0.7) * b.H();
    const double t = degrees * 3.14159265358979323846 / 180.0, half = 4.5 * cell;
    const double cosT = std::cos(t), sinT = std::sin(t);
    const int noise = static_cast<int>(rng() % 4);
    for (int y = 0; y < b.H(); ++y) {
        for (int x = 0; x < b.W(); ++x) {
            const double u = (x - cx) * cosT + (y - cy) * sinT + half;
            const double v = -(x - cx) * sinT + (y - cy) * cosT + half;
            bool ink = static_cast<int>(rng() % 100) < noise;
            if (u >= -1.5 && v >= -1.5 && u <= 2 * half + 1.5 && v <= 2 * half + 1.5)
                for (int i = 0; i <= 9; ++i) {
                    const double width = i % 3 == 0 ? 1.2 : 0.5;
                    ink = ink || std::fabs(u - i * cell) <= width || std::fabs(v - i * cell) <= width;
                }
            b.Mono(x, y, ink ? 0 : 255);
        }
    }
}

// Runs the plain steps and the stage on the same monochrome image of two
// benches and compares everything they leave: the result, the history, the
// grid points and every byte of the painted frame.
void ExpectSameAsPlain(Bench& fast, Bench& plain, int angle, const std::string& what, bool& found) {
    std::memcpy(plain.a().monoImage, fast.a().monoImage, static_cast<size_t>(fast.W()) * fast.H());
    plain.options = fast.options;
    ArmHistory(plain);
    const bool want = PlainLocateGrid(plain.a(), angle);
    const uint32_t wantCount = plain.a().session.solutionHistory.slots[0].count;
    ArmHistory(fast);
    found = fast.a().LocateGrid(angle);
    ASSERT_EQ(found, want) << what;
    ASSERT_EQ(fast.a().session.solutionHistory.slots[0].count, wantCount) << what;
    ASSERT_EQ(0, std::memcmp(fast.a().gridPoints.points, plain.a().gridPoints.points,
                             sizeof fast.a().gridPoints.points))
        << what;
    ASSERT_EQ(fast.frame.pixels, plain.frame.pixels) << what;
}

// The fast stage against the plain steps on many small frames: the same
// result, the same painted frame, the same grid points and the same history.
TEST(LocateGrid, MatchesThePlainStepsOnRandomFrames) {
    std::mt19937 rng(1222);
    int accepted = 0;
    for (int i = 0; i < 300; ++i) {
        const int w = 3 + static_cast<int>(rng() % 260);
        const int h = 3 + static_cast<int>(rng() % 200);
        const int bits = rng() % 2 ? 24 : 32;
        const double degrees = std::uniform_real_distribution<double>(-12.0, 12.0)(rng);
        Bench fast(w, h, bits), plain(w, h, bits);
        RandomGridMono(fast, rng, degrees);
        fast.options.showRectSearch = static_cast<int32_t>(rng() % 2);
        fast.options.showRect = static_cast<int32_t>(rng() % 2);
        fast.options.showLineSearch = static_cast<int32_t>(rng() % 3 == 0);
        fast.options.showGridLines = static_cast<int32_t>(rng() % 2);
        const int angle = i % 10 == 0 ? 60 + static_cast<int>(rng() % 61)
                                      : 90 + static_cast<int>(std::lround(degrees)) + static_cast<int>(rng() % 3) - 1;
        bool found = false;
        ExpectSameAsPlain(fast, plain, angle,
                          std::to_string(i) + ": " + std::to_string(w) + "x" + std::to_string(h) + " angle " +
                              std::to_string(angle),
                          found);
        if (HasFatalFailure()) return;
        accepted += found;
    }
    EXPECT_GT(accepted, 30);  // a good share reaches and passes grid fitting
}

// Camera sizes and odd sizes, both depths, with every overlay of the stage
// on and with all of them off; grids large enough to be found.
TEST(LocateGrid, MatchesThePlainStepsOnCameraAndOddSizes) {
    std::mt19937 rng(20261222);
    const int sizes[][2] = {{1920, 1080}, {1921, 1079}, {1280, 720}, {641, 479}, {479, 641}, {1017, 1023}};
    int accepted = 0, runs = 0;
    for (const auto& size : sizes) {
        for (int bits : {24, 32}) {
            for (int overlays : {0, 1}) {
                // Every combination at 1920 x 1080; elsewhere one depth with
                // the overlays on, the other with them off.
                if (size[0] != 1920 && overlays != (bits == 24)) continue;
                const int w = size[0], h = size[1];
                const double degrees = std::uniform_real_distribution<double>(-12.0, 12.0)(rng);
                Bench fast(w, h, bits), plain(w, h, bits);
                RandomGridMono(fast, rng, degrees, std::min(w, h) / 20.0);
                fast.options = DisplayOptions{};
                fast.options.showRectSearch = fast.options.showRect = overlays;
                fast.options.showLineSearch = fast.options.showGridLines = overlays;
                const int angle = 90 + static_cast<int>(std::lround(degrees)) + static_cast<int>(rng() % 3) - 1;
                bool found = false;
                ExpectSameAsPlain(fast, plain, angle,
                                  std::to_string(w) + "x" + std::to_string(h) + " bits " + std::to_string(bits) +
                                      " overlays " + std::to_string(overlays) + " angle " + std::to_string(angle),
                                  found);
                if (HasFatalFailure()) return;
                accepted += found;
                ++runs;
            }
        }
    }
    EXPECT_GE(accepted, runs / 2);  // most reach grid fitting and pass it
}

}  // namespace
