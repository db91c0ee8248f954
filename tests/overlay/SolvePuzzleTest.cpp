// The solving step: FinalSolution through the history, and the two solution displays.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "OverlayFixture.h"
#include "Puzzles.h"
#include "solver/SolutionHistory.h"

namespace {

// Checks what solving leaves behind in the session, its history and the frame. The solving tests
// load a board into the solver's cells, call SolvePuzzle and compare the results with known
// solutions; the last test fills FinalSolution directly and only draws it. Expected frames are
// painted digit by digit, so kBlue must equal the colour the displays use.
constexpr int kBlue = 0x070746;

class SolvePuzzleTest : public testing::Test {
protected:
    // The first puzzle is the one solved; the second one's solution stands in for an older result.
    // A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        const auto puzzles = LoadPuzzleLines("easy.txt");
        const auto solutions = LoadPuzzleLines("easy.solutions.txt");
        ASSERT_GE(puzzles.size(), 2u);
        ASSERT_GE(solutions.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            Digits(puzzles[i], givens[i]);
            Digits(solutions[i], solved[i]);
        }
    }
    static void Digits(const std::string& line, int out[81]) {
        // Any character other than 1 to 9 becomes 0, an empty cell. The line must hold 81
        // characters, as its length is not checked.
        for (int i = 0; i < 81; ++i) out[i] = line[i] >= '1' && line[i] <= '9' ? line[i] - '0' : 0;
    }
    static void Load(Canvas& canvas, const int board[81]) {
        for (int i = 0; i < 81; ++i) canvas.analyzer->solver.cells[i].value = board[i];
    }
    // The frame with the digits drawn one by one, as the displays should.
    static std::vector<uint8_t> Painted(const int digits[81]) {
        // Size, fill and grid must match the canvases in the tests, because whole pixel buffers
        // are compared.
        Canvas canvas(200, 200);
        canvas.SetGrid(10, 10, 20);
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) canvas.analyzer->DrawDigit(r, c, kBlue, digits[9 * r + c]);
        return canvas.frame.pixels;
    }

    // Outlives the canvases, which are locals of the test bodies and whose analyzers work in it.
    ClassicSession session;
    int givens[2][81];
    int solved[2][81];
};

TEST_F(SolvePuzzleTest, ASolvedBoardBecomesTheFinalSolution) {
    Canvas canvas(200, 200, session);
    Load(canvas, givens[0]);
    EXPECT_EQ(1, canvas.analyzer->SolvePuzzle());
    EXPECT_TRUE(std::equal(solved[0], solved[0] + 81, session.FinalSolution));
    EXPECT_TRUE(std::equal(solved[0], solved[0] + 81, session.solutionHistory.slots[0].values));
    EXPECT_EQ(1u, session.solutionHistory.slots[0].count);
}

TEST_F(SolvePuzzleTest, TheHistoryMayPreferAnEarlierSolution) {
    int earlier[81];
    for (int i = 0; i < 2; ++i) {
        std::copy(solved[1], solved[1] + 81, earlier);
        // Two entries for solved[1] stand against one for this frame's solution. The array is
        // refilled each time, so both calls receive the same board.
        session.solutionHistory.AddAndChoose(earlier);
    }
    Canvas canvas(200, 200, session);
    canvas.SetGrid(10, 10, 20);
    canvas.options.showRecentSolution = 1;
    Load(canvas, givens[0]);
    EXPECT_EQ(1, canvas.analyzer->SolvePuzzle());
    EXPECT_TRUE(std::equal(solved[1], solved[1] + 81, session.FinalSolution));
    // The recent display shows this frame's own solution.
    EXPECT_EQ(Painted(solved[0]), canvas.frame.pixels);
}

TEST_F(SolvePuzzleTest, AFailedSolveKeepsTheFinalSolutionAndShowsNothingRecent) {
    // Row 0 holds 1..8, and 9 sits in column 8 higher up: no place for 9.
    int board[81] = {};
    for (int c = 0; c < 8; ++c) board[c] = c + 1;
    // No two givens clash; the board fails only because cell (0, 8), the last free one in row 0,
    // cannot take the 9.
    board[9 * 4 + 8] = 9;
    std::copy(solved[1], solved[1] + 81, session.FinalSolution);
    Canvas canvas(200, 200, session);
    canvas.SetGrid(10, 10, 20);
    canvas.options.showRecentSolution = 1;
    Load(canvas, board);
    const auto before = canvas.frame.pixels;
    EXPECT_EQ(0, canvas.analyzer->SolvePuzzle());
    EXPECT_TRUE(std::equal(solved[1], solved[1] + 81, session.FinalSolution));
    EXPECT_EQ(before, canvas.frame.pixels);
    EXPECT_EQ(0u, session.solutionHistory.slots[0].count);
}

TEST_F(SolvePuzzleTest, FinalSolutionIsDrawnOnlyWhenItsDisplayIsOn) {
    std::copy(solved[0], solved[0] + 81, session.FinalSolution);
    // Both analyzers share one session, so only the display option differs.
    Canvas off(200, 200, session), on(200, 200, session);
    off.SetGrid(10, 10, 20);
    on.SetGrid(10, 10, 20);
    on.options.showFinalSolution = 1;
    const auto blank = off.frame.pixels;
    off.analyzer->DrawFinalSolution();
    on.analyzer->DrawFinalSolution();
    EXPECT_EQ(blank, off.frame.pixels);
    EXPECT_EQ(Painted(solved[0]), on.frame.pixels);
}

}  // namespace
