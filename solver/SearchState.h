// What the search keeps from one solve to the next: the search order with its
// filled flag, the remembered searches and the shuffle clock. A session holds
// one for the whole run.
#pragma once

#include <ctime>

#include "solver/SearchMemo.h"
#include "solver/SearchOrder.h"

struct SearchState {
    // A permutation of the 81 cells, filled row-major at the first search of
    // the run (entry 9 * row + col is (col, row)); only shuffles change it
    // afterwards, and a shuffle stays in force for every later frame.
    SearchPosition SearchOrder[81] = {};
    bool searchOrderFilled = false;
    CSearchMemo memo;
    // nullptr: the wall clock; tests set their own to make shuffles reproducible.
    ShuffleClock shuffleClock = nullptr;

    std::time_t ShuffleSeconds() const { return shuffleClock ? shuffleClock() : std::time(nullptr); }

    // Back to "not filled yet", as at the start of the run, with no search
    // remembered; the clock stays.
    void Reset() {
        for (SearchPosition& position : SearchOrder) position = {0, 0};
        searchOrderFilled = false;
        memo.Forget();
    }
};
