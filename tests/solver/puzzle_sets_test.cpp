// One table of puzzles with their expected outcome, run through Solve by the
// product solver and the plain one alike: a sample of every puzzle set, and
// boards that cannot be solved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Puzzles.h"
#include "SolverTestBoards.h"

namespace {

enum class Outcome {
    kSolved,        // the set's solution
    kCutOff,        // three tries passed the step limit
    kExhausted,     // the search ran out of choices within the limit
    kNotPlaceable,  // propagation left a digit without a place: no search
};

struct PuzzleCase {
    std::string name;
    std::string puzzle;
    std::string solution;
    Outcome outcome;
};

// With every case starting from a row-major order and the fixture's clock,
// these puzzles of the sample are cut off in all three tries.
bool KnownCutOff(const std::string& set, size_t index) {
    return (set == "seventeen" && index == 10) || (set == "famous" && (index == 1 || index == 6));
}

std::vector<PuzzleCase> Cases() {
    std::vector<PuzzleCase> cases;
    for (const std::string set : {"easy", "medium", "hard", "seventeen", "famous"}) {
        const std::vector<std::string> puzzles = LoadPuzzleLines(set + ".txt");
        const std::vector<std::string> solutions = LoadPuzzleLines(set + ".solutions.txt");
        EXPECT_EQ(puzzles.size(), solutions.size()) << set;
        const size_t stride = puzzles.size() > 20 ? puzzles.size() / 20 : 1;
        for (size_t i = 0; i < puzzles.size() && i < solutions.size(); i += stride)
            cases.push_back({set + " #" + std::to_string(i), puzzles[i], solutions[i],
                             KnownCutOff(set, i) ? Outcome::kCutOff : Outcome::kSolved});
    }
    // medium #0 with one wrong given that clashes with none: no solution,
    // but only the search finds out.
    cases.push_back({"one wrong given", ".46.5..71.3...7....7.2...8.6....5....856..1..3.......88....4..5..2...394...7.28..",
                     "", Outcome::kExhausted});
    // medium #0 with a wrong 9 that leaves a house without a place for a digit.
    cases.push_back({"contradiction", ".49.5..71.3...7....7.2...8.6....5....856..1..3.......88....4..5..2...394...7.28..",
                     "", Outcome::kNotPlaceable});
    // Solve trusts its givens (HasEnoughGivens checks them first): a full
    // board with two cells of a row swapped is "solved" as it stands.
    const std::string swapped = "182753649943682175675491283154237896369845721287169534521974368438526917796318452";
    cases.push_back({"full board with clashes", swapped, swapped, Outcome::kSolved});
    return cases;
}

template <typename Solver>
class PuzzleTable : public SolverTest {
protected:
    bool OrderFilled() const {
        if constexpr (std::is_same_v<Solver, CSudokuSolver>)
            return search.searchOrderFilled;
        else
            return g_plainSearchOrderFilled;
    }
};

using Solvers = ::testing::Types<CSudokuSolver, PlainSudokuSolver>;
TYPED_TEST_SUITE(PuzzleTable, Solvers);

TYPED_TEST(PuzzleTable, SolvesOrRejectsEveryCase) {
    for (const PuzzleCase& c : Cases()) {
        this->search.Reset();
        ResetPlainSearchOrder();
        TypeParam board;
        LoadBoard(board, c.puzzle);
        const int result = board.Solve(this->search);
        switch (c.outcome) {
            case Outcome::kSolved:
                EXPECT_EQ(result, 1) << c.name;
                EXPECT_EQ(BoardLine(board.cells), c.solution) << c.name;
                break;
            case Outcome::kCutOff:
                EXPECT_EQ(result, 0) << c.name;
                EXPECT_GT(board.stepCount, CSudokuSolver::kStepLimit) << c.name;
                break;
            case Outcome::kExhausted:
                EXPECT_EQ(result, 0) << c.name;
                EXPECT_LT(board.stepCount, CSudokuSolver::kStepLimit) << c.name;
                EXPECT_TRUE(this->OrderFilled()) << c.name;
                break;
            case Outcome::kNotPlaceable:
                EXPECT_EQ(result, 0) << c.name;
                EXPECT_FALSE(this->OrderFilled()) << c.name;
                break;
        }
    }
}

}  // namespace
