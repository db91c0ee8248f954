// The board itself: reset, the conflict test and the acceptance of the givens.
#include "solver/SudokuSolver.h"

#include "solver/BoxTables.h"

void CSudokuSolver::Reset() {
    for (SolverCell& cell : cells) {
        cell.value = 0;
        for (int v = 0; v < 10; ++v) {
            cell.distance[v] = 0;
            cell.candidate[v] = v == 0 ? 0 : 1;
        }
    }
    stepCount = 0;
}

// The walk order decides which of several equal cells is returned.
SolverCell* CSudokuSolver::FindConflict(int row, int col) {
    const int v = cells[9 * row + col].value;
    for (int c = 0; c < 9; ++c)
        if (c != col && cells[9 * row + c].value == v) return &cells[9 * row + c];
    for (int r = 0; r < 9; ++r)
        if (r != row && cells[9 * r + col].value == v) return &cells[9 * r + col];
    // The box's own row and column were covered above.
    for (int r = BoxRangeFirst[row]; r <= BoxRangeLast[row]; ++r) {
        if (r == row) continue;
        for (int c = BoxRangeFirst[col]; c <= BoxRangeLast[col]; ++c)
            if (c != col && cells[9 * r + c].value == v) return &cells[9 * r + c];
    }
    return nullptr;
}

int CSudokuSolver::IsValid(int row, int col) { return FindConflict(row, col) == nullptr ? 1 : 0; }

void CSudokuSolver::CopyValues(int out[81]) {
    for (int i = 0; i < 81; ++i) out[i] = cells[i].value;
}

int CSudokuSolver::HasEnoughGivens() {
    int count = 0;
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) {
            if (cells[9 * row + col].value == 0) continue;
            if (!IsValid(row, col)) return 0;
            ++count;
        }
    }
    return count > 11 ? 1 : 0;
}
