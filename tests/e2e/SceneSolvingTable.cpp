// End to end: rendered frames of known puzzles through the one per-frame pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Puzzles.h"
#include "SceneSolving.h"

namespace {

struct Puzzle {
    std::string givens;
    std::string solution;
};

Puzzle LoadPuzzle(const std::string& set, size_t index) {
    return {LoadPuzzleLines(set + ".txt").at(index), LoadPuzzleLines(set + ".solutions.txt").at(index)};
}

struct Row {
    const char* name;
    bool mustSolve;
    const char* set;  // puzzle set and index: easy and medium ones, which the
    int index;        // search finishes whatever order earlier frames left it in
    std::function<void(SceneOptions&)> pose;
};

void Size(SceneOptions& o, int w, int h) {
    o.width = w;
    o.height = h;
}

// Rows that must be solved: close up or a page that leaves a desk margin in
// the frame, bold faces, cells of 36 pixels or more, turned up to about eight
// degrees. The others are allowed to fail (the reason in the name where one
// frame of a condition that usually reads is misread); when one is solved
// anyway its grid and painting are checked all the same.
const Row kRows[] = {
    {"640x480 upright", true, "easy", 0, [](SceneOptions&) {}},
    {"640x480 turned -8 noise 2", true, "medium", 2, [](SceneOptions& o) { o.rotationDegrees = -8, o.noise = 2; }},
    {"640x480 turned 8", true, "easy", 3, [](SceneOptions& o) { o.rotationDegrees = 8; }},
    {"640x480 grid 80%", true, "medium", 4, [](SceneOptions& o) { o.gridFraction = 0.8, o.rotationDegrees = -2; }},
    {"640x480 32 bits turned -3", true, "easy", 26, [](SceneOptions& o) { o.bitsPerPixel = 32, o.rotationDegrees = -3; }},
    {"1280x720 P052 bold turned 3", true, "easy", 6,
     [](SceneOptions& o) { Size(o, 1280, 720), o.fontFamily = "P052", o.rotationDegrees = 3; }},
    {"1280x720 Nimbus Sans bold turned 6", true, "medium", 7,
     [](SceneOptions& o) { Size(o, 1280, 720), o.fontFamily = "Nimbus Sans", o.rotationDegrees = 6; }},
    {"1920x1080 32 bits turned -3", true, "easy", 8,
     [](SceneOptions& o) { Size(o, 1920, 1080), o.bitsPerPixel = 32, o.rotationDegrees = -3; }},
    {"640x480 tilted about the vertical 8", true, "easy", 9, [](SceneOptions& o) { o.tiltX = 8; }},
    {"640x480 tilted about the horizontal -8", true, "easy", 10, [](SceneOptions& o) { o.tiltY = -8; }},
    {"1280x720 tilted both ways, turned 5", true, "medium", 11,
     [](SceneOptions& o) { Size(o, 1280, 720), o.tiltX = -6, o.tiltY = 6, o.rotationDegrees = 5; }},
    {"1280x720 on a desk, grid 55%", true, "easy", 27,
     [](SceneOptions& o) { Size(o, 1280, 720), o.onDesk = true, o.gridFraction = 0.55, o.rotationDegrees = -3; }},
    {"640x480 blurred 1.5", true, "easy", 28, [](SceneOptions& o) { o.blur = 1.5, o.rotationDegrees = -2; }},
    {"640x480 uneven light", true, "easy", 14, [](SceneOptions& o) { o.unevenLight = 0.5, o.rotationDegrees = -4; }},
    {"800x600 off centre", true, "medium", 16,
     [](SceneOptions& o) { Size(o, 800, 600), o.offsetX = 0.06, o.offsetY = -0.05, o.rotationDegrees = -6; }},

    {"640x480 32 bits turned 4, a given misread", false, "easy", 1,
     [](SceneOptions& o) { o.bitsPerPixel = 32, o.rotationDegrees = 4; }},
    {"640x480 blurred, not read", false, "easy", 13, [](SceneOptions& o) { o.blur = 1.0, o.rotationDegrees = 3; }},
    {"800x600 C059 bold turned -5", false, "easy", 5,
     [](SceneOptions& o) { Size(o, 800, 600), o.fontFamily = "C059", o.rotationDegrees = -5; }},
    {"1280x720 C059 bold", false, "easy", 29, [](SceneOptions& o) { Size(o, 1280, 720), o.fontFamily = "C059"; }},
    {"1280x720 turned 10", false, "easy", 15, [](SceneOptions& o) { Size(o, 1280, 720), o.rotationDegrees = 10; }},
    {"1280x720 turned -10", false, "easy", 30, [](SceneOptions& o) { Size(o, 1280, 720), o.rotationDegrees = -10; }},
    {"1280x720 on a desk, paper to the frame's edge", false, "easy", 12,
     [](SceneOptions& o) { Size(o, 1280, 720), o.onDesk = true, o.gridFraction = 0.65, o.rotationDegrees = 2; }},
    {"320x240 cells of 19 pixels", false, "easy", 17, [](SceneOptions& o) { Size(o, 320, 240); }},
    {"640x480 turned 25", false, "easy", 18, [](SceneOptions& o) { o.rotationDegrees = 25; }},
    {"640x480 turned -25", false, "easy", 19, [](SceneOptions& o) { o.rotationDegrees = -25; }},
    {"1920x1080 turned 20", false, "easy", 20, [](SceneOptions& o) { Size(o, 1920, 1080), o.rotationDegrees = 20; }},
    {"640x480 small page on a desk", false, "easy", 21,
     [](SceneOptions& o) { o.onDesk = true, o.gridFraction = 0.35, o.rotationDegrees = -12; }},
    {"640x480 heavy noise", false, "easy", 22, [](SceneOptions& o) { o.noise = 8; }},
    {"640x480 DejaVu Sans regular", false, "easy", 23,
     [](SceneOptions& o) { o.fontFamily = "DejaVu Sans", o.bold = false; }},
    {"640x480 grid to the frame's edge", false, "easy", 24, [](SceneOptions& o) { o.gridFraction = 0.97; }},
    {"640x480 tilted 20, turned 15", false, "easy", 25,
     [](SceneOptions& o) { o.tiltX = 20, o.tiltY = -15, o.rotationDegrees = 15; }},
};

SceneOptions Render(const Row& row, const Puzzle& p) {
    SceneOptions o;
    o.givens = p.givens;
    o.noise = 1;
    o.seed = static_cast<uint32_t>(row.index + 1);
    row.pose(o);
    return o;
}

double CellPixels(const SceneOptions& o) { return o.gridFraction * o.height / 9; }

}  // namespace

TEST(SceneSolving, TableOfRenderedFrames) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Puzzle p = LoadPuzzle(row.set, row.index);
        const SceneOptions o = Render(row, p);
        const SceneVerdict v = SolveScene(o, p.solution, 2);
        EXPECT_TRUE(v.frameIntact);
        if (row.mustSolve) {
            EXPECT_TRUE(v.solved);
            EXPECT_TRUE(v.givensRight);
            EXPECT_TRUE(v.solutionRight);
        } else if (!(v.solved && v.givensRight)) {
            continue;
        }
        // The grid found lies on the drawn one, and the solution is painted
        // into every empty cell and nowhere outside the grid.
        EXPECT_LE(v.cornerError, std::max(3.0, 0.15 * CellPixels(o)));
        EXPECT_EQ(v.emptyCellsPainted, v.emptyCells);
        EXPECT_EQ(v.strayPixels, 0);
    }
}

// A regression shows as a share below the floor. The floors lie a little
// under the shares the long sweep (SolveSweep.cpp) measured for the same
// conditions; these are its first 20 frames.
TEST(SceneSolving, ShareSolvedStaysAboveItsFloor) {
    struct Condition {
        const char* name;
        double floor;
        std::function<void(SceneOptions&)> apply;
    };
    const Condition conditions[] = {
        {"close up 640x480", 0.7, [](SceneOptions&) {}},
        {"close up 1280x720", 0.75, [](SceneOptions& o) { Size(o, 1280, 720); }},
        {"turned 8", 0.85, [](SceneOptions& o) { o.rotationDegrees = 8; }},
        {"turned -8", 0.6, [](SceneOptions& o) { o.rotationDegrees = -8; }},
        {"desk 1280x720, grid 55%", 0.65, [](SceneOptions& o) { Size(o, 1280, 720), o.onDesk = true, o.gridFraction = 0.55; }},
        {"Nimbus Sans bold", 0.55, [](SceneOptions& o) { o.fontFamily = "Nimbus Sans"; }},
        {"32 bits", 0.7, [](SceneOptions& o) { o.bitsPerPixel = 32; }},
    };
    for (const Condition& c : conditions) {
        const SolveShares s = MeasureShares(c.apply, 20);
        RecordProperty(c.name, static_cast<int>(100 * s.right));
        EXPECT_GE(s.right, c.floor) << c.name;
    }
}

// The page held still, then one frame that reads as another puzzle (a
// misread, a page swapped for a moment): the display keeps the solution that
// most recent frames agreed on.
TEST(SceneSolving, OneDifferentFrameDoesNotChangeTheSolutionShown) {
    const Puzzle held = LoadPuzzle("easy", 1), other = LoadPuzzle("easy", 2);
    SceneOptions steady;
    steady.givens = held.givens;
    steady.noise = 1;
    SceneOptions odd = steady;
    odd.givens = other.givens;
    odd.rotationDegrees = 3;
    ASSERT_TRUE(SolveScene(steady, held.solution).AllRight());
    ASSERT_TRUE(SolveScene(odd, other.solution).AllRight());

    PipelineSession session;
    const DisplayOptions display;
    for (const SceneOptions* o : {&steady, &steady, &steady, &odd}) {
        RenderedScene frame = RenderPuzzleScene(*o);
        EXPECT_TRUE(RunFramePipeline(frame.View(), display, Engine::Classic, session).solved);
    }
    std::string shown;
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) shown += static_cast<char>('0' + session.classic.FinalSolution[9 * row + col]);
    EXPECT_EQ(shown, held.solution);
}
