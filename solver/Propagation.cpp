// Constraint propagation: naked singles, hidden singles and the placeability
// check, on row, column and box masks derived from the cells.
#include <bit>

#include "solver/BoxTables.h"
#include "solver/HouseMasks.h"
#include "solver/SudokuSolver.h"

int CSudokuSolver::FillNakedSingles() {
    HouseMasks masks(cells);
    for (;;) {
        bool changed = false, full = true;
        // Row-major, so digits placed earlier in a pass count for later cells.
        for (int i = 0; i < 81; ++i) {
            SolverCell& cell = cells[i];
            if (cell.value != 0) continue;
            const uint16_t candidates = CandidateMask(cell);
            const uint16_t used = masks.Used(i);
            for (uint16_t bad = candidates & used; bad; bad &= bad - 1)
                cell.candidate[std::countr_zero(bad)] = 0;
            const uint16_t valid = candidates & ~used;
            if (std::popcount(valid) == 1) {
                cell.value = std::countr_zero(valid);
                masks.Add(i, valid);
                changed = true;
            } else {
                full = false;
            }
        }
        if (!changed) return full ? 1 : 0;
    }
}

namespace {

// Digits that exactly one of the house's cells can still take.
struct SingleTracker {
    uint16_t once = 0, twice = 0;
    void Add(uint16_t mask) {
        twice |= once & mask;
        once |= mask;
    }
    uint16_t Single() const { return once & ~twice; }
};

}  // namespace

int CSudokuSolver::FillHiddenSingle() {
    uint16_t open[81];  // candidates of the empty cells
    for (int i = 0; i < 81; ++i) open[i] = cells[i].value == 0 ? CandidateMask(cells[i]) : 0;

    SingleTracker rows[9], cols[9], boxes[9];
    for (int i = 0; i < 81; ++i) {
        rows[i / 9].Add(open[i]);
        cols[i % 9].Add(open[i]);
        boxes[BoxOfCell(i)].Add(open[i]);
    }

    // Digit by digit, rows before columns before boxes: the first house
    // with a single cell for the digit gets it.
    for (int d = 1; d <= 9; ++d) {
        const uint16_t bit = static_cast<uint16_t>(1u << d);
        for (int row = 0; row < 9; ++row) {
            if (!(rows[row].Single() & bit)) continue;
            for (int col = 0; col < 9; ++col)
                if (open[9 * row + col] & bit) return cells[9 * row + col].value = d, 1;
        }
        for (int col = 0; col < 9; ++col) {
            if (!(cols[col].Single() & bit)) continue;
            for (int row = 0; row < 9; ++row)
                if (open[9 * row + col] & bit) return cells[9 * row + col].value = d, 1;
        }
        for (int box = 0; box < 9; ++box) {
            if (!(boxes[box].Single() & bit)) continue;
            for (int k = 9 * box; k < 9 * box + 9; ++k) {
                const int i = 9 * BoxOrderRow[k] + BoxOrderCol[k];
                if (open[i] & bit) return cells[i].value = d, 1;
            }
        }
    }
    return 0;
}

// Only the result is observable, so the houses are checked all at once
// rather than digit by digit.
int CSudokuSolver::CheckPlaceable() {
    uint16_t rows[9] = {}, cols[9] = {}, boxes[9] = {};
    for (int i = 0; i < 81; ++i) {
        const SolverCell& cell = cells[i];
        const uint16_t held = cell.value == 0 ? CandidateMask(cell) : DigitBit(cell.value);
        rows[i / 9] |= held;
        cols[i % 9] |= held;
        boxes[BoxOfCell(i)] |= held;
    }
    for (int h = 0; h < 9; ++h)
        if (rows[h] != kAllDigits || cols[h] != kAllDigits || boxes[h] != kAllDigits) return 0;
    return 1;
}
