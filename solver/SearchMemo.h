// Remembered searches. A live picture hands the solver the same board frame
// after frame; a search whose first try finished depends on nothing but the
// propagated board and the search order, so its outcome is kept and replayed
// instead of searched again. Tries that were cut off (and shuffled the order
// by the clock) are never kept.
#pragma once

#include "solver/SearchOrder.h"
#include "solver/SudokuSolver.h"

struct SearchKey {
    int values[81];
    int candidates[81][10];
    SearchPosition order[81];

    // The propagated board and the current search order.
    static SearchKey Of(const CSudokuSolver& board);
    bool operator==(const SearchKey& other) const;
};

struct SearchOutcome {
    int result;
    int stepCount;
    int values[81];  // the board's values after the search
};

// True and the outcome when this search was made before.
bool RecallSearch(const SearchKey& key, SearchOutcome& outcome);
void RememberSearch(const SearchKey& key, const SearchOutcome& outcome);
// Forgets every search (tests and benchmarks that time the search itself).
void ForgetSearches();
