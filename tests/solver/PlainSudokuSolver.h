// The solver written plainly, one step after another with no shortcuts: the
// oracle the fast product solver is compared with (tests and benchmarks).
#pragma once

#include <cstdlib>
#include <ctime>

#include "solver/SearchState.h"
#include "solver/SudokuSolver.h"

// The plain solver's own search order and clock, so both solvers can run side
// by side; same layout and life as the product's.
inline SearchPosition PlainSearchOrder[81];
// The order and this flag live outside the class, so a shuffled order carries over to the next
// Solve, even on another solver object, until ResetPlainSearchOrder is called.
inline bool g_plainSearchOrderFilled = false;
// When null, the shuffle is seeded from std::time; a fixed clock makes it repeatable.
inline ShuffleClock g_plainShuffleClock = nullptr;

inline void ResetPlainSearchOrder() {
    for (SearchPosition& position : PlainSearchOrder) position = {0, 0};
    g_plainSearchOrderFilled = false;
}

class PlainSudokuSolver {
public:
    static constexpr int kStepLimit = 600000;
    static constexpr int kTries = 3;
    static constexpr int kSwaps = 6;

    // Turns a box-by-box index into a column: k / 9 is the box and k % 9 the place in it. For k =
    // 31, box 3 and place 4, BoxCol gives 1 and BoxRow gives 4.
    static int BoxCol(int k) { return 3 * ((k / 9) % 3) + (k % 9) % 3; }
    static int BoxRow(int k) { return 3 * (k / 27) + (k % 9) / 3; }

    SolverCell& Cell(int row, int col) { return cells[9 * row + col]; }

    // Must run before a board is loaded: it clears the values, makes digits 1 to 9 candidates
    // again and sets stepCount, which has no initialiser. Index 0 stands for no digit and is never
    // a candidate.
    void Reset() {
        for (SolverCell& c : cells) {
            c.value = 0;
            for (int v = 0; v < 10; ++v) {
                c.distance[v] = 0;
                c.candidate[v] = v == 0 ? 0 : 1;
            }
        }
        stepCount = 0;
    }

    // Looks along the row, then the column, then the rest of the box, and returns the first match;
    // ResolveConflicts depends on which one that is. An empty cell would match other empty cells,
    // so callers skip value 0 first.
    SolverCell* FindConflict(int row, int col) {
        const int v = Cell(row, col).value;
        for (int c = 0; c < 9; ++c)
            if (c != col && Cell(row, c).value == v) return &Cell(row, c);
        for (int r = 0; r < 9; ++r)
            if (r != row && Cell(r, col).value == v) return &Cell(r, col);
        const int r0 = 3 * (row / 3), c0 = 3 * (col / 3);
        for (int r = r0; r <= r0 + 2; ++r)
            for (int c = c0; c <= c0 + 2; ++c)
                if (r != row && c != col && Cell(r, c).value == v) return &Cell(r, c);
        return nullptr;
    }

    int IsValid(int row, int col) { return FindConflict(row, col) == nullptr ? 1 : 0; }

    void CopyValues(int out[81]) {
        for (int i = 0; i < 81; ++i) out[i] = cells[i].value;
    }

    // Tries each candidate of an empty cell in place, and keeps the digit if exactly one fits.
    // Sweeps repeat because each placed digit can leave another cell with a single choice.
    int FillNakedSingles() {
        for (;;) {
            bool changed = false, full = true;
            for (int row = 0; row < 9; ++row) {
                for (int col = 0; col < 9; ++col) {
                    SolverCell& cell = Cell(row, col);
                    if (cell.value != 0) continue;
                    int valid = 0, last = 0;
                    for (int v = 1; v <= 9; ++v) {
                        if (cell.candidate[v] != 1) continue;
                        cell.value = v;
                        if (IsValid(row, col)) {
                            ++valid;
                            last = v;
                        } else {
                            // The candidate stays cleared for good, which spares later sweeps and
                            // Search from trying it. That holds because digits placed during
                            // deduction are not taken back.
                            cell.candidate[v] = 0;
                        }
                    }
                    if (valid == 1) {
                        cell.value = last;
                        changed = true;
                    } else {
                        cell.value = 0;
                        full = false;
                    }
                }
            }
            // `full` counts only in a sweep that changed nothing, so filling the last cell costs
            // one more sweep before 1 is returned. A cell with no fitting digit stays empty and
            // leads to 0.
            if (!changed) return full ? 1 : 0;
        }
    }

    // Places at most one digit and returns. The other cells still list that digit as a candidate
    // until FillNakedSingles has run again, so a second placement from the same marks could clash.
    int FillHiddenSingle() {
        for (int d = 1; d <= 9; ++d) {
            for (int row = 0; row < 9; ++row) {
                int count = 0;
                SolverCell* only = nullptr;
                for (int col = 0; col < 9; ++col) {
                    SolverCell& c = Cell(row, col);
                    if (c.value == 0 && c.candidate[d] == 1) ++count, only = &c;
                }
                // The comma expression stores the digit and then returns 1.
                if (count == 1) return only->value = d, 1;
            }
            for (int col = 0; col < 9; ++col) {
                int count = 0;
                SolverCell* only = nullptr;
                for (int row = 0; row < 9; ++row) {
                    SolverCell& c = Cell(row, col);
                    if (c.value == 0 && c.candidate[d] == 1) ++count, only = &c;
                }
                if (count == 1) return only->value = d, 1;
            }
            for (int box = 0; box < 9; ++box) {
                int count = 0;
                SolverCell* only = nullptr;
                for (int k = 9 * box; k < 9 * box + 9; ++k) {
                    SolverCell& c = Cell(BoxRow(k), BoxCol(k));
                    if (c.value == 0 && c.candidate[d] == 1) ++count, only = &c;
                }
                if (count == 1) return only->value = d, 1;
            }
        }
        return 0;
    }

    static bool Holds(const SolverCell& c, int d) {
        return c.value == d || (c.value == 0 && c.candidate[d] == 1);
    }

    // Returns 0 as soon as some digit has no place left in a box, row or column, so Solve can give
    // up without a search. Passing does not prove that a solution exists.
    int CheckPlaceable() {
        for (int d = 1; d <= 9; ++d) {
            for (int box = 0; box < 9; ++box) {
                bool ok = false;
                for (int k = 9 * box; k < 9 * box + 9; ++k) ok |= Holds(Cell(BoxRow(k), BoxCol(k)), d);
                if (!ok) return 0;
            }
            for (int row = 0; row < 9; ++row) {
                bool ok = false;
                for (int col = 0; col < 9; ++col) ok |= Holds(Cell(row, col), d);
                if (!ok) return 0;
            }
            for (int col = 0; col < 9; ++col) {
                bool ok = false;
                for (int row = 0; row < 9; ++row) ok |= Holds(Cell(row, col), d);
                if (!ok) return 0;
            }
        }
        return 1;
    }

    // Any clash between givens returns 0 at once; otherwise at least 12 filled cells are needed.
    // Solve does not call this itself.
    int HasEnoughGivens() {
        int count = 0;
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                if (Cell(row, col).value == 0) continue;
                if (!IsValid(row, col)) return 0;
                ++count;
            }
        return count > 11 ? 1 : 0;
    }

    // The product's signatures, for tests written once for both; the plain
    // solver keeps its own order.
    int Solve(SearchState&) { return Solve(); }
    void BuildSearchOrder(SearchState&) { BuildSearchOrder(); }
    int Search(int depth, SearchState&) { return Search(depth); }
    void ShuffleSearchOrder(SearchState&) { ShuffleSearchOrder(); }

    // Alternates the two deductions until neither helps, and searches only what is left. Returns 1
    // with the board filled, or 0.
    int Solve() {
        for (;;) {
            if (FillNakedSingles()) return 1;
            if (!FillHiddenSingle()) break;
        }
        if (!CheckPlaceable()) return 0;
        BuildSearchOrder();
        int result = 0;
        for (int tries = 0; tries < kTries;) {
            stepCount = 0;
            // Depth is the last position already handled, so -1 starts at position 0.
            result = Search(-1);
            ++tries;
            // Below the limit the result is final: either solved or every branch tried. At the
            // limit the order is shuffled for another try, and this also happens after the last
            // one, so the next Solve starts from the changed order.
            if (stepCount < kStepLimit) break;
            ShuffleSearchOrder();
        }
        return result;
    }

    void BuildSearchOrder() {
        if (g_plainSearchOrderFilled) return;
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) PlainSearchOrder[9 * row + col] = {col, row};
        g_plainSearchOrderFilled = true;
    }

    int Search(int depth) {
        const int p = depth + 1;
        // Being past the last position means that all 81 cells are filled. This works only while
        // the order names each cell exactly once.
        if (p == 81) return 1;
        if (p < 0 || p > 81) return 0;
        BuildSearchOrder();
        // Counts cells that are already filled too, so even a search without a wrong guess takes
        // 81 steps.
        ++stepCount;
        // Once over the limit, each caller's remaining digits fail here at once and the caller
        // then clears its cell. The board is thus back to its deduced digits before the next try.
        if (stepCount > kStepLimit) return 0;
        const int col = PlainSearchOrder[p].col, row = PlainSearchOrder[p].row;
        SolverCell& cell = Cell(row, col);
        if (cell.value != 0) return Search(p);
        for (int v = 1; v <= 9; ++v) {
            if (cell.candidate[v] == 0) continue;
            // The digit has to be in the cell before IsValid, which compares the cell's own value
            // with its neighbours.
            cell.value = v;
            if (IsValid(row, col) && Search(p)) return 1;
        }
        cell.value = 0;
        return 0;
    }

    void ShuffleSearchOrder() {
        BuildSearchOrder();
        // Seeds the process-wide generator; two shuffles within the same clock second draw the
        // same numbers.
        std::srand(static_cast<unsigned>(g_plainShuffleClock ? g_plainShuffleClock() : std::time(nullptr)));
        // The first swap moves the earliest empty cell in the order, so that the search is likely
        // to begin elsewhere; the later swaps take both positions at random.
        int p = 0;
        for (int i = 0; i < 81; ++i)
            if (Cell(PlainSearchOrder[i].row, PlainSearchOrder[i].col).value == 0) {
                p = i;
                break;
            }
        for (int swap = 0; swap < kSwaps; ++swap) {
            const int q = std::rand() % 81;
            // Entries are only exchanged, never overwritten, so the order still holds each cell
            // once. A position may be swapped with itself.
            const SearchPosition t = PlainSearchOrder[p];
            PlainSearchOrder[p] = PlainSearchOrder[q];
            PlainSearchOrder[q] = t;
            p = std::rand() % 81;
        }
    }

    // Finds the digit with the smallest distance above that of `a`. With a at 100 and others at
    // 90, 120 and 130, it picks the one at 120 with gap 20. If none is farther, it returns `a` and
    // the gap stays kRuledOut.
    static int NextBest(const SolverCell& z, int a, long long& gap) {
        gap = kRuledOut;
        int best = a;
        for (int t = 1; t <= 9; ++t) {
            if (t == a || z.distance[t] <= z.distance[a]) continue;
            const long long g = static_cast<long long>(z.distance[t]) - z.distance[a];
            if (g < gap) gap = g, best = t;
        }
        return best;
    }

    // Visits each cell once and settles at most one conflict per visit.
    void ResolveConflicts() {
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                SolverCell& x = Cell(row, col);
                const int a = x.value;
                if (a < 1 || a > 9) continue;
                SolverCell* y = FindConflict(row, col);
                if (!y) continue;
                long long gapX, gapY;
                const int tX = NextBest(x, a, gapX);
                const int tY = NextBest(*y, a, gapY);
                // The cell with the smaller gap gives way, as its second choice is nearly as good:
                // with gaps 20 and 50 the first cell changes. On a tie it is the cell that
                // FindConflict returned.
                SolverCell& loser = gapX < gapY ? x : *y;
                // Both alternatives were worked out above, before this overwrite, because NextBest
                // measures from distance[a]. Afterwards the digit ranks as ruled out for this
                // cell.
                loser.distance[a] = kRuledOut;
                loser.value = gapX < gapY ? tX : tY;
            }
    }

    SolverCell cells[81];
    int stepCount;
};
