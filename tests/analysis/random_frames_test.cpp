// Runs the whole per-frame pipeline over many random frames of many sizes, so
// the sanitizer build catches any stage reading or writing outside its buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Puzzles.h"
#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"
#include "pipeline/FramePipeline.h"

namespace {

// A fixed seed makes one build draw the same frames on each run, so a failure can be repeated. An
// added or removed draw changes the frames after it. Each test builds its own instance and so
// starts with a fresh session.
struct RandomFrames {
    PipelineSession session;  // the history carries over from frame to frame
    std::mt19937 rng{424242};
    std::vector<std::string> puzzles = LoadPuzzleLines("easy.txt");

    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    double Real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }

    void Noise(Frame& f) {
        for (uint8_t& b : f.pixels) b = static_cast<uint8_t>(rng());
    }

    // A printed grid at a random pose, possibly partly outside the frame, with
    // the givens of a puzzle in the overlay's font, or blots standing in for digits.
    void Puzzle(Frame& f) {
        // With no puzzles loaded the draw is skipped and blots take the digits' place, so the
        // empty list is not indexed below.
        const bool digits = !puzzles.empty() && Pick(0, 1);
        FillFrame(f, Pick(0, 3) ? 0xF0F0F0 : static_cast<uint32_t>(rng()) & 0xFFFFFF);
        const double side = Real(0.3, 1.2) * std::min(f.width, f.height);
        const double cell = side / 9;
        const double cx = f.width * Real(0.3, 0.7), cy = f.height * Real(0.3, 0.7);
        // Two poses in three tilt by at most 4 degrees, the rest by up to 35.
        const double turn = (Pick(0, 2) ? Real(-4, 4) : Real(-35, 35)) * 3.14159265358979 / 180;
        const double c = std::cos(turn), s = std::sin(turn);
        std::vector<int> blots(81);
        for (int& b : blots) b = !digits && Pick(0, 2) == 0 ? Pick(1, 4) : 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                // Turns the pixel back into grid coordinates counted in cells, with the centre at
                // 4.5. Without tilt and with 20-pixel cells, a pixel 90 to the right of cx gets u
                // = 9, the last line.
                const double u = ((x - cx) * c + (y - cy) * s) / cell + 4.5;
                const double v = (-(x - cx) * s + (y - cy) * c) / cell + 4.5;
                if (u < -0.05 || v < -0.05 || u > 9.05 || v > 9.05) continue;
                const double du = std::abs(u - std::round(u)), dv = std::abs(v - std::round(v));
                const double thick = 0.06;
                const bool majorU = static_cast<int>(std::round(u)) % 3 == 0;
                const bool majorV = static_cast<int>(std::round(v)) % 3 == 0;
                bool ink = du < (majorU ? thick : thick / 2) || dv < (majorV ? thick : thick / 2);
                // The margin lets u and v run from -0.05 to 9.05; the clamp keeps the index within
                // the 81 blots.
                const int cu = std::min(8, std::max(0, static_cast<int>(u)));
                const int cv = std::min(8, std::max(0, static_cast<int>(v)));
                const int blot = blots[cv * 9 + cu];
                const double fu = u - cu, fv = v - cv;
                if (blot == 1) ink |= std::abs(fu - 0.5) < 0.08 && fv > 0.2 && fv < 0.8;  // a stroke
                if (blot == 2) ink |= std::abs(fv - 0.5) < 0.08 && fu > 0.25 && fu < 0.75;
                if (blot == 3) ink |= std::abs(std::hypot(fu - 0.5, fv - 0.5) - 0.25) < 0.07;  // a ring
                if (blot == 4) ink |= std::abs(fu - fv) < 0.1 && fu > 0.2 && fu < 0.8;
                if (ink) SetPixel(f, x, y, Pick(0, 9) ? 0x101010 : 0x606060);
            }
        if (!digits) return;
        DisplayOptions plain;
        plain.smallFont = Pick(0, 3) == 0;
        CFrameAnalyzer painter(f.bitsPerPixel, f.pixels.data(), f.width, f.height, &plain);
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10; ++col) {
                // The reverse of the mapping above: corner (0, 0) starts 4.5 cells before the
                // centre on both axes and is turned by the same angle, so the digits follow the
                // printed lines.
                const double u = col - 4.5, v = r - 4.5;
                painter.gridPoints.at(r, col) =
                    FramePoint{static_cast<int32_t>(std::lround(cx + cell * (u * c - v * s))),
                               static_cast<int32_t>(std::lround(cy + cell * (u * s + v * c)))};
            }
        const std::string& givens = puzzles[Pick(0, static_cast<int>(puzzles.size()) - 1)];
        // Text rows go in from row 8 downwards: character 10 lands in row 7, column 1. Characters
        // other than 1 to 9 draw nothing, and a line must hold at least 81 characters.
        for (int i = 0; i < 81; ++i)
            if (givens[i] >= '1' && givens[i] <= '9') painter.DrawDigit(8 - i / 9, i % 9, 0x101010, givens[i] - '0');
    }

    DisplayOptions Options(bool all) {
        DisplayOptions o;
        auto flag = [&] { return all ? 1 : Pick(0, 3) == 0; };
        o.showBlackPixels = flag();
        o.showWhitePixels = flag();
        o.showRotation = flag();
        o.showRectSearch = flag();
        o.showRect = flag();
        o.showLineSearch = flag();
        o.showGridLines = flag();
        const int display = Pick(0, 3);  // at most one of the three digit displays
        o.showOcr = display == 1;
        o.showRecentSolution = display == 2;
        o.showFinalSolution = display == 3 || all;
        o.smallFont = Pick(0, 1);
        return o;
    }

    // A failed ASSERT leaves only this call, so the test's loop goes on with the next frame.
    void Run(int width, int height, bool puzzle, bool allOverlays) {
        const int bits = Pick(0, 1) ? 32 : 24;
        Frame f = SolidFrame(width, height, bits, 0);
        f.pixels.reserve(1);  // an empty frame still has a pixel pointer
        if (puzzle && width > 0 && height > 0)
            Puzzle(f);
        else
            Noise(f);
        // Overwrites what the previous frame left, so there are digits to show even when nothing
        // was solved.
        for (int& v : session.classic.FinalSolution) v = Pick(0, 9);
        const size_t size = f.pixels.size();
        const FrameOutcome outcome = RunFramePipeline(f.View(), Options(allOverlays), Engine::Classic, session);
        ASSERT_TRUE(outcome.analysed) << width << " x " << height;
        ASSERT_EQ(f.pixels.size(), size);
        if (outcome.rotationFound) {
            ASSERT_GE(outcome.rotation.angle, 60);
            ASSERT_LE(outcome.rotation.angle, 120);
        }
        // Each line is an implication: a grid needs a rotation, read cells need a grid, a solution
        // needs accepted givens.
        ASSERT_TRUE(outcome.rotationFound || !outcome.gridFound);
        ASSERT_TRUE(outcome.gridFound || !outcome.cellsRead);
        ASSERT_TRUE(outcome.givensAccepted || !outcome.solved);
        for (int v : outcome.givens) {
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 9);
        }
    }
};

}  // namespace

TEST(RandomFrames, TinyFrames) {
    RandomFrames r;
    // Sides from 0 to 13 include empty frames and both sides of 7, below which a seventh of the
    // side is 0.
    for (int i = 0; i < 400; ++i) r.Run(r.Pick(0, 13), r.Pick(0, 13), r.Pick(0, 1), i % 5 == 0);
}

TEST(RandomFrames, ThinAndOddFrames) {
    RandomFrames r;
    const int sizes[][2] = {{1, 500}, {500, 1}, {13, 400}, {400, 13}, {12, 12}, {2, 3000}, {3001, 2}};
    for (const auto& s : sizes)
        for (int i = 0; i < 4; ++i) r.Run(s[0], s[1], i % 2, i == 3);
    // Setting the lowest bit makes the width odd: 200 becomes 201.
    for (int i = 0; i < 120; ++i) r.Run(r.Pick(7, 200) | 1, r.Pick(12, 160), i % 3 != 0, i % 4 == 0);
}

TEST(RandomFrames, PuzzlesAtManyPoses) {
    RandomFrames r;
    for (int i = 0; i < 160; ++i) r.Run(r.Pick(120, 420), r.Pick(100, 320), true, i % 3 == 0);
}

TEST(RandomFrames, OneLargeFrame) {
    RandomFrames r;
    // Both frames share one session, so the second meets the history left by the first.
    r.Run(4000, 3000, true, true);
    r.Run(4000, 3000, true, false);
}
