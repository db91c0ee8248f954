// The boards solved lately and their counts: a page held in view reads the
// same board frame after frame, and its own claim and the frames' agreed one
// are mostly the same board too.
#pragma once

#include <array>
#include <cstdint>

#include "vision/UniqueSolver.h"

namespace vision {

class SolveMemo {
public:
    // SolveUnique(board, nodeLimit), from memory when the board was seen lately.
    UniqueResult Solve(const Board& board, int64_t nodeLimit);

    int64_t Hits() const { return hits_; }

private:
    struct Entry {
        bool used = false;
        int64_t nodeLimit = 0;
        Board board{};
        UniqueResult result;
    };
    std::array<Entry, 16> entries_{};
    int next_ = 0;  // the entry to overwrite next
    int64_t hits_ = 0;
};

}  // namespace vision
