// A few remembered searches, the oldest replaced first.
#include "solver/SearchMemo.h"

#include <algorithm>
#include <cstring>

namespace {

struct Entry {
    bool used = false;
    SearchKey key;
    SearchOutcome outcome;
};

// A handful covers a puzzle read right plus its usual misreadings.
constexpr int kEntries = 4;
Entry g_entries[kEntries];
int g_next = 0;

}  // namespace

SearchKey SearchKey::Of(const CSudokuSolver& board) {
    SearchKey key;
    for (int i = 0; i < 81; ++i) {
        key.values[i] = board.cells[i].value;
        std::copy(board.cells[i].candidate, board.cells[i].candidate + 10, key.candidates[i]);
        key.order[i] = SearchOrder[i];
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

bool RecallSearch(const SearchKey& key, SearchOutcome& outcome) {
    for (const Entry& entry : g_entries) {
        if (entry.used && entry.key == key) {
            outcome = entry.outcome;
            return true;
        }
    }
    return false;
}

void RememberSearch(const SearchKey& key, const SearchOutcome& outcome) {
    Entry& entry = g_entries[g_next];
    g_next = (g_next + 1) % kEntries;
    entry.used = true;
    entry.key = key;
    entry.outcome = outcome;
}

void ForgetSearches() {
    for (Entry& entry : g_entries) entry.used = false;
    g_next = 0;
}
