// White rectangle detection: strip runs, the choice of strips, corners,
// overlays, the squareness test and the history's decay on rejection.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>

#include "TestFrame.h"
#include "analysis/FrameAnalyzer.h"
#include "solver/SolutionHistory.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kHistogram = 0x966464;
constexpr uint32_t kDash = 0x326464;
constexpr uint32_t kOutline = 0xE600AA;

struct Bench {
    TestFrame frame;
    DisplayOptions options;
    std::unique_ptr<CFrameAnalyzer> analyzer;

    Bench(int w, int h, int bits = 24) : frame(w, h, bits) {
        options.showGridLines = 0;
        analyzer = std::make_unique<CFrameAnalyzer>(bits, frame.bytes.data(), w, h, &options);
    }
    CFrameAnalyzer& a() { return *analyzer; }
    int W() const { return frame.width; }
    int H() const { return frame.height; }
    void FillMono(uint8_t v) { std::memset(analyzer->monoImage, v, static_cast<size_t>(W()) * H()); }
    void Mono(int x, int y, uint8_t v) { analyzer->monoImage[x + y * W()] = v; }
    // White rows y0..y1 and white columns x0..x1 (inclusive) across the frame.
    void WhiteRows(int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < W(); ++x) Mono(x, y, 255);
    }
    void WhiteColumns(int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < H(); ++y) Mono(x, y, 255);
    }
    std::set<std::pair<int, int>> PixelsOf(uint32_t colour) const {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (frame.Get(x, y) == colour) found.insert({x, y});
        return found;
    }
    bool GridUntouched() const {
        for (const FramePoint& p : analyzer->gridPoints.points)
            if (p.x != 0 || p.y != 0) return false;
        return true;
    }
};

// Counts 8 before the call; a rejection divides them by 4.
void ArmHistory() {
    g_solutionHistory.Clear();
    g_solutionHistory.slots[0].count = 8;
    g_solutionHistory.addCount = 5;
}
bool HistoryDecayed() { return g_solutionHistory.slots[0].count == 2 && g_solutionHistory.addCount == 0; }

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
    ArmHistory();
    EXPECT_FALSE(b.a().LocateGrid(90));
    EXPECT_TRUE(HistoryDecayed());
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
    ArmHistory();
    EXPECT_FALSE(b.a().LocateGrid(90));
    EXPECT_TRUE(HistoryDecayed());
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
            EXPECT_EQ(b.frame.Get(x, 30), x < bar ? kHistogram : kWhite) << blacks << " at " << x;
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
        EXPECT_EQ(b.frame.Get(59, y) == kDash, dash) << y;
    }
    for (int y = 0; y < 30; ++y) EXPECT_EQ(b.frame.Get(60, y), kHistogram) << y;
    EXPECT_EQ(b.frame.Get(60, 31), kWhite);
    EXPECT_EQ(b.frame.Get(60, 32), kWhite);
}

TEST(LocateGrid, RejectsARectangleFarFromSquare) {
    // 400 x 300, rhoOffset 494. Left and right strips 300 apart; low and high
    // 180 apart (difference 120 > 100) or 210 apart (90 <= 100).
    for (int high : {240, 270}) {
        Bench b(400, 300);
        ASSERT_EQ(b.a().rhoOffset, 494);
        Bands(b, {60, high}, {51, 351});
        b.options.showRect = 1;
        ArmHistory();
        const bool found = b.a().LocateGrid(90);
        // The outline is drawn before the test, from (50, 59) to (350, high - 1).
        EXPECT_EQ(b.frame.Get(50, 100), kOutline);
        EXPECT_EQ(b.frame.Get(200, high - 1), kOutline);
        if (high == 240) {
            EXPECT_FALSE(found);
            EXPECT_TRUE(HistoryDecayed());
            EXPECT_TRUE(b.GridUntouched());
        } else {
            EXPECT_FALSE(b.GridUntouched());  // accepted: grid fitting ran
            EXPECT_EQ(HistoryDecayed(), !found);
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
                    ArmHistory();
                    if (!b.a().LocateGrid(angle)) {
                        EXPECT_TRUE(HistoryDecayed()) << w << "x" << h;
                    }
                }
            }
        }
    }
}

}  // namespace
