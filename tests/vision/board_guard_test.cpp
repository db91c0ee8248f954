#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GuardBoards.h"
#include "PlainBoardGuard.h"
#include "SameClaim.h"
#include "Puzzles.h"
#include "vision/BoardGuard.h"

namespace {

using namespace guardtest;
using vision::Board;
using vision::BoardClaim;

const std::string& Puzzle() {
    static const std::string p = LoadPuzzleLines("medium.txt").at(0);
    return p;
}
const std::string& Solution() {
    static const std::string s = LoadPuzzleLines("medium.solutions.txt").at(0);
    return s;
}

void ExpectClaim(const BoardClaim& c, const std::string& solution, int changes) {
    EXPECT_TRUE(c.claimed) << c.reason;
    EXPECT_EQ(c.reason, "");
    EXPECT_EQ(Text(c.solution), solution);
    EXPECT_EQ(c.changes, changes);
}

void ExpectNoClaim(const BoardClaim& c, const std::string& reason) {
    EXPECT_FALSE(c.claimed);
    EXPECT_EQ(c.reason, reason);
}

TEST(BoardGuard, ASureReadingOfAPuzzleIsClaimed) {
    const Board b = Parse(Puzzle());
    const BoardClaim c = vision::GuardBoard(Reading(b));
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.givens, b);
    EXPECT_EQ(vision::BoardText(c.givens), Puzzle());
    EXPECT_EQ(vision::BoardText(c.solution), Solution());
    for (const float p : c.confidence) EXPECT_NEAR(p, 0.995f, 1e-6);
}

// A board whose count is cut short by the node limits is not known to have
// one solution.
TEST(BoardGuard, ASearchCutShortClaimsNothing) {
    const Board b = Parse(LoadPuzzleLines("famous.txt").at(2));  // Easter Monster: hundreds of nodes
    ASSERT_GT(vision::SolveUnique(b).nodes, 1);
    vision::GuardSettings perSolve, perBoard;
    perSolve.nodeLimit = 1;
    perBoard.nodeBudget = 1;
    ExpectNoClaim(vision::GuardBoard(Reading(b), perSolve), "unreadable");
    ExpectNoClaim(vision::GuardBoard(Reading(b), perBoard), "unreadable");
    EXPECT_TRUE(vision::GuardBoard(Reading(b)).claimed);
}

// Readings that claim nothing, and why.
TEST(BoardGuard, ReadingsThatClaimNothing) {
    const Board puzzle = Parse(Puzzle());
    const std::vector<int> givens = Givens(puzzle);
    struct Case {
        const char* what;
        vision::CellProbabilities reading;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        Board b = puzzle;  // a given surely read as a clashing digit
        b[givens[0]] = b[givens[1]];
        cases.push_back({"a sure clash", Reading(b), "no solution"});
    }
    {
        Board b = puzzle;  // givens surely read as empty until several solutions
        for (int k = 0; k < 6; ++k) b[givens[k]] = 0;
        ASSERT_EQ(vision::SolveUnique(b).solutions, 2);
        cases.push_back({"givens lost", Reading(b), "several solutions"});
    }
    {
        Board b = puzzle;  // sixteen givens
        for (size_t k = 16; k < givens.size(); ++k) b[givens[k]] = 0;
        cases.push_back({"sixteen givens", Reading(b), "too few givens"});
    }
    cases.push_back({"a blank grid", Reading(Board{}), "too few givens"});
    cases.push_back({"a printed solution", Reading(Parse(Solution())), "no solution"});
    {
        Board b = Parse(Solution());  // a filled-in page: more givens than any puzzle
        for (int i = 0; i < 81; i += 3) b[i] = 0;
        cases.push_back({"54 givens", Reading(b), "no solution"});
    }
    {
        vision::CellProbabilities p = Reading(puzzle);  // too many unsure cells
        for (int k = 0; k < 9; ++k) SetCell(p, givens[k], {{puzzle[givens[k]], 0.6f}, {0, 0.3f}});
        cases.push_back({"nine unsure cells", p, "unreadable"});
    }
    {
        vision::CellProbabilities p = Reading(puzzle);  // garbage from the reader
        for (int k = 0; k < 10; ++k) p[givens[0]][k] = std::numeric_limits<float>::quiet_NaN();
        for (int k = 0; k < 10; ++k) p[givens[1]][k] = -1.0f;
        cases.push_back({"NaN and negative probabilities", p, "unreadable"});
    }
    {
        vision::CellProbabilities p{};  // nothing read at all
        cases.push_back({"all zero", p, "unreadable"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNoClaim(vision::GuardBoard(c.reading), c.reason);
    }
}

// Unsure cells whose likeliest class breaks the board are repaired from their
// next-likeliest classes, a few changes at most.
// A digit of another given in the cell's row: read there, a clash.
int ClashingDigit(const Board& puzzle, int cell) {
    for (int c = 0; c < 9; ++c) {
        const int v = puzzle[9 * (cell / 9) + c];
        if (v && v != puzzle[cell]) return v;
    }
    return 0;
}

TEST(BoardGuard, UnsureCellsAreRepairedWithFewChanges) {
    const Board puzzle = Parse(Puzzle());
    const std::vector<int> givens = Givens(puzzle);
    for (int changes = 1; changes <= 3; ++changes) {
        SCOPED_TRACE(changes);
        vision::CellProbabilities p = Reading(puzzle);
        for (int k = 0; k < changes; ++k) {
            const int cell = givens[3 * k];
            const int wrong = ClashingDigit(puzzle, cell);
            ASSERT_NE(wrong, 0);
            SetCell(p, cell, {{wrong, 0.55f}, {puzzle[cell], 0.40f}});
        }
        const BoardClaim c = vision::GuardBoard(p);
        ExpectClaim(c, Solution(), changes);
        EXPECT_EQ(c.givens, puzzle);
        EXPECT_NEAR(c.confidence[givens[0]], 0.40f, 1e-6);
    }
    // four such cells are more than few
    vision::CellProbabilities p = Reading(puzzle);
    for (int k = 0; k < 4; ++k)
        SetCell(p, givens[3 * k], {{ClashingDigit(puzzle, givens[3 * k]), 0.55f}, {puzzle[givens[3 * k]], 0.40f}});
    EXPECT_FALSE(vision::GuardBoard(p).claimed);
    // nor does an implausible alternative count
    p = Reading(puzzle);
    SetCell(p, givens[0], {{puzzle[givens[1]], 0.89f}, {puzzle[givens[0]], 0.02f}});
    ExpectNoClaim(vision::GuardBoard(p), "no solution");
}

// An unsure cell whose every plausible reading keeps to the one solution
// does not stop the claim; the likeliest reading stays the board read.
TEST(BoardGuard, UnsureCellsThatAgreeKeepTheClaim) {
    const Board puzzle = Parse(Puzzle());
    const Board solution = Parse(Solution());
    vision::CellProbabilities p = Reading(puzzle);
    int empty = 0;
    while (puzzle[empty]) ++empty;
    SetCell(p, empty, {{0, 0.6f}, {solution[empty], 0.35f}});
    const std::vector<int> givens = Givens(puzzle);
    SetCell(p, givens[2], {{puzzle[givens[2]], 0.7f}, {0, 0.25f}});
    const BoardClaim c = vision::GuardBoard(p);
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.givens, puzzle);
}

// The fault the guard exists for: two readings of one cell, each with a
// unique solution of its own. Neither may be claimed, however the
// probabilities lean, down to a faint second digit of a sure given.
TEST(BoardGuard, TwoReadingsWithTwoSolutionsClaimNothing) {
    // a puzzle, a given g and a digit d such that the puzzle with d at g
    // has a unique solution other than the puzzle's
    bool found = false;
    const std::vector<std::string> puzzles = LoadPuzzleLines("medium.txt");
    for (size_t i = 0; i < puzzles.size() && !found; ++i) {
        const Board puzzle = Parse(puzzles[i]);
        for (const int g : Givens(puzzle)) {
            for (int d = 1; d <= 9 && !found; ++d) {
                if (d == puzzle[g]) continue;
                Board other = puzzle;
                other[g] = static_cast<uint8_t>(d);
                if (vision::SolveUnique(other).solutions != 1) continue;
                found = true;
                // unsure, and sure with a faint other digit (the cross-check)
                for (const float other : {0.47f, 0.37f, 0.17f, 0.06f}) {
                    SCOPED_TRACE(other);
                    vision::CellProbabilities p = Reading(puzzle);
                    SetCell(p, g, {{puzzle[g], 0.97f - other}, {d, other}});
                    ExpectNoClaim(vision::GuardBoard(p), "unreadable");
                }
                // fainter than the cross-check looks: the reading stands
                vision::CellProbabilities p = Reading(puzzle);
                SetCell(p, g, {{puzzle[g], 0.965f}, {d, 0.03f}});
                EXPECT_TRUE(vision::GuardBoard(p).claimed);
            }
            if (found) break;
        }
    }
    ASSERT_TRUE(found);
}

TEST(BoardGuard, TheTurnReadMostConfidentlyIsClaimed) {
    const Board puzzle = Parse(Puzzle());
    std::vector<vision::CellProbabilities> turns(4);
    for (int k = 0; k < 4; ++k) {
        turns[k] = Reading(puzzle, 0.5f);  // the wrong turns read nothing surely
        for (int cell = 0; cell < 81; ++cell) SetCell(turns[k], cell, {{(cell + k) % 10, 0.5f}});
    }
    turns[2] = Reading(puzzle);
    BoardClaim c = vision::GuardTurns(turns);
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.quarterTurns, 2);

    // the same board claimed at two turns just as surely: the turn is unclear
    turns[1] = Reading(puzzle);
    c = vision::GuardTurns(turns);
    ExpectNoClaim(c, "unreadable");
    // a clearly less sure second claim leaves the first
    turns[1] = Reading(puzzle, 0.92f);
    c = vision::GuardTurns(turns);
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.quarterTurns, 2);

    // without a claim, the likeliest turn's reason
    turns = {Reading(Board{}, 0.6f), Reading(Board{})};
    c = vision::GuardTurns(turns);
    ExpectNoClaim(c, "too few givens");
    EXPECT_EQ(c.quarterTurns, 1);
    ExpectNoClaim(vision::GuardTurns({}), "unreadable");
}

// The network reads every turn as if the page lay there, so a wrong turn can
// look like a puzzle; the ink's own evidence for each turn rules it out.
TEST(BoardGuard, ATurnTheInkRulesOutIsNotRead) {
    const Board puzzle = Parse(Puzzle());
    const std::vector<int> givens = Givens(puzzle);
    Board clash = puzzle;
    clash[givens[0]] = clash[givens[1]];
    std::vector<vision::CellProbabilities> turns(4, Reading(Board{}, 0.5f));
    turns[0] = Reading(clash);   // upright, one digit misread
    turns[2] = Reading(puzzle);  // upside down, read as a puzzle
    ExpectClaim(vision::GuardTurns(turns), Solution(), 0);

    const std::vector<float> far = {0.0f, -40.0f, -30.0f, -40.0f};
    BoardClaim c = vision::GuardTurns(turns, {}, nullptr, far);
    ExpectNoClaim(c, "no solution");
    EXPECT_EQ(c.quarterTurns, 0);  // the reading shown is the upright one
    EXPECT_EQ(c.givens, clash);

    const std::vector<float> near = {0.0f, -40.0f, -3.0f, -40.0f};
    c = vision::GuardTurns(turns, {}, nullptr, near);
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.quarterTurns, 2);

    // two turns read just as surely: the ink decides between them
    turns[0] = Reading(puzzle);
    ExpectNoClaim(vision::GuardTurns(turns), "unreadable");
    c = vision::GuardTurns(turns, {}, nullptr, std::vector<float>{-8.0f, -40.0f, 0.0f, -40.0f});
    ExpectClaim(c, Solution(), 0);
    EXPECT_EQ(c.quarterTurns, 2);
    // scores that are no evidence leave the turns as they are read
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ExpectNoClaim(vision::GuardTurns(turns, {}, nullptr, std::vector<float>(4, nan)), "unreadable");
}

// An empty cell the reader half takes for a digit that breaks the board is
// tried empty; with no hint of empty it is not.
TEST(BoardGuard, AnUnsureDigitIsTriedAsAnEmptyCell) {
    const Board puzzle = Parse(Puzzle());
    int cell = 0;
    while (puzzle[cell]) ++cell;
    // digits of the cell's row, each a clash
    std::vector<int> clashing;
    for (int c = 0; c < 9; ++c)
        if (puzzle[9 * (cell / 9) + c]) clashing.push_back(puzzle[9 * (cell / 9) + c]);
    ASSERT_GE(clashing.size(), 3u);
    vision::CellProbabilities p = Reading(puzzle);
    SetCell(p, cell, {{clashing[0], 0.46f}, {clashing[1], 0.33f}, {clashing[2], 0.15f}, {0, 0.05f}});
    const BoardClaim c = vision::GuardBoard(p);
    ExpectClaim(c, Solution(), 1);
    EXPECT_EQ(c.givens, puzzle);
    EXPECT_FLOAT_EQ(c.confidence[cell], 0.05f);

    SetCell(p, cell, {{clashing[0], 0.5f}, {clashing[1], 0.3f}, {clashing[2], 0.195f}, {0, 0.001f}});
    ExpectNoClaim(vision::GuardBoard(p), "no solution");
}

// The guard's claims are those of the guard as first written, bit for bit,
// over readings of every kind: sure, with unsure givens and empties, digits
// spread over several classes (the cross-check's doubts), smudges, too few or
// too many givens, garbage, at four turns with and without turn scores.
TEST(BoardGuard, SameAsTheGuardAsFirstWritten) {
    std::mt19937 rng(5);
    const std::vector<std::string> lines = LoadPuzzleLines("medium.txt");
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0f,
                         0.0f, 1e30f};
    int claims = 0;
    for (int run = 0; run < 400; ++run) {
        const Board puzzle = Parse(lines.at(rng() % lines.size()));
        std::vector<vision::CellProbabilities> turns(4);
        const int upright = int(rng() % 4);
        for (int k = 0; k < 4; ++k) {
            if (k != upright) {
                for (int cell = 0; cell < 81; ++cell) SetCell(turns[size_t(k)], cell, {{int((cell + k) % 10), 0.4f}});
                continue;
            }
            auto& t = turns[size_t(k)];
            t = Reading(puzzle, std::uniform_real_distribution<float>(0.85f, 0.999f)(rng));
            for (int u = int(rng() % 7); u > 0; --u) {
                const int cell = int(rng() % 81);
                const float a = std::uniform_real_distribution<float>(0.2f, 0.6f)(rng);
                const float b = std::uniform_real_distribution<float>(0.0f, 1.0f - a)(rng);
                SetCell(t, cell, {{int(rng() % 10), a}, {puzzle[cell], b}});
            }
            for (int d = int(rng() % 6); d > 0; --d) {  // a given whose other digits are faintly seen
                const int cell = int(rng() % 81);
                if (!puzzle[cell]) continue;
                SetCell(t, cell, {{puzzle[cell], 0.9f}, {int(1 + rng() % 9), 0.04f}, {int(1 + rng() % 9), 0.03f},
                                  {int(1 + rng() % 9), 0.02f}});
            }
            if (rng() % 8 == 0)
                for (int g = int(rng() % 30); g > 0; --g) SetCell(t, int(rng() % 81), {{int(1 + rng() % 9), 0.99f}});
            if (rng() % 10 == 0) t[rng() % 81][rng() % 10] = odd[rng() % 5];
        }
        std::vector<float> scores;
        if (run % 2) {
            for (int k = 0; k < 4; ++k) scores.push_back(k == upright ? 0.0f : -std::uniform_real_distribution<float>(0, 30)(rng));
            if (rng() % 8 == 0) scores[rng() % 4] = std::numeric_limits<float>::quiet_NaN();
        }
        vision::GuardSettings settings;
        if (run % 5 == 0) settings.maxSolves = 1 + int(rng() % 4);
        const BoardClaim fast = vision::GuardTurns(turns, settings, nullptr, scores);
        const BoardClaim plain = plainguard::PlainGuardTurns(turns, settings, nullptr, scores);
        ExpectSameClaim(fast, plain, "run " + std::to_string(run));
        claims += fast.claimed;
    }
    EXPECT_GT(claims, 40);
    EXPECT_LT(claims, 360);
}

}  // namespace

// A given lost (read as empty) leaves the puzzle open; a faint digit in its
// cell that closes it picks one of its solutions, and that digit is not the
// printed one: nothing is claimed.
TEST(BoardGuard, AChangeThatClosesAnOpenReadingClaimsNothing) {
    bool found = false;
    const std::vector<std::string> puzzles = LoadPuzzleLines("medium.txt");
    for (size_t i = 0; i < puzzles.size() && !found; ++i) {
        const Board puzzle = Parse(puzzles[i]);
        for (const int g : Givens(puzzle)) {
            Board open = puzzle;
            open[g] = 0;
            if (vision::SolveUnique(open).solutions < 2) continue;
            for (int d = 1; d <= 9 && !found; ++d) {
                Board other = puzzle;
                other[g] = static_cast<uint8_t>(d);
                if (d == puzzle[g] || vision::SolveUnique(other).solutions != 1) continue;
                found = true;
                vision::CellProbabilities p = Reading(puzzle);
                SetCell(p, g, {{0, 0.72f}, {d, 0.25f}});
                ExpectNoClaim(vision::GuardBoard(p), "several solutions");
            }
            if (found) break;
        }
    }
    ASSERT_TRUE(found);
}

// A given cut by a shadow's edge spreads its probability over several
// digits: read as a digit that closes another unique solution, with two
// clashing digits next and the printed one only third among the others. The
// cross-check tries every other digit from its floor on, so the printed one
// is found and nothing is claimed.
TEST(BoardGuard, APrintedDigitThirdAmongAnUnsureGivensOthersIsCrossChecked) {
    bool found = false;
    const std::vector<std::string> puzzles = LoadPuzzleLines("medium.txt");
    for (size_t i = 0; i < puzzles.size() && !found; ++i) {
        const Board puzzle = Parse(puzzles[i]);
        const vision::UniqueResult truth = vision::SolveUnique(puzzle);
        for (const int g : Givens(puzzle)) {
            // a wrong digit that closes another unique solution
            int wrong = 0;
            for (int d = 1; d <= 9 && !wrong; ++d) {
                Board other = puzzle;
                other[g] = static_cast<uint8_t>(d);
                const vision::UniqueResult r = vision::SolveUnique(other);
                if (d != puzzle[g] && r.solutions == 1 && r.solution != truth.solution) wrong = d;
            }
            // and two digits of the given's row, each a clash
            std::vector<int> clashing;
            for (int c = 0; c < 9; ++c) {
                const int v = puzzle[9 * (g / 9) + c];
                if (v && v != puzzle[g] && v != wrong) clashing.push_back(v);
            }
            if (!wrong || clashing.size() < 2) continue;
            found = true;
            vision::CellProbabilities p = Reading(puzzle);
            SetCell(p, g, {{wrong, 0.34f}, {clashing[0], 0.13f}, {clashing[1], 0.12f}, {puzzle[g], 0.11f}});
            ExpectNoClaim(vision::GuardBoard(p), "unreadable");
            break;
        }
    }
    ASSERT_TRUE(found);
}

// A given lost in the dark (read empty, surely) leaves the puzzle open; a
// second given read unsure, its likeliest digit wrong, closes it onto another
// solution. The printed digit, its next reading, leaves the puzzle open and
// departs from that solution: nothing is claimed.
TEST(BoardGuard, AnOpenReadingBesideTheClaimedOneClaimsNothing) {
    bool found = false;
    const std::vector<std::string> puzzles = LoadPuzzleLines("medium.txt");
    for (size_t i = 0; i < puzzles.size() && !found; ++i) {
        const Board puzzle = Parse(puzzles[i]);
        const std::vector<int> givens = Givens(puzzle);
        for (size_t a = 0; a < givens.size() && !found; ++a) {
            Board lost = puzzle;
            lost[givens[a]] = 0;
            if (vision::SolveUnique(lost).solutions < 2) continue;
            for (size_t b = 0; b < givens.size() && !found; ++b) {
                if (b == a) continue;
                const int g = givens[b];
                for (int d = 1; d <= 9 && !found; ++d) {
                    Board misread = lost;
                    misread[g] = static_cast<uint8_t>(d);
                    if (d == puzzle[g] || vision::SolveUnique(misread).solutions != 1) continue;
                    found = true;
                    vision::CellProbabilities p = Reading(lost);
                    SetCell(p, g, {{d, 0.62f}, {puzzle[g], 0.36f}});
                    ExpectNoClaim(vision::GuardBoard(p), "unreadable");
                }
            }
        }
    }
    ASSERT_TRUE(found);
}
