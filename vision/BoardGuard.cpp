#include "vision/BoardGuard.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vision {
namespace {

// A probability as the guard trusts it: NaN and negatives count as nothing.
float Clean(float p) { return p > 0.0f ? std::min(p, 1.0f) : 0.0f; }

double LogOf(float p) { return std::log(std::max(static_cast<double>(p), 1e-9)); }

struct Option {
    uint8_t cls;
    float p;
};

// A cell's three likeliest classes, likeliest first; ties go to the lower
// class.
struct Top3 {
    Option options[3];
};

Top3 Likeliest(const std::array<float, 10>& p) {
    Top3 t{{{0, -1.0f}, {0, -1.0f}, {0, -1.0f}}};
    for (int k = 0; k < 10; ++k) {
        const Option o{static_cast<uint8_t>(k), Clean(p[k])};
        if (o.p > t.options[0].p) {
            t.options[2] = t.options[1];
            t.options[1] = t.options[0];
            t.options[0] = o;
        } else if (o.p > t.options[1].p) {
            t.options[2] = t.options[1];
            t.options[1] = o;
        } else if (o.p > t.options[2].p) {
            t.options[2] = o;
        }
    }
    return t;
}

// An unsure cell and its plausible classes, likeliest first (at most three),
// and for a cell read as a digit, empty last (at most four).
struct Unsure {
    int cell;
    Option options[4];
    int count;
    int smudge;  // the option that empties a cell read as a digit, -1 for none
};

// A combination of changes to the likeliest board: up to three cells moved
// to one of their other options. score = log-likelihood relative to the
// likeliest board.
struct Change {
    double score = 0;
    int count = 0;
    uint8_t unsure[3]{};
    uint8_t option[3]{};
};

int CountGivens(const Board& b) {
    int n = 0;
    for (const uint8_t v : b) n += v != 0;
    return n;
}

bool ConsistentWith(const Board& b, const Board& solution) {
    for (int i = 0; i < 81; ++i)
        if (b[i] && b[i] != solution[i]) return false;
    return true;
}

void Enumerate(const std::vector<Unsure>& unsure, int from, int budget, Change current,
               std::vector<Change>& out) {
    out.push_back(current);
    if (budget == 0) return;
    for (int u = from; u < static_cast<int>(unsure.size()); ++u) {
        for (int o = 1; o < unsure[u].count; ++o) {
            // a smudge is the one change of its board: fewer givens leave a
            // misread elsewhere more room to solve
            const bool smudge = o == unsure[u].smudge;
            if (smudge && current.count > 0) continue;
            Change next = current;
            next.unsure[next.count] = static_cast<uint8_t>(u);
            next.option[next.count] = static_cast<uint8_t>(o);
            ++next.count;
            next.score += LogOf(unsure[u].options[o].p) - LogOf(unsure[u].options[0].p);
            Enumerate(unsure, u + 1, smudge ? 0 : budget - 1, next, out);
        }
    }
}

const char* ReasonFor(int solutions) { return solutions == 0 ? "no solution" : "several solutions"; }

}  // namespace

std::string BoardText(const Board& board, char empty) {
    std::string text(81, empty);
    for (int i = 0; i < 81; ++i)
        if (board[i] >= 1 && board[i] <= 9) text[i] = static_cast<char>('0' + board[i]);
    return text;
}

BoardClaim GuardBoard(const CellProbabilities& cells, const GuardSettings& settings, SolveMemo* memo) {
    BoardClaim claim;
    // stage 1. the likeliest class of every cell; the unsure ones
    std::vector<Unsure> unsure;
    double logLikelihood = 0;
    int hopefulGivens = 0;  // givens of the likeliest board plus unsure empties that may hold a digit
    for (int cell = 0; cell < 81; ++cell) {
        const Top3 top = Likeliest(cells[cell]);
        const Option* ranked = top.options;
        claim.givens[cell] = ranked[0].cls;
        claim.confidence[cell] = ranked[0].p;
        logLikelihood += LogOf(ranked[0].p);
        hopefulGivens += ranked[0].cls != 0;
        // sure, unless the probabilities are no distribution (a second class
        // as likely as a sure first one)
        if (ranked[0].p >= settings.sure && ranked[1].p <= 1.0f - settings.sure) continue;
        Unsure u{cell, {}, 0, -1};
        for (int k = 0; k < 3 && ranked[k].p >= settings.plausible && ranked[k].p > 0.0f; ++k)
            u.options[u.count++] = ranked[k];
        if (u.count == 0) return claim;  // nothing about this cell is plausible
        // an unsure digit may be a smudge: without it the board keeps the true
        // solution (every other given right), so empty is tried from a lower
        // probability on
        bool emptyTried = false;
        for (int k = 0; k < u.count; ++k) emptyTried |= u.options[k].cls == 0;
        const float empty = Clean(cells[cell][0]);
        if (!emptyTried && empty >= settings.smudge) {
            u.smudge = u.count;
            u.options[u.count++] = {0, empty};
        }
        if (ranked[0].cls == 0 && u.count > 1) ++hopefulGivens;
        unsure.push_back(u);
    }
    claim.logLikelihood = logLikelihood;
    if (static_cast<int>(unsure.size()) > settings.maxUnsure) return claim;

    // stage 2. pages that are no puzzle
    const int givens = CountGivens(claim.givens);
    if (givens > settings.maxGivens) {
        claim.reason = "no solution";
        return claim;
    }
    if (hopefulGivens < settings.minGivens) {
        claim.reason = "too few givens";
        return claim;
    }

    // stage 3. the likeliest readings in turn, up to the change and solve
    // budgets; every one that has a unique solution must have the same one
    std::vector<Change> changes;
    Enumerate(unsure, 0, std::max(0, std::min(settings.maxChanges, 3)), Change{}, changes);
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.score > b.score; });
    const Board likeliest = claim.givens;
    // every solve counts its nodes against the board's budget, remembered
    // or not, so that the decision does not depend on the memo; a solve past
    // the budget comes back incomplete
    int64_t nodesLeft = settings.nodeBudget;
    auto solve = [&](const Board& b) {
        UniqueResult r = memo ? memo->Solve(b, settings.nodeLimit) : SolveUnique(b, settings.nodeLimit);
        nodesLeft -= r.nodes;
        if (nodesLeft < 0) r.complete = false;
        return r;
    };
    struct OpenReading {
        Board board;
        double score;
    };
    std::vector<OpenReading> open;  // readings tried that leave the puzzle open
    bool found = false, exhausted = false;
    Board solution{}, chosen{};
    const Change* chosenChange = nullptr;
    int solves = 0, baseSolutions = -1;
    for (const Change& change : changes) {
        Board b = likeliest;
        for (int k = 0; k < change.count; ++k) {
            const Unsure& u = unsure[change.unsure[k]];
            b[u.cell] = u.options[change.option[k]].cls;
        }
        const int n = CountGivens(b);
        if (n < settings.minGivens || n > settings.maxGivens) {
            if (change.count == 0) claim.reason = n < settings.minGivens ? "too few givens" : "no solution";
            continue;
        }
        // a reading that keeps to the solution found cannot lead to another one
        if (found && ConsistentWith(b, solution)) continue;
        // the likeliest reading leaves the puzzle open: a change that closes
        // it picks one of its solutions, as likely a wrong one as the right
        if (change.count > 0 && baseSolutions > 1) break;
        if (solves == settings.maxSolves) {
            exhausted = true;
            break;
        }
        ++solves;
        const UniqueResult r = solve(b);
        if (!r.complete) {
            exhausted = true;
            break;
        }
        if (change.count == 0) claim.reason = ReasonFor(r.solutions), baseSolutions = r.solutions;
        if (r.solutions > 1) open.push_back({b, change.score});
        if (r.solutions != 1) continue;
        if (!found) {
            found = true;
            solution = r.solution;
            chosen = b;
            chosenChange = &change;
        } else if (r.solution != solution) {
            claim.reason = "unreadable";  // two plausible readings, two answers
            return claim;
        }
    }
    if (!found) return claim;
    if (exhausted) {
        // readings left untried might lead elsewhere
        claim.reason = "unreadable";
        return claim;
    }
    // a reading nearly as likely as the one solved that leaves the puzzle
    // open and departs from its solution has only other solutions: a given
    // lost beside an unsure one (a 1 in the dark read as empty, a 7 read as 1
    // or 7) closes the wrong way as readily as the right one
    for (const OpenReading& o : open)
        if (o.score >= chosenChange->score - settings.openMargin && !ConsistentWith(o.board, solution)) {
            claim.reason = "unreadable";
            return claim;
        }

    // stage 4. the cross-check: a given read as another digit, however
    // faintly the reader saw it, must not lead to another unique solution
    // (a given read as empty, or an empty cell as a digit, cannot: the first
    // keeps the solution, the second leaves it or none)
    struct Doubt {
        int cell, digit;
        float p;
    };
    std::vector<Doubt> doubts;
    const bool repaired = chosenChange->count > 0;
    for (int cell = 0; cell < 81; ++cell) {
        if (chosen[cell] == 0) continue;
        // every other digit from the doubt floor on, not only the likeliest
        // two: an unsure given (a digit cut by a shadow's edge) spreads its
        // probability over several, and the printed one may come third
        // likeliest first, ties in digit order (a stable sort; by insertion,
        // which for eight digits needs no buffer)
        int ranked[9], n = 0;
        float clean[10];
        for (int d = 1; d <= 9; ++d) {
            if (d == chosen[cell]) continue;
            clean[d] = Clean(cells[cell][d]);
            int at = n++;
            for (; at > 0 && clean[d] > clean[ranked[at - 1]]; --at) ranked[at] = ranked[at - 1];
            ranked[at] = d;
        }
        for (int k = 0; k < n; ++k) {
            const float p = clean[ranked[k]];
            // a repaired board is looked at more closely: its given's likeliest
            // two from a lower floor
            if (p >= settings.doubt || (repaired && k < 2 && p >= settings.repairDoubt))
                doubts.push_back({cell, ranked[k], p});
        }
    }
    std::stable_sort(doubts.begin(), doubts.end(), [](const Doubt& a, const Doubt& b) { return a.p > b.p; });
    if (static_cast<int>(doubts.size()) > settings.maxChecks) {
        claim.reason = "unreadable";  // too many givens in doubt to check them all
        return claim;
    }
    for (const Doubt& doubt : doubts) {
        Board b = chosen;
        b[doubt.cell] = static_cast<uint8_t>(doubt.digit);
        const UniqueResult r = solve(b);
        if (!r.complete || (r.solutions == 1 && r.solution != solution)) {
            claim.reason = "unreadable";
            return claim;
        }
    }

    // stage 5. the claim
    claim.claimed = true;
    claim.reason = "";
    claim.givens = chosen;
    claim.solution = solution;
    claim.changes = chosenChange->count;
    claim.logLikelihood = logLikelihood + chosenChange->score;
    for (int k = 0; k < chosenChange->count; ++k) {
        const Unsure& u = unsure[chosenChange->unsure[k]];
        claim.confidence[u.cell] = u.options[chosenChange->option[k]].p;
    }
    return claim;
}

TurnsRead::TurnsRead(size_t turns, std::span<const float> turnScores, const GuardSettings& settings)
    : scores_(turnScores), scored_(turns > 0 && turnScores.size() == turns) {
    // the turns' own evidence, when there is one score per turn (NaN: none)
    double bestScore = -1e300;
    for (size_t k = 0; k < turns; ++k) bestScore = std::max(bestScore, Score(k));
    floor_ = bestScore - settings.turnEvidence;
}

double TurnsRead::Score(size_t turn) const {
    const double s = scored_ ? static_cast<double>(scores_[turn]) : 0.0;
    return std::isfinite(s) ? s : -1e300;
}

bool TurnsRead::Reads(size_t turn) const { return !scored_ || Score(turn) >= floor_; }

BoardClaim GuardTurns(std::span<const CellProbabilities> turns, const GuardSettings& settings,
                      SolveMemo* memo, std::span<const float> turnScores) {
    const TurnsRead read(turns.size(), turnScores, settings);
    BoardClaim best, bestClaimed, secondClaimed;
    bool anyRead = false, anyClaim = false, twoClaims = false;
    for (size_t k = 0; k < turns.size(); ++k) {
        if (!read.Reads(k)) continue;
        BoardClaim c = GuardBoard(turns[k], settings, memo);
        c.quarterTurns = static_cast<int>(k);
        c.logLikelihood += read.Score(k);
        if (c.claimed) {
            if (!anyClaim || c.logLikelihood > bestClaimed.logLikelihood) {
                if (anyClaim) {
                    secondClaimed = bestClaimed;
                    twoClaims = true;
                }
                bestClaimed = c;
            } else if (!twoClaims || c.logLikelihood > secondClaimed.logLikelihood) {
                secondClaimed = c;
                twoClaims = true;
            }
            anyClaim = true;
        }
        if (!anyRead || c.logLikelihood > best.logLikelihood) best = c;
        anyRead = true;
    }
    if (!anyClaim) return best;
    if (twoClaims && bestClaimed.logLikelihood - secondClaimed.logLikelihood < settings.turnMargin) {
        // two turns each read into a solution: the page's turn is not clear
        bestClaimed.claimed = false;
        bestClaimed.reason = "unreadable";
        bestClaimed.solution = {};
    }
    return bestClaimed;
}

}  // namespace vision
