// Decides what a reading of the cells may claim. A wrong solution painted in
// with confidence is the worst outcome, so a claim needs a board that has
// exactly one solution, every cell read with high confidence or settled by a
// few changes among the plausible readings of the unsure ones, and no other
// plausible reading that leads to a different solution.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "vision/CellProbabilities.h"
#include "vision/SolveMemo.h"
#include "vision/UniqueSolver.h"

namespace vision {

struct GuardSettings {
    float sure = 0.90f;        // a cell's likeliest class at least this probable is taken as read
    float plausible = 0.10f;   // an unsure cell's other classes are tried from this probability on
    float smudge = 0.002f;     // an unsure digit is also tried as an empty cell from this probability on
    float doubt = 0.05f;       // a given's other digits are cross-checked from this probability on
    float repairDoubt = 0.005f; // and on a board reached by changes, its two likeliest from this one
    // a reading that leaves the puzzle open, departs from the solution and is
    // at least this likely against the one solved (log-likelihood) stops the claim
    double openMargin = 1.386;  // a quarter as likely
    int maxChecks = 48;        // solver calls of the cross-check, at most
    int maxUnsure = 8;         // more unsure cells than this: "unreadable"
    int maxChanges = 3;        // cells changed from their likeliest class, at most
    int maxSolves = 64;        // solver calls per quarter turn, at most
    int minGivens = 17;        // fewer givens never have one solution
    int maxGivens = 45;        // more is a printed solution or a filled-in page, not a puzzle
    int64_t nodeLimit = 20000; // search nodes per solve (real puzzles need under a thousand)
    int64_t nodeBudget = 60000; // search nodes of all solves of one reading: a frame's worst case
    double turnMargin = 5.0;   // a claimed turn beats another claimed turn by this log-likelihood
    // a turn whose digits the reader finds this much less likely to be upright
    // than at the best turn (log-likelihood; about nine per asymmetric digit)
    // is not read at all: read at a wrong turn, a page can still look like a puzzle
    double turnEvidence = 12.0;
};

struct BoardClaim {
    bool claimed = false;
    // "" when claimed, else "unreadable", "no solution", "several solutions"
    // or "too few givens" (a page with more than maxGivens givens has nothing
    // to solve: "no solution")
    std::string reason = "unreadable";
    int quarterTurns = 0;  // the turn the board was read at (index into the readings)
    Board givens{};        // the board read: the claimed one when claimed, else the likeliest
    Board solution{};      // when claimed
    std::array<float, 81> confidence{};  // probability of each cell's class in givens
    int changes = 0;       // cells whose class differs from the likeliest one
    double logLikelihood = -1e300;  // of givens under the reading (natural log), and of
                                    // the turn when GuardTurns had its score
};

// A board as text: 81 characters in reading order, `empty` for an empty cell.
std::string BoardText(const Board& board, char empty = '.');

// One reading, cells in the puzzle's reading order. memo, when given, keeps
// the counts of recent boards across calls.
BoardClaim GuardBoard(const CellProbabilities& cells, const GuardSettings& settings = {},
                      SolveMemo* memo = nullptr);

// The same page read at several quarter turns: turns[k] is the reading at k
// counter-clockwise quarter turns, each cell's classes as if the page lay at
// that turn. turnScores[k], when given, is how well turn k explains the
// page's digits (TurnReading::turnScore: log-likelihood, 0 best): turns far
// below the best are not read, and it adds to each turn's likelihood. The
// claim is the turn read most confidently into a unique solution; when two
// turns claim without a clear margin, nothing is claimed. Without a claim,
// the likeliest turn's reading and reason come back. No readings at all:
// "unreadable".
BoardClaim GuardTurns(std::span<const CellProbabilities> turns, const GuardSettings& settings = {},
                      SolveMemo* memo = nullptr, std::span<const float> turnScores = {});

// Which of `turns` readings GuardTurns reads with these scores: all of them
// unless there is one finite score per turn, else those within
// settings.turnEvidence of the best. (The votes average only those.)
class TurnsRead {
public:
    TurnsRead(size_t turns, std::span<const float> turnScores, const GuardSettings& settings);
    bool Reads(size_t turn) const;
    bool Scored() const { return scored_; }
    double Score(size_t turn) const;  // the turn's score as GuardTurns adds it

private:
    std::span<const float> scores_;
    bool scored_ = false;
    double floor_ = 0;  // the lowest score read
};

}  // namespace vision
