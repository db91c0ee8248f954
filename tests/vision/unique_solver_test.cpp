#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "PlainUniqueSolver.h"
#include "Puzzles.h"
#include "vision/UniqueSolver.h"

namespace {

using vision::Board;

Board Parse(const std::string& line) {
    Board b{};
    for (int i = 0; i < 81; ++i) b[i] = line[i] >= '1' && line[i] <= '9' ? static_cast<uint8_t>(line[i] - '0') : 0;
    return b;
}

std::string Text(const Board& b) {
    std::string s(81, '.');
    for (int i = 0; i < 81; ++i)
        if (b[i]) s[i] = static_cast<char>('0' + b[i]);
    return s;
}

// A full grid that keeps every given and breaks no rule.
bool Completes(const Board& solution, const Board& givens) {
    for (int i = 0; i < 81; ++i) {
        if (solution[i] < 1 || solution[i] > 9) return false;
        if (givens[i] && givens[i] != solution[i]) return false;
        if (!plain::Allowed(solution, i, solution[i])) return false;
    }
    return true;
}

// Both solvers count alike; a unique solution is the same grid, and any
// solution either gives completes the board.
void ExpectAgree(const Board& b) {
    const vision::UniqueResult fast = vision::SolveUnique(b);
    const vision::UniqueResult slow = plain::SolveUnique(b);
    ASSERT_TRUE(fast.complete);
    ASSERT_EQ(fast.solutions, slow.solutions) << Text(b);
    if (fast.solutions >= 1) {
        EXPECT_TRUE(Completes(fast.solution, b)) << Text(b);
    }
    if (fast.solutions == 1) {
        EXPECT_EQ(fast.solution, slow.solution) << Text(b);
    }
}

// Every set's puzzles have the one solution their file lists, in both solvers.
class UniqueSolverSet : public testing::TestWithParam<const char*> {};

TEST_P(UniqueSolverSet, EveryPuzzleHasItsOneSolutionInBothSolvers) {
    const std::string set = GetParam();
    const std::vector<std::string> puzzles = LoadPuzzleLines(set + ".txt");
    const std::vector<std::string> solutions = LoadPuzzleLines(set + ".solutions.txt");
    ASSERT_FALSE(puzzles.empty()) << set;
    ASSERT_EQ(puzzles.size(), solutions.size()) << set;
    for (size_t i = 0; i < puzzles.size(); ++i) {
        const Board b = Parse(puzzles[i]);
        const vision::UniqueResult fast = vision::SolveUnique(b);
        ASSERT_EQ(fast.solutions, 1) << set << " " << i;
        ASSERT_TRUE(fast.complete);
        EXPECT_EQ(Text(fast.solution), solutions[i]) << set << " " << i;
        const vision::UniqueResult slow = plain::SolveUnique(b);
        ASSERT_EQ(slow.solutions, 1) << set << " " << i;
        EXPECT_EQ(slow.solution, fast.solution) << set << " " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, UniqueSolverSet, testing::Values("easy", "medium", "hard", "seventeen", "famous"));

// Puzzles with givens taken out one by one until several solutions appear,
// and with a given changed to another digit (mostly no solution, sometimes
// another unique one); every step is compared.
TEST(UniqueSolver, WeakenedAndCorruptedPuzzlesCountAlike) {
    std::mt19937 rng(11);
    const std::vector<std::string> puzzles = LoadPuzzleLines("medium.txt");
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < puzzles.size(); i += 10) {
        Board b = Parse(puzzles[i]);
        std::vector<int> givens;
        for (int c = 0; c < 81; ++c)
            if (b[c]) givens.push_back(c);
        std::shuffle(givens.begin(), givens.end(), rng);
        Board corrupted = b;
        corrupted[givens[0]] = static_cast<uint8_t>(1 + (b[givens[0]] + rng() % 8) % 9);
        ExpectAgree(corrupted);
        counts[vision::SolveUnique(corrupted).solutions]++;
        for (int k = 0; k < 4; ++k) {
            b[givens[k]] = 0;
            ExpectAgree(b);
            counts[vision::SolveUnique(b).solutions]++;
        }
    }
    // the table reaches every outcome
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
}

// Random givens drawn from a relabelled solution grid, some of them then
// replaced by random digits: boards of every density and outcome.
TEST(UniqueSolver, RandomBoardsCountAlike) {
    std::mt19937 rng(5);
    const Board grid = Parse(LoadPuzzleLines("easy.solutions.txt").at(0));
    for (int trial = 0; trial < 300; ++trial) {
        std::array<uint8_t, 10> relabel{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        std::shuffle(relabel.begin() + 1, relabel.end(), rng);
        const int givens = 17 + static_cast<int>(rng() % 40);
        const int noise = static_cast<int>(rng() % 3);
        Board b{};
        std::vector<int> cells(81);
        for (int c = 0; c < 81; ++c) cells[c] = c;
        std::shuffle(cells.begin(), cells.end(), rng);
        for (int k = 0; k < givens; ++k) b[cells[k]] = relabel[grid[cells[k]]];
        for (int k = 0; k < noise; ++k) b[cells[k]] = static_cast<uint8_t>(1 + rng() % 9);
        ExpectAgree(b);
    }
}

TEST(UniqueSolver, BrokenBoardsHaveNoSolution) {
    const std::string puzzle = LoadPuzzleLines("easy.txt").at(0);
    struct Case {
        const char* what;
        int cell;
        uint8_t value;
    };
    // puzzle 0's rows begin "...62.9..", "1....94.2", "...4....5"
    const Case cases[] = {
        {"a digit twice in a row", 0, 6},
        {"a digit twice in a column", 18, 1},
        {"a digit twice in a box", 20, 1},
        {"a value over nine", 0, 10},
        {"a value far over nine", 40, 255},
    };
    for (const Case& c : cases) {
        Board b = Parse(puzzle);
        b[c.cell] = c.value;
        const vision::UniqueResult r = vision::SolveUnique(b);
        EXPECT_EQ(r.solutions, 0) << c.what;
        EXPECT_EQ(plain::SolveUnique(b).solutions, 0) << c.what;
    }
    // no clash among the givens, yet the top-left cell can hold nothing:
    // its row holds 1-8 and its column a 9
    const Board dead = Parse(".12345678" "........." "........." "9........" "........." "........."
                             "........." "........." ".........");
    EXPECT_EQ(vision::SolveUnique(dead).solutions, 0);
    ExpectAgree(dead);
}

TEST(UniqueSolver, EmptyAndFullBoards) {
    const Board empty{};
    const vision::UniqueResult open = vision::SolveUnique(empty);
    EXPECT_EQ(open.solutions, 2);
    EXPECT_TRUE(Completes(open.solution, empty));
    const Board full = Parse(LoadPuzzleLines("hard.solutions.txt").at(0));
    const vision::UniqueResult r = vision::SolveUnique(full);
    EXPECT_EQ(r.solutions, 1);
    EXPECT_EQ(r.solution, full);
}

TEST(UniqueSolver, NodeLimitMarksTheCountIncomplete) {
    const Board b = Parse(LoadPuzzleLines("famous.txt").at(0));
    const vision::UniqueResult whole = vision::SolveUnique(b);
    ASSERT_EQ(whole.solutions, 1);
    ASSERT_GT(whole.nodes, 2);
    const vision::UniqueResult cut = vision::SolveUnique(b, 2);
    EXPECT_FALSE(cut.complete);
    EXPECT_LE(cut.nodes, 2);
    const vision::UniqueResult roomy = vision::SolveUnique(b, whole.nodes);
    EXPECT_TRUE(roomy.complete);
    EXPECT_EQ(roomy.solutions, 1);
}

}  // namespace
