// Repair of equal givens: which of the two gives way, to which digit, and
// the single row-major pass.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "SolverTestBoards.h"

namespace {

// A given with its classifier distances: every digit at `rest` except the
// ones listed.
void Give(CSudokuSolver& board, int row, int col, int value,
          std::initializer_list<std::pair<int, int>> distances, int rest = 1000) {
    SolverCell& cell = board.cells[9 * row + col];
    cell.value = value;
    for (int t = 1; t <= 9; ++t) cell.distance[t] = rest;
    for (const auto& [digit, distance] : distances) cell.distance[digit] = distance;
}

const SolverCell& At(const CSudokuSolver& board, int row, int col) { return board.cells[9 * row + col]; }

CSudokuSolver Empty() {
    CSudokuSolver board;
    board.Reset();
    return board;
}

TEST(ResolveConflicts, NearerNextBestDigitGivesWay) {
    // X (0, 0): 5 at 100, 3 at 150 (gap 50); Y (0, 4): 5 at 100, 8 at 400 (gap 300).
    CSudokuSolver board = Empty();
    Give(board, 0, 0, 5, {{5, 100}, {3, 150}});
    Give(board, 0, 4, 5, {{5, 100}, {8, 400}});
    const SolverCell y = At(board, 0, 4);
    board.ResolveConflicts();
    EXPECT_EQ(At(board, 0, 0).value, 3);
    EXPECT_EQ(At(board, 0, 0).distance[5], kRuledOut);
    EXPECT_EQ(At(board, 0, 0).distance[3], 150);
    EXPECT_EQ(0, std::memcmp(&At(board, 0, 4), &y, sizeof y));
    EXPECT_EQ(board.HasEnoughGivens(), 0);  // only two givens, but no conflict left
    EXPECT_EQ(board.FindConflict(0, 0), nullptr);
}

TEST(ResolveConflicts, WhoGivesWayAndToWhat) {
    struct Case {
        const char* name;
        int value;
        std::initializer_list<std::pair<int, int>> x, y;
        int xRest, yRest;
        int xValue, yValue;  // after the repair
        bool xRuledOut, yRuledOut;
    } cases[] = {
        {"equal gaps: Y", 5, {{5, 100}, {3, 150}}, {{5, 100}, {8, 150}}, 1000, 1000, 5, 8, false, true},
        {"Y nearer", 5, {{5, 100}, {3, 400}}, {{5, 100}, {8, 150}}, 1000, 1000, 5, 8, false, true},
        {"lowest digit among equal gaps", 5, {{5, 100}, {7, 150}, {2, 150}}, {}, 1000, 900, 2, 5, true, false},
        {"a digit at the same distance does not count", 5, {{5, 100}, {1, 100}, {4, 120}}, {}, 1000, 900, 4, 5,
         true, false},
        {"a digit nearer than the value does not count", 5, {{5, 100}, {1, 10}, {6, 130}}, {}, 1000, 900, 6, 5,
         true, false},
        {"X without a next-best digit: Y", 5, {{5, 100}}, {{5, 100}, {8, 2000}}, 100, 100, 5, 8, false, true},
        // Only the gap is tested against 2147483647, not the digit's distance:
        // a ruled-out 1 lies 2147483547 above X's 5 and is taken.
        {"a ruled-out digit whose gap is below the mark is taken", 5, {{5, 100}, {1, kRuledOut}}, {{5, 100}}, 100,
         100, 1, 5, true, false},
        // Y keeps its digit and is X later in the walk, with X as its Y.
        {"neither has one: both keep their digit", 5, {{5, 100}}, {{5, 300}}, 100, 300, 5, 5, true, true},
        {"a digit read as 1 in a narrow box keeps it", 1, {{1, 0}, {7, 600}}, {{1, 200}, {7, 500}}, 900, 900, 1, 7,
         false, true},
    };
    for (const Case& c : cases) {
        CSudokuSolver board = Empty();
        const int value = c.value;
        Give(board, 2, 1, value, c.x, c.xRest);
        Give(board, 7, 1, value, c.y, c.yRest);  // same column
        board.ResolveConflicts();
        EXPECT_EQ(At(board, 2, 1).value, c.xValue) << c.name;
        EXPECT_EQ(At(board, 7, 1).value, c.yValue) << c.name;
        EXPECT_EQ(At(board, 2, 1).distance[value] == kRuledOut, c.xRuledOut) << c.name;
        EXPECT_EQ(At(board, 7, 1).distance[value] == kRuledOut, c.yRuledOut) << c.name;
    }
}

TEST(ResolveConflicts, UnrepairedConflictIsRejectedLater) {
    CSudokuSolver board = Empty();
    Give(board, 4, 4, 9, {}, 50);   // every digit at its own distance
    Give(board, 3, 3, 9, {}, 70);   // same box
    board.ResolveConflicts();
    EXPECT_EQ(At(board, 4, 4).value, 9);
    EXPECT_EQ(At(board, 3, 3).value, 9);
    // Y gives up only its distance, each in turn: (4, 4) while (3, 3) is X,
    // then (3, 3) when the walk reaches (4, 4).
    EXPECT_EQ(At(board, 3, 3).distance[9], kRuledOut);
    EXPECT_EQ(At(board, 4, 4).distance[9], kRuledOut);
    EXPECT_NE(board.FindConflict(4, 4), nullptr);
}

// Three 4s in row 0: X (0, 0) is paired with (0, 3), the first of the other
// two in column order; (0, 3) gives way to 6. The walk reaches (0, 3) with
// its new digit and finds nothing, then (0, 7), which is paired with (0, 0).
TEST(ResolveConflicts, ThreeEqualDigitsInARow) {
    CSudokuSolver board = Empty();
    Give(board, 0, 0, 4, {{4, 100}, {2, 500}});
    Give(board, 0, 3, 4, {{4, 100}, {6, 130}});
    Give(board, 0, 7, 4, {{4, 100}, {1, 120}});
    board.ResolveConflicts();
    EXPECT_EQ(At(board, 0, 3).value, 6);
    EXPECT_EQ(At(board, 0, 3).distance[4], kRuledOut);
    EXPECT_EQ(At(board, 0, 7).value, 1);
    EXPECT_EQ(At(board, 0, 7).distance[4], kRuledOut);
    EXPECT_EQ(At(board, 0, 0).value, 4);
    EXPECT_EQ(At(board, 0, 0).distance[4], 100);
}

// One pass: a cell that gave way is not looked at again for the clash its
// new digit makes with a cell the walk has already passed.
TEST(ResolveConflicts, OnePassOnly) {
    CSudokuSolver board = Empty();
    Give(board, 0, 0, 8, {{8, 100}, {1, 900}});
    Give(board, 1, 1, 5, {{5, 100}, {8, 110}});
    Give(board, 1, 6, 5, {{5, 100}, {2, 800}});
    board.ResolveConflicts();
    EXPECT_EQ(At(board, 1, 1).value, 8);  // gave way to 8, in the box of (0, 0)
    EXPECT_EQ(At(board, 1, 6).value, 5);
    EXPECT_EQ(At(board, 0, 0).value, 8);
    EXPECT_EQ(board.FindConflict(0, 0), &At(board, 1, 1));
    EXPECT_EQ(board.HasEnoughGivens(), 0);
}

// Huge or negative distances never overflow a gap.
TEST(ResolveConflicts, ExtremeDistances) {
    CSudokuSolver board = Empty();
    Give(board, 0, 0, 6, {{6, -2147483647 - 1}, {4, kRuledOut}}, -2147483647 - 1);
    Give(board, 0, 8, 6, {{6, 0}, {7, kRuledOut - 1}}, 0);
    board.ResolveConflicts();
    // X: gap 2^32 - 1 is not taken (no digit); Y: gap 2147483646, so Y gives way.
    EXPECT_EQ(At(board, 0, 0).value, 6);
    EXPECT_EQ(At(board, 0, 8).value, 7);
}

}  // namespace
