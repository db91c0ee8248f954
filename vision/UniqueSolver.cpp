#include "vision/UniqueSolver.h"

#include <array>
#include <bit>

namespace vision {
namespace {

constexpr uint16_t kAll = 0x1FF;

struct Tables {
    uint8_t peers[81][20];
    uint8_t houses[27][9];  // rows, columns, boxes
};

constexpr Tables MakeTables() {
    Tables t{};
    for (int i = 0; i < 9; ++i) {
        for (int j = 0; j < 9; ++j) {
            t.houses[i][j] = static_cast<uint8_t>(9 * i + j);
            t.houses[9 + i][j] = static_cast<uint8_t>(9 * j + i);
            t.houses[18 + i][j] = static_cast<uint8_t>(9 * (3 * (i / 3) + j / 3) + 3 * (i % 3) + j % 3);
        }
    }
    for (int cell = 0; cell < 81; ++cell) {
        const int r = cell / 9, c = cell % 9;
        int n = 0;
        for (int other = 0; other < 81; ++other) {
            const int orow = other / 9, ocol = other % 9;
            const bool sameBox = orow / 3 == r / 3 && ocol / 3 == c / 3;
            if (other != cell && (orow == r || ocol == c || sameBox)) t.peers[cell][n++] = static_cast<uint8_t>(other);
        }
    }
    return t;
}

constexpr Tables kTables = MakeTables();

// Candidate counts by mask: std::popcount is a loop without -mpopcnt.
constexpr std::array<uint8_t, 512> MakeCounts() {
    std::array<uint8_t, 512> counts{};
    for (int m = 0; m < 512; ++m) counts[m] = static_cast<uint8_t>(std::popcount(static_cast<unsigned>(m)));
    return counts;
}

constexpr std::array<uint8_t, 512> kCounts = MakeCounts();

struct State {
    uint16_t cand[81];
    uint8_t value[81];  // 0 = not filled yet
    int unfilled;
};

// Cells that have come down to one candidate and wait to be filled. Each
// unfilled cell enters at most once per state (its mask reaches one bit only
// once); a dead end may add up to 20 more before it is noticed, and Assign
// writes one slot past the end without counting it.
struct Queue {
    uint8_t cells[128];
    int size = 0;
};

// Fills cell with digit index d (0..8) and takes d from its peers; false
// when a peer loses its last candidate (a filled peer holding d included).
// Without branches per peer: which peers change is unpredictable.
bool Assign(State& s, Queue& q, int cell, int d) {
    const uint16_t bit = static_cast<uint16_t>(1u << d);
    s.value[cell] = static_cast<uint8_t>(d + 1);
    s.cand[cell] = bit;
    --s.unfilled;
    bool dead = false;
    for (const uint8_t p : kTables.peers[cell]) {
        const uint16_t m = s.cand[p];
        const uint16_t left = static_cast<uint16_t>(m & ~bit);
        s.cand[p] = left;
        dead |= left == 0;
        q.cells[q.size] = p;
        q.size += (m != left) & (kCounts[left] == 1);
    }
    return !dead;
}

// Fills the queued naked singles; false on a contradiction.
bool Drain(State& s, Queue& q) {
    while (q.size > 0) {
        const int cell = q.cells[--q.size];
        if (s.value[cell]) continue;
        if (!Assign(s, q, cell, std::countr_zero(s.cand[cell]))) return false;
    }
    return true;
}

// Naked and hidden singles to a fixed point; false on a contradiction. Each
// pass over the houses fills what it finds at once, naked singles included,
// and passes repeat until one fills nothing.
bool Settle(State& s, Queue& q) {
    if (!Drain(s, q)) return false;
    bool filled = true;
    while (filled && s.unfilled > 0) {
        filled = false;
        for (const auto& house : kTables.houses) {
            uint16_t once = 0, twice = 0, placed = 0;
            for (const uint8_t cell : house) {
                const uint16_t m = s.cand[cell];
                twice |= once & m;
                once |= m;
                if (s.value[cell]) placed |= m;
            }
            if (once != kAll) return false;  // a digit with no place left
            uint16_t hidden = static_cast<uint16_t>(once & ~twice & ~placed);
            while (hidden) {
                const int d = std::countr_zero(hidden);
                hidden &= static_cast<uint16_t>(hidden - 1);
                int at = -1;
                for (const uint8_t cell : house)
                    if (s.cand[cell] & (1u << d)) at = cell;
                if (at >= 0 && s.value[at] == d + 1) continue;  // a fill since took it there
                // the digit's one place was lost or taken by another digit
                if (at < 0 || s.value[at]) return false;
                if (!Assign(s, q, at, d) || !Drain(s, q)) return false;
                filled = true;
            }
        }
    }
    return true;
}

// Takes mask from cell's candidates; false when none is left.
bool Remove(State& s, Queue& q, int cell, uint16_t mask) {
    const uint16_t m = s.cand[cell];
    if (!(m & mask)) return true;
    const uint16_t left = static_cast<uint16_t>(m & ~mask);
    if (left == 0) return false;
    s.cand[cell] = left;
    if ((left & (left - 1)) == 0) q.cells[q.size++] = static_cast<uint8_t>(cell);
    return true;
}

// Locked candidates: a digit whose places in a box lie on one line leaves
// the rest of that line, and one whose places on a line lie in one box
// leaves the rest of that box. seg[line][k] is the candidates of the line's
// three cells in its k-th box; lines are rows, then columns. Masks read
// before a removal may hold more than is left: that only misses a lock, or
// removes more from a board that has no solution anyway. Sets changed when a
// candidate went; false on a contradiction.
bool LockedCandidates(State& s, Queue& q, bool& changed) {
    for (int dir = 0; dir < 2; ++dir) {
        uint16_t seg[9][3];
        for (int line = 0; line < 9; ++line)
            for (int k = 0; k < 3; ++k) {
                uint16_t m = 0;
                for (int j = 0; j < 3; ++j) {
                    const int along = 3 * k + j;
                    m |= s.cand[dir == 0 ? 9 * line + along : 9 * along + line];
                }
                seg[line][k] = m;
            }
        for (int line = 0; line < 9; ++line) {
            const int band = line / 3 * 3;
            for (int k = 0; k < 3; ++k) {
                const uint16_t here = seg[line][k];
                uint16_t sameBox = 0, sameLine = 0;
                for (int o = 0; o < 3; ++o) {
                    if (band + o != line) sameBox |= seg[band + o][k];
                    if (o != k) sameLine |= seg[line][o];
                }
                const uint16_t pointing = static_cast<uint16_t>(here & ~sameBox);
                const uint16_t claiming = static_cast<uint16_t>(here & ~sameLine);
                if (!(pointing & sameLine) && !(claiming & sameBox)) continue;
                changed = true;
                for (int along = 0; along < 9; ++along) {
                    if (along / 3 == k) continue;
                    if (!Remove(s, q, dir == 0 ? 9 * line + along : 9 * along + line, pointing)) return false;
                }
                for (int o = 0; o < 3; ++o) {
                    if (band + o == line) continue;
                    for (int j = 0; j < 3; ++j) {
                        const int along = 3 * k + j, other = band + o;
                        if (!Remove(s, q, dir == 0 ? 9 * other + along : 9 * along + other, claiming)) return false;
                    }
                }
            }
        }
    }
    return true;
}

struct Search {
    UniqueResult result;
    int64_t nodeLimit = 0;

    // Settles s and explores below it until two solutions are found.
    void Run(State& s, Queue& q) {
        if (nodeLimit > 0 && result.nodes >= nodeLimit) {
            result.complete = false;
            return;
        }
        ++result.nodes;
        for (;;) {
            if (!Settle(s, q)) return;
            if (s.unfilled == 0) break;
            bool changed = false;
            if (!LockedCandidates(s, q, changed)) return;
            if (!changed) break;
        }
        if (s.unfilled == 0) {
            if (++result.solutions == 1)
                for (int i = 0; i < 81; ++i) result.solution[i] = s.value[i];
            return;
        }
        int best = -1, bestCount = 10;
        for (int cell = 0; cell < 81; ++cell) {
            if (s.value[cell]) continue;
            const int n = kCounts[s.cand[cell]];
            if (n < bestCount) {
                best = cell;
                bestCount = n;
                if (n == 2) break;
            }
        }
        uint16_t options = s.cand[best];
        while (options) {
            const int d = std::countr_zero(options);
            options &= static_cast<uint16_t>(options - 1);
            State next = s;
            Queue nq;
            if (Assign(next, nq, best, d)) Run(next, nq);
            if (result.solutions >= 2 || !result.complete) return;
        }
    }
};

}  // namespace

UniqueResult SolveUnique(const Board& givens, int64_t nodeLimit) {
    Search search;
    search.nodeLimit = nodeLimit;
    // stage 1. the givens' digits in every row, column and box; a value over
    // 9 or a digit twice in a house has no solution
    uint16_t used[27] = {};
    for (int cell = 0; cell < 81; ++cell) {
        const int v = givens[cell];
        if (v == 0) continue;
        if (v > 9) return search.result;
        const uint16_t bit = static_cast<uint16_t>(1u << (v - 1));
        const int r = cell / 9, c = cell % 9, b = 3 * (r / 3) + c / 3;
        if ((used[r] | used[9 + c] | used[18 + b]) & bit) return search.result;
        used[r] |= bit;
        used[9 + c] |= bit;
        used[18 + b] |= bit;
    }
    // stage 2. every empty cell's candidates; the singles among them queued
    State s;
    s.unfilled = 0;
    Queue q;
    for (int cell = 0; cell < 81; ++cell) {
        const int v = givens[cell];
        if (v != 0) {
            s.value[cell] = static_cast<uint8_t>(v);
            s.cand[cell] = static_cast<uint16_t>(1u << (v - 1));
            continue;
        }
        const int r = cell / 9, c = cell % 9, b = 3 * (r / 3) + c / 3;
        const uint16_t m = static_cast<uint16_t>(kAll & ~(used[r] | used[9 + c] | used[18 + b]));
        if (m == 0) return search.result;
        s.value[cell] = 0;
        s.cand[cell] = m;
        ++s.unfilled;
        if ((m & (m - 1)) == 0) q.cells[q.size++] = static_cast<uint8_t>(cell);
    }
    // stage 3. singles, locks and the search
    search.Run(s, q);
    return search.result;
}

}  // namespace vision
