// Remembered searches: a board searched before is replayed exactly; cut-off
// searches and other search orders are never replayed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Puzzles.h"
#include "SolverTestBoards.h"
#include "solver/SearchMemo.h"

namespace {

// The board as the search starts on it: propagated, order built.
SearchKey PropagatedKey(CSudokuSolver board, SearchState& search) {
    for (;;) {
        if (board.FillNakedSingles()) break;
        if (!board.FillHiddenSingle()) break;
    }
    board.BuildSearchOrder(search);
    return SearchKey::Of(board, search.SearchOrder);
}

class SearchMemo : public SolverTest {};

TEST_F(SearchMemo, ASecondSolveOfTheSameBoardReplaysTheFirst) {
    const std::string puzzle = LoadPuzzleLines("hard.txt").at(0);
    CSudokuSolver first;
    LoadBoard(first, puzzle);
    const CSudokuSolver given = first;
    ASSERT_EQ(first.Solve(search), 1);
    ASSERT_GT(first.stepCount, 0);

    SearchOutcome outcome;
    ASSERT_TRUE(search.memo.Recall(PropagatedKey(given, search), outcome));
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.stepCount, first.stepCount);

    CSudokuSolver second = given;
    ASSERT_EQ(second.Solve(search), 1);
    EXPECT_EQ(second.stepCount, first.stepCount);
    EXPECT_EQ(std::memcmp(second.cells, first.cells, sizeof first.cells), 0);

    // The plain solver, which remembers nothing, agrees.
    PlainSudokuSolver plain;
    LoadBoard(plain, puzzle);
    ASSERT_EQ(plain.Solve(search), 1);
    EXPECT_EQ(plain.stepCount, first.stepCount);
    EXPECT_EQ(BoardLine(plain.cells), BoardLine(first.cells));
}

TEST_F(SearchMemo, AnotherOrderOrAResetIsNotReplayed) {
    CSudokuSolver board;
    LoadBoard(board, LoadPuzzleLines("hard.txt").at(1));
    const CSudokuSolver given = board;
    ASSERT_EQ(board.Solve(search), 1);

    SearchOutcome outcome;
    std::swap(search.SearchOrder[0], search.SearchOrder[80]);
    EXPECT_FALSE(search.memo.Recall(PropagatedKey(given, search), outcome));
    std::swap(search.SearchOrder[0], search.SearchOrder[80]);
    EXPECT_TRUE(search.memo.Recall(PropagatedKey(given, search), outcome));

    search.Reset();
    EXPECT_FALSE(search.memo.Recall(PropagatedKey(given, search), outcome));
}

TEST_F(SearchMemo, ACutOffSearchIsNeverRemembered) {
    // Cut off in all three tries from a row-major order with the fixture's clock.
    CSudokuSolver board;
    LoadBoard(board, LoadPuzzleLines("famous.txt").at(1));
    const SearchKey before = PropagatedKey(board, search);
    EXPECT_EQ(board.Solve(search), 0);

    SearchOutcome outcome;
    EXPECT_FALSE(search.memo.Recall(before, outcome));
    EXPECT_FALSE(search.memo.Recall(PropagatedKey(board, search), outcome));
}

}  // namespace
