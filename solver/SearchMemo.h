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

    // The propagated board and the search order.
    static SearchKey Of(const CSudokuSolver& board, const SearchPosition (&order)[81]);
    bool operator==(const SearchKey& other) const;
};

struct SearchOutcome {
    int result;
    int stepCount;
    int values[81];  // the board's values after the search
};

// A few remembered searches, the oldest replaced first.
class CSearchMemo {
public:
    // True and the outcome when this search was made before.
    bool Recall(const SearchKey& key, SearchOutcome& outcome) const;
    void Remember(const SearchKey& key, const SearchOutcome& outcome);
    // Forgets every search.
    void Forget();

private:
    struct Entry {
        bool used = false;
        SearchKey key;
        SearchOutcome outcome;
    };
    // A handful covers a puzzle read right plus its usual misreadings.
    static constexpr int kEntries = 4;
    Entry entries_[kEntries];
    int next_ = 0;
};
