// The bounded search and the solve loop: the step limit to the step, tries
// and shuffles, and what a solve leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "Puzzles.h"
#include "SolverTestBoards.h"

namespace {

class Search : public SolverTest {};

void Propagate(CSudokuSolver& board) {
    for (;;) {
        if (board.FillNakedSingles()) return;
        if (!board.FillHiddenSingle()) return;
    }
}

void SetOrder(SearchPosition* order, bool& filled, const int (&cells)[81]) {
    for (int p = 0; p < 81; ++p) order[p] = {cells[p] % 9, cells[p] / 9};
    filled = true;
}

const std::string kSolution = LoadPuzzleLines("famous.solutions.txt")[0];

// A full board costs one step per position; the call past 80 costs none.
TEST_F(Search, StepLimitIsTakenButNotPassed) {
    CSudokuSolver board;
    LoadBoard(board, kSolution);
    struct Case {
        int before, result, after;
    } cases[] = {
        {0, 1, 81},
        {CSudokuSolver::kStepLimit - 81, 1, CSudokuSolver::kStepLimit},          // the 600000th step
        {CSudokuSolver::kStepLimit - 80, 0, CSudokuSolver::kStepLimit + 1},      // the 600001st fails
        {CSudokuSolver::kStepLimit + 5, 0, CSudokuSolver::kStepLimit + 6},       // past it: one more each call
    };
    for (const Case& c : cases) {
        board.stepCount = c.before;
        EXPECT_EQ(board.Search(-1, search), c.result) << c.before;
        EXPECT_EQ(board.stepCount, c.after) << c.before;
    }
    board.stepCount = 7;
    EXPECT_EQ(board.Search(80, search), 1);
    EXPECT_EQ(board.stepCount, 7);
    EXPECT_EQ(board.Search(75, search), 1);
    EXPECT_EQ(board.stepCount, 12);
}

// A hard puzzle (printed as below) and a search order crafted so that the
// search finds its solution at exactly the 600000th step: its propagated
// cells are spread between the empty ones so that they are passed exactly
// often enough.
const std::string kExactPuzzle =
    "....4.....8.7..4...5...6.32.....2.......5.....9...3..7..8.1....4..8..62...1.....3";
const int kExactOrder[81] = {20, 22, 28, 32, 35, 40, 50, 55, 56, 59, 61, 62, 64, 66, 69, 76, 0,
                             1,  3,  4,  5,  6,  7,  10, 11, 13, 14, 18, 19, 21, 23, 15, 24, 25,
                             26, 27, 29, 12, 30, 9,  31, 33, 34, 36, 37, 38, 39, 41, 8,  42, 2,
                             43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54, 57, 58, 17, 60, 63, 16,
                             65, 67, 68, 70, 71, 72, 73, 74, 75, 77, 78, 79, 80};

TEST_F(Search, SolutionAtTheLastAllowedStep) {
    SetOrder(search.SearchOrder, search.searchOrderFilled, kExactOrder);
    CSudokuSolver board;
    LoadBoard(board, kExactPuzzle);
    Propagate(board);
    const CSudokuSolver propagated = board;

    board.stepCount = 0;
    EXPECT_EQ(board.Search(-1, search), 1);
    EXPECT_EQ(board.stepCount, CSudokuSolver::kStepLimit);
    const std::string solved = BoardLine(board.cells);
    EXPECT_EQ(solved.find('.'), std::string::npos);

    // One step later the same search is cut off, and leaves the board as it was.
    board = propagated;
    board.stepCount = 1;
    EXPECT_EQ(board.Search(-1, search), 0);
    EXPECT_GT(board.stepCount, CSudokuSolver::kStepLimit);
    EXPECT_EQ(0, std::memcmp(board.cells, propagated.cells, sizeof board.cells));
}

// Found at the 600000th step counts as cut off: the order is shuffled and a
// second try runs over the now full board in 81 steps.
TEST_F(Search, SolveCountsTheLastStepAsCutOff) {
    SetOrder(search.SearchOrder, search.searchOrderFilled, kExactOrder);
    CSudokuSolver board;
    LoadBoard(board, kExactPuzzle);
    EXPECT_EQ(board.Solve(search), 1);
    EXPECT_EQ(board.stepCount, 81);

    PlainSudokuSolver full;
    LoadBoard(full, BoardLine(board.cells));
    SetOrder(PlainSearchOrder, g_plainSearchOrderFilled, kExactOrder);
    full.ShuffleSearchOrder(search);
    EXPECT_TRUE(SameOrders(search));
    EXPECT_FALSE(RowMajor(search.SearchOrder));
}

TEST_F(Search, BoardFilledByPropagationLeavesSearchAlone) {
    CSudokuSolver board;
    LoadBoard(board, LoadPuzzleLines("easy.txt")[0]);
    board.stepCount = 1234;
    EXPECT_EQ(board.Solve(search), 1);
    EXPECT_EQ(BoardLine(board.cells), LoadPuzzleLines("easy.solutions.txt")[0]);
    EXPECT_EQ(board.stepCount, 1234);
    EXPECT_FALSE(search.searchOrderFilled);
}

TEST_F(Search, FirstSearchFillsTheOrderRowMajorOnce) {
    CSudokuSolver board;
    board.Reset();
    board.BuildSearchOrder(search);
    EXPECT_TRUE(search.searchOrderFilled);
    EXPECT_TRUE(RowMajor(search.SearchOrder));
    std::swap(search.SearchOrder[0], search.SearchOrder[80]);
    board.BuildSearchOrder(search);
    EXPECT_EQ(search.SearchOrder[0].col, 8);
    EXPECT_EQ(search.SearchOrder[0].row, 8);
}

// One wrong given that neither propagation nor the placeability check sees:
// the search exhausts its choices well within the limit, in one try.
TEST_F(Search, ExhaustedSearchMakesNoSecondTry) {
    const std::string unsolvable =
        ".46.5..71.3...7....7.2...8.6....5....856..1..3.......88....4..5..2...394...7.28..";
    CSudokuSolver board;
    LoadBoard(board, unsolvable);
    CSudokuSolver propagated = board;
    Propagate(propagated);
    ASSERT_EQ(propagated.CheckPlaceable(), 1);

    EXPECT_EQ(board.Solve(search), 0);
    EXPECT_GT(board.stepCount, 0);
    EXPECT_LT(board.stepCount, CSudokuSolver::kStepLimit);
    EXPECT_TRUE(RowMajor(search.SearchOrder));
    EXPECT_EQ(0, std::memcmp(board.cells, propagated.cells, sizeof board.cells));
}

// A hard puzzle that no order close to row-major finishes: three cut-off
// tries, three shuffles (the last for the next frame), the board left as
// propagation made it.
TEST_F(Search, ThreeCutOffTriesShuffleThreeTimes) {
    const std::string hard = LoadPuzzleLines("hard.txt")[383];
    CSudokuSolver board;
    LoadBoard(board, hard);
    CSudokuSolver propagated = board;
    Propagate(propagated);

    EXPECT_EQ(board.Solve(search), 0);
    EXPECT_GT(board.stepCount, CSudokuSolver::kStepLimit);
    EXPECT_EQ(0, std::memcmp(board.cells, propagated.cells, sizeof board.cells));

    PlainSudokuSolver plain;
    std::memcpy(plain.cells, propagated.cells, sizeof plain.cells);
    plain.BuildSearchOrder(search);
    for (int i = 0; i < 3; ++i) plain.ShuffleSearchOrder(search);
    EXPECT_TRUE(SameOrders(search));
}

int ChangedEntries(const SearchPosition* a, const SearchPosition* b) {
    int changed = 0;
    for (int i = 0; i < 81; ++i) changed += a[i].col != b[i].col || a[i].row != b[i].row;
    return changed;
}

bool IsPermutation(const SearchPosition* order) {
    std::set<int> cells;
    for (int i = 0; i < 81; ++i)
        if (order[i].col >= 0 && order[i].col < 9 && order[i].row >= 0 && order[i].row < 9)
            cells.insert(9 * order[i].row + order[i].col);
    return cells.size() == 81;
}

TEST_F(Search, ShufflesAreSmallReproducibleAndAccumulate) {
    CSudokuSolver board;
    board.Reset();
    board.BuildSearchOrder(search);
    SearchPosition previous[81];
    std::set<std::string> seen;
    for (int n = 0; n < 50; ++n) {
        std::memcpy(previous, search.SearchOrder, sizeof previous);
        g_testSeconds = 1000 + n;
        board.ShuffleSearchOrder(search);
        EXPECT_LE(ChangedEntries(previous, search.SearchOrder), 12);
        EXPECT_TRUE(IsPermutation(search.SearchOrder));
        seen.insert(std::string(reinterpret_cast<const char*>(search.SearchOrder), sizeof search.SearchOrder));
    }
    EXPECT_EQ(seen.size(), 50u);  // every shuffle moved the accumulated order on

    // The same second draws the same positions.
    search.Reset();
    board.BuildSearchOrder(search);
    ResetPlainSearchOrder();
    PlainSudokuSolver plain;
    plain.Reset();
    plain.BuildSearchOrder(search);
    g_testSeconds = 424242;
    board.ShuffleSearchOrder(search);
    plain.ShuffleSearchOrder(search);
    EXPECT_TRUE(SameOrders(search));
}

// The first swap moves the first empty cell of the order, or position 0 on
// a full board, to the first drawn position.
TEST_F(Search, FirstSwapStartsAtTheFirstEmptyPosition) {
    for (const bool full : {true, false}) {
        // A second whose first draw is not touched by the later swaps.
        std::time_t seconds = 1;
        int q = 0;
        for (;; ++seconds) {
            std::srand(static_cast<unsigned>(seconds));
            int draws[12];
            for (int& d : draws) d = std::rand() % 81;
            q = draws[0];
            bool untouched = q != 0 && q != 5;
            for (int i = 1; i < 11; ++i) untouched = untouched && draws[i] != q && draws[i] != 0 && draws[i] != 5;
            if (untouched) break;
        }
        search.Reset();
        CSudokuSolver board;
        LoadBoard(board, kSolution);
        board.BuildSearchOrder(search);
        if (!full) {
            for (int p = 5; p < 81; p += 7) board.cells[p].value = 0;  // row-major: position 5 is the first empty
        }
        const int p = full ? 0 : 5;
        g_testSeconds = seconds;
        board.ShuffleSearchOrder(search);
        EXPECT_EQ(search.SearchOrder[q].col, p % 9) << full;
        EXPECT_EQ(search.SearchOrder[q].row, p / 9) << full;
        EXPECT_EQ(search.SearchOrder[p].col, q % 9) << full;
        EXPECT_EQ(search.SearchOrder[p].row, q / 9) << full;
    }
}

TEST_F(Search, WallClockReseedsWithoutATestClock) {
    search.shuffleClock = nullptr;
    const std::time_t before = std::time(nullptr);
    const std::time_t now = search.ShuffleSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

}  // namespace
