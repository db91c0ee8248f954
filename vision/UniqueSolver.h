// The robust engine's solver: counts a board's solutions up to two, so that
// the guard can tell a puzzle with exactly one answer from a misread board
// with none or several.
//
// A board is 81 cells in reading order (top row first), 0 = empty, 1..9 = a
// given. Candidates are 9-bit masks (bit d-1 = digit d). Every node of the
// search fills naked singles (a cell with one candidate) and hidden singles
// (a digit with one place in a row, column or box) to a fixed point, then
// branches on the unfilled cell with the fewest candidates.
#pragma once

#include <array>
#include <cstdint>

namespace vision {

using Board = std::array<uint8_t, 81>;

struct UniqueResult {
    // 0 = no solution (clashing givens, a value over 9, or a dead end
    // everywhere), 1 = exactly one, 2 = at least two.
    int solutions = 0;
    // The first solution found; the one and only when solutions == 1.
    Board solution{};
    // Search nodes visited (one per propagation); for benchmarks and limits.
    int64_t nodes = 0;
    // False when the node limit cut the search short: the count is then a
    // lower bound and must not be trusted as "exactly one".
    bool complete = true;
};

// Counts the solutions of givens up to two. nodeLimit bounds the work
// (0 = none): a board that needs more nodes comes back with complete = false.
UniqueResult SolveUnique(const Board& givens, int64_t nodeLimit = 0);

}  // namespace vision
