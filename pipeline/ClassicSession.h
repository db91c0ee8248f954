// What the classic engine keeps from one frame to the next: the recent
// solutions, the one shown, and the search's order and memo. The view holds one for its whole life, the
// command-line tool one per image.
#pragma once

#include <algorithm>
#include <iterator>

#include "solver/SearchState.h"
#include "solver/SolutionHistory.h"

struct ClassicSession {
    CSolutionHistory solutionHistory;  // empty at the start
    int FinalSolution[81] = {};        // the solution shown; bottom-up board, all 0 = none
    SearchState search;                // unfilled at the start

    void Clear() {
        solutionHistory.Clear();
        std::fill(std::begin(FinalSolution), std::end(FinalSolution), 0);
        search.Reset();
    }
};
