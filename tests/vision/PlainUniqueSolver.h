// The solution counter written plainly: the oracle for vision::SolveUnique.
// Backtracking over the empty cell with the fewest digits its row, column
// and box allow, digits in order, to the second solution; no deductions.
#pragma once

#include "vision/UniqueSolver.h"

namespace plain {

// Whether v may stand in cell of b, looking at every other cell of its houses.
inline bool Allowed(const vision::Board& b, int cell, int v) {
    const int r = cell / 9, c = cell % 9;
    for (int i = 0; i < 9; ++i) {
        if (i != c && b[9 * r + i] == v) return false;
        if (i != r && b[9 * i + c] == v) return false;
        const int br = 3 * (r / 3) + i / 3, bc = 3 * (c / 3) + i % 3;
        if ((br != r || bc != c) && b[9 * br + bc] == v) return false;
    }
    return true;
}

struct Counter {
    vision::Board b{};
    bool used[27][10] = {};  // rows, columns, boxes: digit present
    vision::UniqueResult out;

    static int Box(int cell) { return 3 * (cell / 27) + (cell % 9) / 3; }

    bool Free(int cell, int v) const {
        return !used[cell / 9][v] && !used[9 + cell % 9][v] && !used[18 + Box(cell)][v];
    }

    void Set(int cell, int v, bool on) {
        used[cell / 9][v] = used[9 + cell % 9][v] = used[18 + Box(cell)][v] = on;
        b[cell] = on ? static_cast<uint8_t>(v) : 0;
    }

    void Count() {
        int best = -1, bestCount = 10;
        for (int cell = 0; cell < 81 && bestCount > 0; ++cell) {
            if (b[cell] != 0) continue;
            int n = 0;
            for (int v = 1; v <= 9; ++v) n += Free(cell, v);
            if (n < bestCount) {
                best = cell;
                bestCount = n;
            }
        }
        if (best < 0) {
            if (++out.solutions == 1) out.solution = b;
            return;
        }
        for (int v = 1; v <= 9 && out.solutions < 2; ++v) {
            if (!Free(best, v)) continue;
            Set(best, v, true);
            Count();
            Set(best, v, false);
        }
    }
};

inline vision::UniqueResult SolveUnique(const vision::Board& givens) {
    Counter counter;
    for (int cell = 0; cell < 81; ++cell)
        if (givens[cell] > 9 || (givens[cell] != 0 && !Allowed(givens, cell, givens[cell]))) return counter.out;
    for (int cell = 0; cell < 81; ++cell)
        if (givens[cell]) counter.Set(cell, givens[cell], true);
    counter.Count();
    return counter.out;
}

}  // namespace plain
