// The board: its layout, reset, the box tables, the conflict test's walk
// order and the acceptance of recognised givens.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "SolverTestBoards.h"
#include "solver/BoxTables.h"

namespace {

// 21 ints are one for value, ten for distance and ten for candidate, which leaves no padding. Byte
// comparisons of cells therefore see only real fields.
static_assert(sizeof(SolverCell) == 21 * sizeof(int));
static_assert(offsetof(SolverCell, distance) == 1 * sizeof(int));
static_assert(offsetof(SolverCell, candidate) == 11 * sizeof(int));
// Pins stepCount directly behind the 81 cells, with no gap between them.
static_assert(offsetof(CSudokuSolver, stepCount) == 81 * sizeof(SolverCell));

TEST(Board, ResetClearsEverythingAndAllowsEveryDigit) {
    CSudokuSolver board;
    // Fills every int with a nonzero pattern first, so a field that Reset skips fails the test
    // instead of passing on memory that happened to be zero.
    std::memset(&board, 0x5A, sizeof board);
    board.Reset();
    for (const SolverCell& cell : board.cells) {
        EXPECT_EQ(cell.value, 0);
        // Index 0 is not a digit: its flag ends at 0, while flags 1 to 9 end at 1.
        EXPECT_EQ(cell.candidate[0], 0);
        for (int v = 0; v < 10; ++v) EXPECT_EQ(cell.distance[v], 0);
        for (int v = 1; v < 10; ++v) EXPECT_EQ(cell.candidate[v], 1);
    }
    EXPECT_EQ(board.stepCount, 0);
}

TEST(BoxTables, FollowTheirFormulasAndExamples) {
    // k / 9 is the box and k % 9 the cell within it, both row by row. For k = 50, box 5 and cell 5
    // give column 3 * 2 + 2 = 8 and row 3 * 1 + 1 = 4.
    for (int k = 0; k < 81; ++k) {
        EXPECT_EQ(BoxOrderCol[k], 3 * ((k / 9) % 3) + (k % 9) % 3) << k;
        EXPECT_EQ(BoxOrderRow[k], 3 * (k / 27) + (k % 9) / 3) << k;
    }
    // Each triple is index, column, row, with the column first. Literal values also catch a
    // mistake shared by the tables and the formulas above.
    const int examples[][3] = {{0, 0, 0}, {3, 0, 1}, {9, 3, 0}, {27, 0, 3}, {80, 8, 8}};
    for (const auto& e : examples) {
        EXPECT_EQ(BoxOrderCol[e[0]], e[1]) << e[0];
        EXPECT_EQ(BoxOrderRow[e[0]], e[2]) << e[0];
    }
    // Both bounds are inclusive: i = 4 gives 3 and 5.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(BoxRangeFirst[i], 3 * (i / 3));
        EXPECT_EQ(BoxRangeLast[i], 3 * (i / 3) + 2);
    }
}

struct Placed {
    int row, col, value;
};

struct ConflictCase {
    const char* name;
    std::vector<Placed> givens;
    int row, col;                // the cell asked about: the first given
    int foundRow, foundCol;      // -1: none
};

// Every case places its digits on an empty board and asks about the first.
const ConflictCase kConflictCases[] = {
    {"none", {{4, 4, 7}, {4, 0, 6}, {0, 4, 6}, {3, 3, 6}}, 4, 4, -1, -1},
    {"same digit elsewhere does not count", {{4, 4, 7}, {0, 0, 7}, {8, 8, 7}}, 4, 4, -1, -1},
    {"row, lowest column first", {{4, 4, 7}, {4, 8, 7}, {4, 2, 7}}, 4, 4, 4, 2},
    {"row before column", {{4, 4, 7}, {0, 4, 7}, {4, 8, 7}}, 4, 4, 4, 8},
    {"column, lowest row first", {{4, 4, 7}, {8, 4, 7}, {1, 4, 7}}, 4, 4, 1, 4},
    {"column before box", {{4, 4, 7}, {3, 3, 7}, {8, 4, 7}}, 4, 4, 8, 4},
    {"box walk, other row and column", {{4, 4, 7}, {5, 3, 7}}, 4, 4, 5, 3},
    {"box walk row by row", {{4, 4, 7}, {5, 3, 7}, {3, 5, 7}}, 4, 4, 3, 5},
    {"box walk within a row by column", {{0, 0, 2}, {1, 2, 2}, {1, 1, 2}}, 0, 0, 1, 1},
    {"corner box from its last cell", {{8, 8, 9}, {6, 6, 9}}, 8, 8, 6, 6},
};

// Compares addresses, so the first match in walk order must be returned, not just some clash. The
// asked cell holds the digit too and must not be reported as its own conflict.
TEST(FindConflict, WalksRowThenColumnThenBox) {
    for (const ConflictCase& c : kConflictCases) {
        CSudokuSolver board;
        board.Reset();
        for (const Placed& p : c.givens) board.cells[9 * p.row + p.col].value = p.value;
        const SolverCell* found = board.FindConflict(c.row, c.col);
        const SolverCell* expected = c.foundRow < 0 ? nullptr : &board.cells[9 * c.foundRow + c.foundCol];
        EXPECT_EQ(found, expected) << c.name;
        EXPECT_EQ(board.IsValid(c.row, c.col), expected ? 0 : 1) << c.name;
    }
}

TEST(Board, CopyValuesIsRowMajor) {
    CSudokuSolver board;
    board.Reset();
    // Values run 0 to 9, so empty cells are copied as well. A column-major copy would fail: out[1]
    // would be 9, taken from cell 9.
    for (int i = 0; i < 81; ++i) board.cells[i].value = i % 10;
    int out[81];
    board.CopyValues(out);
    for (int i = 0; i < 81; ++i) EXPECT_EQ(out[i], i % 10);
}

// Conflict-free givens on the diagonal of boxes and beyond: 1..9 on the
// main diagonal, then a second band that clashes with nothing.
std::vector<Placed> FreeGivens(int count) {
    static const Placed kAll[] = {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 4}, {4, 4, 5}, {5, 5, 6},
                                  {6, 6, 7}, {7, 7, 8}, {8, 8, 9}, {0, 3, 2}, {1, 4, 3}, {2, 5, 1},
                                  {3, 6, 5}, {4, 7, 6}, {5, 8, 4}};
    // Copies the first count entries, so count must lie between 0 and 15; more would read past the
    // array.
    return std::vector<Placed>(kAll, kAll + count);
}

// 11 and 12 sit on either side of the threshold.
TEST(HasEnoughGivens, NeedsMoreThanElevenConflictFreeGivens) {
    struct Case {
        const char* name;
        std::vector<Placed> givens;
        int expected;
    } cases[] = {
        {"empty", {}, 0},
        {"11", FreeGivens(11), 0},
        {"12", FreeGivens(12), 1},
        {"15", FreeGivens(15), 1},
    };
    for (Case& c : cases) {
        CSudokuSolver board;
        board.Reset();
        for (const Placed& p : c.givens) board.cells[9 * p.row + p.col].value = p.value;
        EXPECT_EQ(board.HasEnoughGivens(), c.expected) << c.name;
    }
}

TEST(HasEnoughGivens, OneConflictRejectsWhateverTheCount) {
    // A full solution whose last row holds 1 twice.
    CSudokuSolver board;
    // The clashing 1s are at (8, 4) and (8, 8). With 81 givens the count is ample, so only the
    // conflict can cause the 0.
    LoadBoard(board, "812753649943682175675491283154237896369845721287169534521974368438526917796318451");
    EXPECT_EQ(board.HasEnoughGivens(), 0);

    board.Reset();
    for (const Placed& p : FreeGivens(15)) board.cells[9 * p.row + p.col].value = p.value;
    // Row 7 and column 6 hold no other 9, so only the box part of the conflict test can find this
    // clash.
    board.cells[9 * 7 + 6].value = 9;  // box of (8, 8), which holds 9
    EXPECT_EQ(board.HasEnoughGivens(), 0);
}

}  // namespace
