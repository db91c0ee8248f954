// Solver speed: whole puzzle sets and the worst case a frame can meet, for
// the product solver and the plain one side by side.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "../tests/solver/PlainSudokuSolver.h"
#include "Puzzles.h"
#include "solver/SearchState.h"
#include "solver/SudokuSolver.h"

namespace {

// Shuffles draw the same positions for both solvers, so both do the same work.
std::time_t BenchClock() { return 1700000000; }

// As the camera hands a puzzle over: printed row i becomes board row 8 - i.
template <typename Solver>
void LoadBoard(Solver& solver, const std::string& line) {
    solver.Reset();
    for (int i = 0; i < 81; ++i) {
        const char ch = line[i];
        solver.cells[9 * (8 - i / 9) + i % 9].value = ch >= '1' && ch <= '9' ? ch - '0' : 0;
    }
}

template <typename Solver>
void ResetOrder(SearchState& search) {
    if constexpr (std::is_same_v<Solver, CSudokuSolver>)
        search.Reset();
    else
        ResetPlainSearchOrder();
}

// One iteration solves the whole set, puzzle after puzzle, with the search
// order starting row-major and carrying over from puzzle to puzzle as it does
// from frame to frame; every iteration starts row-major again, so that each
// does the same work. "per_puzzle" is the time per puzzle over the set.
template <typename Solver>
void SolveSet(benchmark::State& state, const std::vector<std::string>& puzzles) {
    SearchState search;
    search.shuffleClock = BenchClock;
    g_plainShuffleClock = BenchClock;
    int64_t solved = 0;
    for (auto _ : state) {
        ResetOrder<Solver>(search);
        for (const std::string& puzzle : puzzles) {
            Solver solver;
            LoadBoard(solver, puzzle);
            solved += solver.Solve(search);
            benchmark::DoNotOptimize(solver.cells);
        }
    }
    const double count = static_cast<double>(puzzles.size());
    state.counters["per_puzzle"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["solved"] = benchmark::Counter(static_cast<double>(solved) / state.iterations());
    g_plainShuffleClock = nullptr;
}

// A hard puzzle that is cut off in all three tries from a row-major order:
// the longest one frame spends solving. Each iteration starts row-major.
const std::string& WorstCase() {
    static const std::string puzzle = LoadPuzzleLines("hard.txt").at(383);
    return puzzle;
}

template <typename Solver>
void SolveWorstCase(benchmark::State& state) {
    SearchState search;
    search.shuffleClock = BenchClock;
    g_plainShuffleClock = BenchClock;
    for (auto _ : state) {
        ResetOrder<Solver>(search);
        Solver solver;
        LoadBoard(solver, WorstCase());
        const int result = solver.Solve(search);
        if (result != 0 || solver.stepCount <= CSudokuSolver::kStepLimit) {
            state.SkipWithError("the worst-case board was not cut off three times");
            break;
        }
        benchmark::DoNotOptimize(solver.cells);
    }
    g_plainShuffleClock = nullptr;
}

void RegisterSets() {
    for (const char* set : {"easy", "medium", "hard", "seventeen"}) {
        const std::vector<std::string> puzzles = LoadPuzzleLines(std::string(set) + ".txt");
        if (puzzles.empty()) continue;
        benchmark::RegisterBenchmark((std::string("BM_Solve/") + set).c_str(),
                                     [puzzles](benchmark::State& s) { SolveSet<CSudokuSolver>(s, puzzles); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_SolvePlain/") + set).c_str(),
                                     [puzzles](benchmark::State& s) { SolveSet<PlainSudokuSolver>(s, puzzles); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_SolveWorstCase", SolveWorstCase<CSudokuSolver>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SolvePlainWorstCase", SolveWorstCase<PlainSudokuSolver>)
        ->Unit(benchmark::kMillisecond);
}

const bool g_registered = (RegisterSets(), true);

}  // namespace
