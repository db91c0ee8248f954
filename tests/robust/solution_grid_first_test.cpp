// A live picture whose first grid is a fully printed one (yesterday's
// solution) and today's puzzle beside it comes into view later: the engine
// must not stay with the full grid it found first.
#include <gtest/gtest.h>

#include <string>

#include "Puzzles.h"
#include "scene/PuzzleScene.h"
#include "vision/RobustEngine.h"

namespace {

struct Video {
    const char* name;
    double driftPerFrame;  // share of the width the page moves each frame
};

TEST(RobustSolutionGridFirst, ThePuzzleBesideItIsFoundWithinAFewFrames) {
    const auto puzzles = LoadSolvedPuzzles({"easy", "medium"});
    ASSERT_GE(puzzles.size(), 2u);
    const SolvedPuzzle& today = puzzles[0];
    const SolvedPuzzle& yesterday = puzzles[1];
    SceneOptions o;
    o.width = 960;
    o.height = 540;
    o.gridFraction = 0.5;
    o.offsetX = -0.15;
    o.rotationDegrees = 3;
    o.noise = 1.5;
    o.neighbourPuzzles = 1;
    o.neighbourScale = 0.85;
    o.neighbourGivens = yesterday.solution;
    o.givens = today.givens;

    for (const Video v : {Video{"still", 0.0}, Video{"moving", 0.002}}) {
        SCOPED_TRACE(v.name);
        vision::RobustSession session;
        vision::RobustDisplay display;
        auto frame = [&](int i, ScenePrint print) {
            SceneOptions f = o;
            f.print = print;
            f.offsetX += v.driftPerFrame * i;
            f.seed = uint32_t(1 + i);
            Frame picture = RenderPuzzleScene(f);
            return vision::RunRobustFrame(picture.View(), display, session);
        };
        // the puzzle's place still blank: only the full grid to find, and
        // nothing to claim on it
        int i = 0;
        for (; i < 3; ++i) {
            const vision::RobustOutcome out = frame(i, ScenePrint::Blank);
            if (i == 0) {
                ASSERT_TRUE(out.gridFound);
            }
            EXPECT_FALSE(out.solved) << "frame " << i;
        }
        // then the puzzle is printed beside it
        int solvedAt = -1;
        std::string solution;
        for (; i < 9 && solvedAt < 0; ++i) {
            const vision::RobustOutcome out = frame(i, ScenePrint::Sudoku);
            if (out.solved) solvedAt = i, solution = out.solution;
        }
        ASSERT_GE(solvedAt, 0) << "the full grid kept";
        EXPECT_LE(solvedAt, 5) << "found " << solvedAt - 2 << " frames after it showed";
        EXPECT_EQ(solution, today.solution);
    }
}

// Held up alone, yesterday's solution is searched past every frame and still
// followed: found in every frame (a fresh search alone misses it now and
// then), never claimed.
TEST(RobustSolutionGridFirst, AFullGridAloneStaysFoundAndUnclaimed) {
    const auto puzzles = LoadSolvedPuzzles({"easy"});
    ASSERT_GE(puzzles.size(), 2u);
    // the full grid where the last test has it, the puzzle's place blank
    SceneOptions o;
    o.width = 960;
    o.height = 540;
    o.gridFraction = 0.5;
    o.offsetX = -0.15;
    o.rotationDegrees = 3;
    o.noise = 1.5;
    o.print = ScenePrint::Blank;
    o.neighbourPuzzles = 1;
    o.neighbourScale = 0.85;
    o.neighbourGivens = puzzles[1].solution;
    vision::RobustSession session;
    int found = 0;
    for (int i = 0; i < 30; ++i) {
        SceneOptions f = o;
        f.seed = uint32_t(1 + i);
        Frame picture = RenderPuzzleScene(f);
        const vision::RobustOutcome out = vision::RunRobustFrame(picture.View(), vision::RobustDisplay{}, session);
        found += out.gridFound;
        EXPECT_FALSE(out.solved) << "frame " << i;
    }
    EXPECT_EQ(found, 30);
}

}  // namespace
