// Bounded depth-first search over SearchOrder, the solve loop and the shuffle.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "solver/HouseMasks.h"
#include "solver/SearchOrder.h"
#include "solver/SudokuSolver.h"

int CSudokuSolver::Solve() {
    for (;;) {
        if (FillNakedSingles()) return 1;
        if (!FillHiddenSingle()) break;
    }
    if (!CheckPlaceable()) return 0;
    BuildSearchOrder();

    int result = 0;
    for (int tries = 0; tries < kTries;) {
        stepCount = 0;
        result = Search(-1);
        ++tries;
        if (stepCount < kStepLimit) break;
        // Also after the last try: the changed order serves the next frame.
        ShuffleSearchOrder();
    }
    return result;
}

void CSudokuSolver::BuildSearchOrder() {
    if (g_searchOrderFilled) return;
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) SearchOrder[9 * row + col] = {col, row};
    g_searchOrderFilled = true;
}

// The search visits positions depth + 1 .. 80 one call each, a call per
// position and per digit tried, and counts a step for every call below 81.
// Here the recursion is unrolled into a loop over the empty positions only:
// moving from one empty position to the next costs as many steps as the
// calls in between would (the filled positions, then the empty one), and a
// move that would pass the limit fails with the count the first failing call
// leaves behind. Digits are tried in ascending order, skipping cleared
// candidates and digits the row, column or box already holds, exactly as
// the call-per-position search does.
int CSudokuSolver::Search(int depth) {
    const int start = depth + 1;
    if (start == 81) return 1;
    if (start < 0 || start > 81) return 0;
    BuildSearchOrder();

    HouseMasks masks(cells);
    uint8_t cellAt[81];       // board index of the k-th empty position
    uint16_t candidates[81];  // its candidate flags that are not 0
    int cost[82];             // steps to reach the k-th empty position (k = count: the end)
    int count = 0, previous = start - 1;
    for (int p = start; p < 81; ++p) {
        const int index = 9 * SearchOrder[p].row + SearchOrder[p].col;
        const SolverCell& cell = cells[index];
        if (cell.value != 0) continue;
        cellAt[count] = static_cast<uint8_t>(index);
        uint16_t mask = 0;
        for (int v = 1; v <= 9; ++v)
            if (cell.candidate[v] != 0) mask |= static_cast<uint16_t>(1u << v);
        candidates[count] = mask;
        cost[count++] = p - previous;
        previous = p;
    }
    cost[count] = 80 - previous;  // the call past position 80 takes no step

    auto advance = [this](int steps) {
        if (stepCount > kStepLimit - steps) {
            stepCount = std::max(stepCount, kStepLimit) + 1;
            return false;
        }
        stepCount += steps;
        return true;
    };

    if (!advance(cost[0])) return 0;
    if (count == 0) return 1;

    uint16_t* rowMask[81];
    uint16_t* colMask[81];
    uint16_t* boxMask[81];
    for (int k = 0; k < count; ++k) {
        rowMask[k] = &masks.row[cellAt[k] / 9];
        colMask[k] = &masks.col[cellAt[k] % 9];
        boxMask[k] = &masks.box[BoxOfCell(cellAt[k])];
    }

    uint16_t untried[81];
    uint16_t placed[81];
    int k = 0;
    untried[0] = candidates[0] & ~(*rowMask[0] | *colMask[0] | *boxMask[0]);
    for (;;) {
        if (untried[k] == 0) {
            // Every digit tried: the cell stays empty; back to the previous one.
            if (k == 0) return 0;
            --k;
            *rowMask[k] &= ~placed[k];
            *colMask[k] &= ~placed[k];
            *boxMask[k] &= ~placed[k];
            continue;
        }
        const uint16_t bit = untried[k] & -untried[k];
        untried[k] ^= bit;
        if (!advance(cost[k + 1])) continue;
        if (k + 1 == count) {
            placed[k] = bit;
            for (int j = 0; j < count; ++j) cells[cellAt[j]].value = std::countr_zero(placed[j]);
            return 1;
        }
        placed[k] = bit;
        *rowMask[k] |= bit;
        *colMask[k] |= bit;
        *boxMask[k] |= bit;
        ++k;
        untried[k] = candidates[k] & ~(*rowMask[k] | *colMask[k] | *boxMask[k]);
    }
}

void CSudokuSolver::ShuffleSearchOrder() {
    BuildSearchOrder();
    std::srand(static_cast<unsigned>(ShuffleSeconds()));
    int p = 0;
    for (int i = 0; i < 81; ++i) {
        if (cells[9 * SearchOrder[i].row + SearchOrder[i].col].value == 0) {
            p = i;
            break;
        }
    }
    // Twelve draws; the last one has no effect.
    for (int swap = 0; swap < kSwaps; ++swap) {
        const int q = std::rand() % 81;
        std::swap(SearchOrder[p], SearchOrder[q]);
        p = std::rand() % 81;
    }
}
