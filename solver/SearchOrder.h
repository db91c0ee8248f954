// The order in which the search visits the cells, and the clock that reseeds
// its shuffles.
#pragma once

#include <ctime>

struct SearchPosition {
    int col;
    int row;
};

// The seconds that reseed the runtime's generator before a shuffle.
using ShuffleClock = std::time_t (*)();
