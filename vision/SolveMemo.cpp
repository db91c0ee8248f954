/*
 * Answers repeated boards from a ring of kept results, running SolveUnique only on a miss.
 */
#include "vision/SolveMemo.h"

namespace vision {

UniqueResult SolveMemo::Solve(const Board& board, int64_t nodeLimit) {
    for (const Entry& e : entries_) {
        // The limit must match too, since it can change the count and complete.
        if (e.used && e.nodeLimit == nodeLimit && e.board == board) {
            ++hits_;
            return e.result;
        }
    }
    Entry& e = entries_[next_];
    // Slot 15 wraps to 0, so the oldest solve goes first; hits don't renew an entry.
    next_ = (next_ + 1) % static_cast<int>(entries_.size());
    e.used = true;
    e.nodeLimit = nodeLimit;
    e.board = board;
    e.result = SolveUnique(board, nodeLimit);
    return e.result;
}

}  // namespace vision
