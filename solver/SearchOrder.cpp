// The process-wide search order and the shuffle clock seam.
#include "solver/SearchOrder.h"

#include "solver/SearchMemo.h"

// Keeps the order, its filled flag and the shuffle clock as globals; a reset zeroes the first two
// but leaves the clock set.
SearchPosition SearchOrder[81];
bool g_searchOrderFilled = false;

namespace {
ShuffleClock g_shuffleClock = nullptr;
}

void ResetSearchOrder() {
    for (SearchPosition& position : SearchOrder) position = {0, 0};
    g_searchOrderFilled = false;
    ForgetSearches();
}

void SetShuffleClock(ShuffleClock clock) { g_shuffleClock = clock; }

// Without a set clock, wall time is used.
std::time_t ShuffleSeconds() { return g_shuffleClock ? g_shuffleClock() : std::time(nullptr); }
