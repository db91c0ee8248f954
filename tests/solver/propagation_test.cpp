// Propagation: naked singles pass by pass, hidden singles in digit and house
// order, and the placeability check.
#include <gtest/gtest.h>

#include <string>

#include "Puzzles.h"
#include "SolverTestBoards.h"

namespace {

CSudokuSolver EmptyBoard() {
    CSudokuSolver board;
    board.Reset();
    return board;
}

TEST(Propagation, EmptyBoardFindsNothingAndStaysPlaceable) {
    CSudokuSolver board = EmptyBoard();
    const CSudokuSolver before = board;
    EXPECT_EQ(board.FillNakedSingles(), 0);
    EXPECT_EQ(board.FillHiddenSingle(), 0);
    EXPECT_EQ(board.CheckPlaceable(), 1);
    EXPECT_EQ(0, std::memcmp(&board, &before, sizeof board));
}

TEST(FillNakedSingles, NinthCellOfARowInTheFirstPass) {
    CSudokuSolver board = EmptyBoard();
    for (int col = 0; col < 8; ++col) board.cells[9 * 2 + col].value = col + 1;
    EXPECT_EQ(board.FillNakedSingles(), 0);
    const SolverCell& ninth = board.cells[9 * 2 + 8];
    EXPECT_EQ(ninth.value, 9);
    for (int v = 1; v <= 8; ++v) EXPECT_EQ(ninth.candidate[v], 0) << v;
    // Only digits that clash with the board lose their flag: (5, 4) sees
    // just the 5 above it in its column.
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(board.cells[9 * 5 + 4].candidate[v], v == 5 ? 0 : 1) << v;
}

// A digit placed earlier in a pass counts for the cells visited later: a
// chain down column 0 is filled in one call, and the flags left on empty
// cells are exactly the digits that fit.
TEST(FillNakedSingles, RepeatsUntilFullAndKeepsOnlyFittingFlags) {
    const std::string solution = LoadPuzzleLines("easy.solutions.txt")[0];
    std::string holes = solution;
    for (int i : {0, 10, 20, 30, 40, 50, 60, 70, 80, 3, 13, 23}) holes[i] = '.';
    CSudokuSolver board;
    LoadBoard(board, holes);
    EXPECT_EQ(board.FillNakedSingles(), 1);
    EXPECT_EQ(BoardLine(board.cells), solution);

    const std::string puzzle = LoadPuzzleLines("medium.txt")[0];
    LoadBoard(board, puzzle);
    EXPECT_EQ(board.FillNakedSingles(), 0);
    for (int i = 0; i < 81; ++i) {
        SolverCell& cell = board.cells[i];
        if (cell.value != 0) continue;
        for (int v = 1; v <= 9; ++v) {
            cell.value = v;
            EXPECT_EQ(cell.candidate[v], board.IsValid(i / 9, i % 9)) << i << " digit " << v;
        }
        cell.value = 0;
    }
}

// Clears digit d from the flags of every cell of a house except one.
enum House { kRow, kCol, kBox };
void LeaveOneCell(CSudokuSolver& board, House house, int index, int d, int keepRow, int keepCol) {
    for (int i = 0; i < 81; ++i) {
        const int row = i / 9, col = i % 9;
        const bool inside = house == kRow ? row == index : house == kCol ? col == index
                                                                          : 3 * (row / 3) + col / 3 == index;
        if (inside && !(row == keepRow && col == keepCol)) board.cells[i].candidate[d] = 0;
    }
}

TEST(FillHiddenSingle, DigitFirstThenRowsColumnsBoxes) {
    struct Single {
        House house;
        int index, digit, row, col;
    };
    struct Case {
        const char* name;
        std::vector<Single> singles;
        int row, col, digit;  // the one placed
    } cases[] = {
        {"row", {{kRow, 3, 5, 3, 6}}, 3, 6, 5},
        {"column", {{kCol, 2, 5, 7, 2}}, 7, 2, 5},
        {"box", {{kBox, 4, 7, 5, 4}}, 5, 4, 7},
        {"row before column", {{kCol, 2, 5, 7, 2}, {kRow, 3, 5, 3, 6}}, 3, 6, 5},
        {"column before box", {{kBox, 0, 5, 1, 1}, {kCol, 7, 5, 4, 7}}, 4, 7, 5},
        {"lower digit first", {{kRow, 3, 5, 3, 6}, {kCol, 2, 2, 7, 2}}, 7, 2, 2},
        {"boxes in order", {{kBox, 6, 7, 7, 1}, {kBox, 2, 7, 1, 7}}, 1, 7, 7},
    };
    for (const Case& c : cases) {
        CSudokuSolver board = EmptyBoard();
        for (const Single& s : c.singles) LeaveOneCell(board, s.house, s.index, s.digit, s.row, s.col);
        CSudokuSolver expected = board;
        expected.cells[9 * c.row + c.col].value = c.digit;
        EXPECT_EQ(board.FillHiddenSingle(), 1) << c.name;
        EXPECT_EQ(0, std::memcmp(&board, &expected, sizeof board)) << c.name;
    }
}

TEST(FillHiddenSingle, FilledCellsDoNotCount) {
    CSudokuSolver board = EmptyBoard();
    // Row 0: digit 4 possible only in (0, 8) among the empty cells; (0, 0)
    // holds 6 and still has its flag for 4.
    LeaveOneCell(board, kRow, 0, 4, 0, 8);
    board.cells[0].value = 6;
    board.cells[0].candidate[4] = 1;
    EXPECT_EQ(board.FillHiddenSingle(), 1);
    EXPECT_EQ(board.cells[8].value, 4);
}

TEST(CheckPlaceable, EveryDigitNeedsAPlaceInEveryHouse) {
    struct Case {
        const char* name;
        House house;
        int index;
        bool placeDigit;  // put the digit into the house's first cell
        int expected;
    } cases[] = {
        {"excluded from a column", kCol, 5, false, 0},
        {"excluded from a row", kRow, 8, false, 0},
        {"excluded from a box", kBox, 4, false, 0},
        {"placed in the column instead", kCol, 5, true, 1},
    };
    for (const Case& c : cases) {
        CSudokuSolver board = EmptyBoard();
        LeaveOneCell(board, c.house, c.index, 6, -1, -1);
        if (c.placeDigit) board.cells[c.index].value = 6;  // (0, 5) for the column case
        EXPECT_EQ(board.CheckPlaceable(), c.expected) << c.name;
    }
    // A filled cell's flags do not stand in for its digit.
    CSudokuSolver board = EmptyBoard();
    LeaveOneCell(board, kRow, 0, 3, 0, 0);
    board.cells[0].value = 9;
    EXPECT_EQ(board.CheckPlaceable(), 0);
}

}  // namespace
