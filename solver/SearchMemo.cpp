// A few remembered searches, the oldest replaced first.
#include "solver/SearchMemo.h"

#include <algorithm>
#include <cstring>

// Snapshots a board's values, candidate flags and search order into a key, and looks it up in a
// small ring of stored outcomes. A match needs all three equal; the cells' distances take no part.
SearchKey SearchKey::Of(const CSudokuSolver& board, const SearchPosition (&order)[81]) {
    SearchKey key;
    for (int i = 0; i < 81; ++i) {
        key.values[i] = board.cells[i].value;
        std::copy(board.cells[i].candidate, board.cells[i].candidate + 10, key.candidates[i]);
        key.order[i] = order[i];
    }
    return key;
}

bool SearchKey::operator==(const SearchKey& other) const {
    if (!std::equal(values, values + 81, other.values)) return false;
    if (std::memcmp(candidates, other.candidates, sizeof candidates) != 0) return false;
    for (int i = 0; i < 81; ++i)
        if (order[i].col != other.order[i].col || order[i].row != other.order[i].row) return false;
    return true;
}

bool CSearchMemo::Recall(const SearchKey& key, SearchOutcome& outcome) const {
    for (const Entry& entry : entries_) {
        // The used flag is tested first, since an unused entry's key may be unset or left over
        // from before Forget.
        if (entry.used && entry.key == key) {
            outcome = entry.outcome;
            return true;
        }
    }
    return false;
}

void CSearchMemo::Remember(const SearchKey& key, const SearchOutcome& outcome) {
    Entry& entry = entries_[next_];
    // With four entries next_ runs 0, 1, 2, 3, 0, so a fifth outcome overwrites the first. Equal
    // keys are not merged.
    next_ = (next_ + 1) % kEntries;
    entry.used = true;
    entry.key = key;
    entry.outcome = outcome;
}

void CSearchMemo::Forget() {
    for (Entry& entry : entries_) entry.used = false;
    next_ = 0;
}
