// Bounded depth-first search over SearchOrder, the solve loop and the shuffle.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "solver/HouseMasks.h"
#include "solver/SearchState.h"
#include "solver/SudokuSolver.h"

int CSudokuSolver::Solve(SearchState& search) {
    for (;;) {
        if (FillNakedSingles()) return 1;
        if (!FillHiddenSingle()) break;
    }
    if (!CheckPlaceable()) return 0;
    BuildSearchOrder(search);

    const SearchKey key = SearchKey::Of(*this, search.SearchOrder);
    SearchOutcome outcome;
    if (search.memo.Recall(key, outcome)) {
        for (int i = 0; i < 81; ++i) cells[i].value = outcome.values[i];
        stepCount = outcome.stepCount;
        return outcome.result;
    }

    int result = 0;
    for (int tries = 0; tries < kTries;) {
        stepCount = 0;
        result = Search(-1, search);
        ++tries;
        if (stepCount < kStepLimit) {
            if (tries == 1) {
                outcome.result = result;
                outcome.stepCount = stepCount;
                for (int i = 0; i < 81; ++i) outcome.values[i] = cells[i].value;
                search.memo.Remember(key, outcome);
            }
            break;
        }
        // Also after the last try: the changed order serves the next frame.
        ShuffleSearchOrder(search);
    }
    return result;
}

void CSudokuSolver::BuildSearchOrder(SearchState& search) {
    if (search.searchOrderFilled) return;
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) search.SearchOrder[9 * row + col] = {col, row};
    search.searchOrderFilled = true;
}

// The search is one call per position and per digit tried, each call below
// position 81 counting a step (the plain solver of the tests does exactly
// that). Here the recursion is a loop over the empty positions only: moving
// from one empty position to the next costs as many steps as the calls in
// between would (the filled positions, then the empty one), and a move that
// would pass the limit fails with the count the first failing call leaves
// behind. Digits are tried in ascending order, skipping cleared candidates
// and digits the row, column or box already holds, as the calls do; a digit
// that leaves the next empty position without any digit costs its move and
// is not placed at all.
namespace {

// One empty position of the search: its houses' masks, its candidates, and
// the steps it costs to move on from it to the next empty position.
struct Level {
    // Wider than the digit fields below so that stores through them are
    // known not to touch those.
    uint32_t* row;
    uint32_t* col;
    uint32_t* box;
    int nextCost;
    int index;
    uint16_t candidates;  // candidate flags that are not 0
    uint16_t untried;     // valid digits not tried yet
    uint16_t placed;
    // The next empty position's valid digits while this one is still empty,
    // and whether the two share a house: with them a digit whose next
    // position is left without a digit is counted without being placed.
    uint16_t nextBase;
    uint16_t nextPeer;
};

bool SharesHouse(int a, int b) {
    return a / 9 == b / 9 || a % 9 == b % 9 || BoxOfCell(a) == BoxOfCell(b);
}

}  // namespace

int CSudokuSolver::Search(int depth, SearchState& search) {
    const int start = depth + 1;
    if (start == 81) return 1;
    if (start < 0 || start > 81) return 0;
    BuildSearchOrder(search);
    const SearchPosition* const SearchOrder = search.SearchOrder;

    const HouseMasks houses(cells);
    struct {
        uint32_t row[9], col[9], box[9];
    } masks;
    for (int h = 0; h < 9; ++h) {
        masks.row[h] = houses.row[h];
        masks.col[h] = houses.col[h];
        masks.box[h] = houses.box[h];
    }
    Level levels[81];
    int count = 0, previous = start - 1, firstCost = 0;
    for (int p = start; p < 81; ++p) {
        const int index = 9 * SearchOrder[p].row + SearchOrder[p].col;
        const SolverCell& cell = cells[index];
        if (cell.value != 0) continue;
        Level& level = levels[count];
        level.row = &masks.row[index / 9];
        level.col = &masks.col[index % 9];
        level.box = &masks.box[BoxOfCell(index)];
        level.candidates = 0;
        for (int v = 1; v <= 9; ++v)
            if (cell.candidate[v] != 0) level.candidates |= static_cast<uint16_t>(1u << v);
        level.index = index;
        if (count > 0) levels[count - 1].nextPeer = SharesHouse(levels[count - 1].index, index) ? kAllDigits : 0;
        (count == 0 ? firstCost : levels[count - 1].nextCost) = p - previous;
        ++count;
        previous = p;
    }
    // The call past position 80 takes no step.
    (count == 0 ? firstCost : levels[count - 1].nextCost) = 80 - previous;

    // A move that passes the limit fails, leaving the count the first
    // failing call would: one past the limit, or one more once past it.
    int steps = stepCount;
    auto advance = [&steps](int cost) {
        if (steps > kStepLimit - cost) {
            steps = std::max(steps, kStepLimit) + 1;
            return false;
        }
        steps += cost;
        return true;
    };

    const bool entered = advance(firstCost);
    if (!entered || count == 0) {
        stepCount = steps;
        return entered ? 1 : 0;
    }

    Level* const first = levels;
    Level* const last = levels + count - 1;
    // After the last position comes the end, which always succeeds.
    last->nextBase = kAllDigits;
    last->nextPeer = 0;
    auto enter = [last](Level* level) {
        if (level == last) return;
        const Level* next = level + 1;
        level->nextBase = static_cast<uint16_t>(next->candidates & ~(*next->row | *next->col | *next->box));
    };

    Level* level = first;
    uint16_t untried = static_cast<uint16_t>(level->candidates & ~(*level->row | *level->col | *level->box));
    enter(level);
    for (;;) {
        while (untried != 0) {
            const uint16_t bit = untried & -untried;
            untried ^= bit;
            if (!advance(level->nextCost)) continue;
            const uint16_t nextUntried = level->nextBase & ~(bit & level->nextPeer);
            if (nextUntried == 0) continue;  // the next position fails at once
            level->placed = bit;
            if (level == last) {
                for (Level* l = first; l <= last; ++l) cells[l->index].value = std::countr_zero(l->placed);
                stepCount = steps;
                return 1;
            }
            *level->row |= bit;
            *level->col |= bit;
            *level->box |= bit;
            level->untried = untried;
            ++level;
            untried = nextUntried;
            enter(level);
        }
        // Every digit tried: the cell stays empty; back to the previous one.
        if (level == first) break;
        --level;
        *level->row &= ~level->placed;
        *level->col &= ~level->placed;
        *level->box &= ~level->placed;
        untried = level->untried;
    }
    stepCount = steps;
    return 0;
}

void CSudokuSolver::ShuffleSearchOrder(SearchState& search) {
    BuildSearchOrder(search);
    SearchPosition* const SearchOrder = search.SearchOrder;
    std::srand(static_cast<unsigned>(search.ShuffleSeconds()));
    int p = 0;
    for (int i = 0; i < 81; ++i) {
        if (cells[9 * SearchOrder[i].row + SearchOrder[i].col].value == 0) {
            p = i;
            break;
        }
    }
    // Twelve draws; the last one has no effect.
    for (int swap = 0; swap < kSwaps; ++swap) {
        const int q = std::rand() % 81;
        std::swap(SearchOrder[p], SearchOrder[q]);
        p = std::rand() % 81;
    }
}
