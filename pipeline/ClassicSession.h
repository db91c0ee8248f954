// What the classic engine keeps from one frame to the next: the recent
// solutions and the one shown. The view holds one for its whole life, the
// command-line tool one per image.
#pragma once

#include <algorithm>
#include <iterator>

#include "solver/SolutionHistory.h"

struct ClassicSession {
    CSolutionHistory solutionHistory;  // empty at the start
    int FinalSolution[81] = {};        // the solution shown; bottom-up board, all 0 = none

    void Clear() {
        solutionHistory.Clear();
        std::fill(std::begin(FinalSolution), std::end(FinalSolution), 0);
    }
};
