// Solver test helpers: puzzle lines onto boards as the camera hands them
// over, boards back to reading order, and a fixture that starts every test
// with unfilled search orders and a fixed shuffle clock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "PlainSudokuSolver.h"
#include "solver/SearchState.h"
#include "solver/SudokuSolver.h"

// Printed row i (reading order) becomes board row 8 - i; '.' or '0' is empty.
template <typename Solver>
void LoadBoard(Solver& solver, const std::string& line) {
    solver.Reset();
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const char ch = line[9 * i + j];
            solver.cells[9 * (8 - i) + j].value = ch >= '1' && ch <= '9' ? ch - '0' : 0;
        }
}

// The board in reading order, '.' for empty.
inline std::string BoardLine(const SolverCell* cells) {
    std::string line(81, '.');
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const int v = cells[9 * (8 - i) + j].value;
            if (v >= 1 && v <= 9) line[9 * i + j] = static_cast<char>('0' + v);
        }
    return line;
}

inline std::time_t g_testSeconds = 1700000000;
inline std::time_t TestClock() { return g_testSeconds; }

inline bool SameOrders(const SearchState& search) {
    return std::memcmp(search.SearchOrder, PlainSearchOrder, sizeof search.SearchOrder) == 0 &&
           search.searchOrderFilled == g_plainSearchOrderFilled;
}

inline bool RowMajor(const SearchPosition* order) {
    for (int i = 0; i < 81; ++i)
        if (order[i].col != i % 9 || order[i].row != i / 9) return false;
    return true;
}

class SolverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlainSearchOrder();
        g_testSeconds = 1700000000;
        search.shuffleClock = TestClock;
        g_plainShuffleClock = TestClock;
    }
    void TearDown() override { g_plainShuffleClock = nullptr; }

    SearchState search;  // the product solver's order, memo and clock
};
