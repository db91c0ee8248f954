// The 9 x 9 board that recognition writes and the solver fills: per cell its
// digit, the classifier's distances and the candidate flags; propagation,
// bounded search and the repair of clashing givens.
#pragma once

#include <cstdint>

struct SearchState;

inline constexpr int kRuledOut = 2147483647;  // distance of a digit ruled out for a cell

// 21 ints, in this order.
struct SolverCell {
    int value;          // 0 = empty, else 1..9
    int distance[10];   // classifier distance per digit; [0] unused
    int candidate[10];  // 1 while the digit is possible; [0] unused, 0
};

// Cells row-major: cell (row, col) at 9 * row + col.
//
// The board keeps no state besides `cells` and `stepCount`: recognition
// writes values and distances straight into the cells, so every operation
// derives its row, column and box masks from the cells when it starts.
class CSudokuSolver {
public:
    static constexpr int kStepLimit = 600000;  // steps per search try
    static constexpr int kTries = 3;           // search tries per solve
    static constexpr int kSwaps = 6;           // swaps per shuffle

    void Reset();
    // The first other cell of the row, then the column, then the box that
    // holds the same value as cell (row, col); nullptr if there is none.
    SolverCell* FindConflict(int row, int col);
    int IsValid(int row, int col);
    void CopyValues(int out[81]);
    // Naked singles until nothing changes; 1 when the board is then full.
    int FillNakedSingles();
    // Places one digit that has a single possible cell in a house; 1 if it did.
    // Only valid directly after FillNakedSingles.
    int FillHiddenSingle();
    // 1 when every digit is placed or still possible in every house.
    int CheckPlaceable();
    // 1 when the givens are conflict-free and more than 11.
    int HasEnoughGivens();
    // Propagation, then up to three bounded searches; 1 when the board is full.
    // The search order, its memo and its clock come from `search`, which
    // outlives the board.
    int Solve(SearchState& search);
    void BuildSearchOrder(SearchState& search);
    // Fills the positions of SearchOrder after depth; the first call passes -1.
    // Counts one step per position visited (not the one past the end) and
    // fails every call beyond kStepLimit.
    int Search(int depth, SearchState& search);
    // Reseeds from the shuffle clock and makes six random swaps of SearchOrder.
    void ShuffleSearchOrder(SearchState& search);
    // One row-major pass: of two equal givens, the one whose next-best digit
    // is nearer gives way to it.
    void ResolveConflicts();

    SolverCell cells[81];
    int stepCount;
};
