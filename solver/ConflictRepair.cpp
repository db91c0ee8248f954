// Repair of two equal givens in a house: the cell whose next-best digit is
// nearer to its current one changes to it.
#include "solver/SudokuSolver.h"

namespace {

// The digit other than a at the smallest distance strictly above a's own
// (lowest digit among equal gaps), or a itself with gap kRuledOut when none
// qualifies. Gaps are taken in 64 bits: distances are the classifier's and
// are never trusted not to overflow a difference.
int NextBestDigit(const SolverCell& cell, int a, long long& gap) {
    gap = kRuledOut;
    int best = a;
    for (int t = 1; t <= 9; ++t) {
        if (t == a || cell.distance[t] <= cell.distance[a]) continue;
        const long long g = static_cast<long long>(cell.distance[t]) - cell.distance[a];
        if (g < gap) {
            gap = g;
            best = t;
        }
    }
    return best;
}

}  // namespace

void CSudokuSolver::ResolveConflicts() {
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 9; ++col) {
            SolverCell& x = cells[9 * row + col];
            const int a = x.value;
            if (a < 1 || a > 9) continue;  // empty (or not a digit)
            SolverCell* y = FindConflict(row, col);
            if (!y) continue;
            long long gapX, gapY;
            const int digitX = NextBestDigit(x, a, gapX);
            const int digitY = NextBestDigit(*y, a, gapY);
            // Y gives way on equal gaps.
            SolverCell& loser = gapX < gapY ? x : *y;
            loser.distance[a] = kRuledOut;
            loser.value = gapX < gapY ? digitX : digitY;
        }
    }
}
