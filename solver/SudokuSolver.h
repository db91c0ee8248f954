// The 9 x 9 board that recognition writes and the solver fills: per cell its
// digit, the classifier's distances and the candidate flags; propagation,
// bounded search and the repair of clashing givens.
#pragma once

#include <cstdint>

inline constexpr int kRuledOut = 2147483647;  // distance of a digit ruled out for a cell

// 21 ints, in this order.
struct SolverCell {
    int value;          // 0 = empty, else 1..9
    int distance[10];   // classifier distance per digit; [0] unused
    int candidate[10];  // 1 while the digit is possible; [0] unused, 0
};

// Cells row-major: cell (row, col) at 9 * row + col.
class CSudokuSolver {
public:
    void Reset();
    SolverCell* FindConflict(int row, int col);
    int IsValid(int row, int col);
    void CopyValues(int out[81]);
    int FillNakedSingles();
    int FillHiddenSingle();
    int CheckPlaceable();
    int HasEnoughGivens();
    int Solve();
    void BuildSearchOrder();
    int Search(int depth);
    void ShuffleSearchOrder();
    void ResolveConflicts();

    SolverCell cells[81];
    int stepCount;
};
