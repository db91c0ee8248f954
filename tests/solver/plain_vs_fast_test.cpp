// The product solver against the plain one: identical results, boards
// (values, distances, flags), step counts and search orders, on every puzzle
// of the sets, on boards with several solutions, on contradictions and on
// cut-off searches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Puzzles.h"
#include "SolverTestBoards.h"

namespace {

// The sanitizer build runs a sample of each set; the normal build runs all.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kPuzzlesPerSet = 100;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr size_t kPuzzlesPerSet = 100;
#else
constexpr size_t kPuzzlesPerSet = SIZE_MAX;
#endif
#else
constexpr size_t kPuzzlesPerSet = SIZE_MAX;
#endif

// Both solvers solve the same board at the same second; everything they leave
// behind must be the same. Each keeps its own search order, which carries
// over from board to board unless the caller resets both.
void ExpectSameSolve(SearchState& search, const std::string& line, std::time_t seconds, const std::string& what) {
    CSudokuSolver fast;
    PlainSudokuSolver plain;
    LoadBoard(fast, line);
    LoadBoard(plain, line);
    g_testSeconds = seconds;
    const int fastResult = fast.Solve(search);
    g_testSeconds = seconds;
    const int plainResult = plain.Solve(search);
    ASSERT_EQ(fastResult, plainResult) << what;
    ASSERT_EQ(fast.stepCount, plain.stepCount) << what;
    ASSERT_EQ(0, std::memcmp(fast.cells, plain.cells, sizeof fast.cells)) << what;
    ASSERT_TRUE(SameOrders(search)) << what;
}

class PlainVsFast : public SolverTest {};

class PlainVsFastOnSet : public SolverTest, public ::testing::WithParamInterface<const char*> {};

// Every puzzle from a row-major order, as the first frame of a run sees it.
TEST_P(PlainVsFastOnSet, EveryPuzzle) {
    const std::vector<std::string> lines = LoadPuzzleLines(std::string(GetParam()) + ".txt");
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size() && i < kPuzzlesPerSet; ++i) {
        search.Reset();
        ResetPlainSearchOrder();
        ExpectSameSolve(search, lines[i], 1700000000 + static_cast<std::time_t>(i),
                        std::string(GetParam()) + " #" + std::to_string(i));
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PlainVsFastOnSet,
                         ::testing::Values("easy", "medium", "hard", "seventeen", "famous"));

// Frame after frame: shuffles accumulate, later boards search in the changed
// order, and most of these puzzles are cut off on the way.
TEST_F(PlainVsFast, OrderCarriedAcrossBoards) {
    std::vector<std::string> boards = LoadPuzzleLines("famous.txt");
    const std::vector<std::string> hard = LoadPuzzleLines("hard.txt");
    for (size_t i = 0; i < 4; ++i) boards.push_back(hard[i * 97]);
    int cutOff = 0;
    for (size_t i = 0; i < boards.size(); ++i) {
        ExpectSameSolve(search, boards[i], 1700000000 + static_cast<std::time_t>(i), "board " + std::to_string(i));
        cutOff += !RowMajor(search.SearchOrder);
    }
    EXPECT_GT(cutOff, 4);
}

// Puzzles with givens taken away have many solutions: both find the same one.
TEST_F(PlainVsFast, BoardsWithSeveralSolutions) {
    const std::vector<std::string> lines = LoadPuzzleLines("medium.txt");
    std::mt19937 random(7);
    for (int n = 0; n < 60; ++n) {
        std::string line = lines[n];
        const int drop = 5 + n % 12;
        for (int k = 0; k < drop; ++k) line[random() % 81] = '.';
        search.Reset();
        ResetPlainSearchOrder();
        ExpectSameSolve(search, line, 1700000000 + n, "thinned #" + std::to_string(n));
    }
    ExpectSameSolve(search, std::string(81, '.'), 1700000000, "empty board");
    ExpectSameSolve(search, "123456789" + std::string(72, '.'), 1700000000, "one row");
}

// Random givens, clashes allowed: contradictions, boards propagation fills
// with clashes, searches that exhaust and searches that are cut off.
TEST_F(PlainVsFast, RandomBoards) {
    std::mt19937 random(11);
    for (int n = 0; n < 36; ++n) {
        std::string line(81, '.');
        const int givens = 16 + n % 12;
        for (int k = 0; k < givens; ++k) line[random() % 81] = static_cast<char>('1' + random() % 9);
        ExpectSameSolve(search, line, 1700000000 + n / 3, "random #" + std::to_string(n));
    }
}

// Propagation and repair alone, on boards with classifier distances.
TEST_F(PlainVsFast, RepairAndPropagationSteps) {
    std::mt19937 random(5);
    const std::vector<std::string> lines = LoadPuzzleLines("hard.txt");
    for (int n = 0; n < 200; ++n) {
        CSudokuSolver fast;
        PlainSudokuSolver plain;
        std::string line = lines[n];
        for (int k = 0; k < 4; ++k) line[random() % 81] = static_cast<char>('1' + random() % 9);
        LoadBoard(fast, line);
        for (SolverCell& cell : fast.cells)
            for (int t = 1; t <= 9; ++t) cell.distance[t] = static_cast<int>(random() % 64);
        std::memcpy(plain.cells, fast.cells, sizeof fast.cells);
        plain.stepCount = fast.stepCount;
        fast.ResolveConflicts();
        plain.ResolveConflicts();
        ASSERT_EQ(0, std::memcmp(fast.cells, plain.cells, sizeof fast.cells)) << n;
        ASSERT_EQ(fast.HasEnoughGivens(), plain.HasEnoughGivens()) << n;
        for (int round = 0; round < 3; ++round) {
            ASSERT_EQ(fast.FillNakedSingles(), plain.FillNakedSingles()) << n;
            ASSERT_EQ(0, std::memcmp(fast.cells, plain.cells, sizeof fast.cells)) << n;
            ASSERT_EQ(fast.FillHiddenSingle(), plain.FillHiddenSingle()) << n;
            ASSERT_EQ(0, std::memcmp(fast.cells, plain.cells, sizeof fast.cells)) << n;
            ASSERT_EQ(fast.CheckPlaceable(), plain.CheckPlaceable()) << n;
        }
    }
}

}  // namespace
