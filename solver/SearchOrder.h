// The process-wide order in which the search visits the cells, and the clock
// that reseeds its shuffles.
#pragma once

#include <ctime>

struct SearchPosition {
    int col;
    int row;
};

// A permutation of the 81 cells, filled row-major at the first search of the
// run (entry 9 * row + col is (col, row)); only shuffles change it afterwards,
// and a shuffle stays in force for every later frame.
extern SearchPosition SearchOrder[81];
extern bool g_searchOrderFilled;

// Back to "not filled yet", as at the start of the run, with no search
// remembered (tests, benchmarks).
void ResetSearchOrder();

// The seconds that reseed the runtime's generator before a shuffle: the wall
// clock, unless a test has set its own clock to make shuffles reproducible.
using ShuffleClock = std::time_t (*)();
void SetShuffleClock(ShuffleClock clock);  // nullptr: the wall clock again
std::time_t ShuffleSeconds();
