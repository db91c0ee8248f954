// The board guard on one frame's reading: a sure reading of all four turns
// (three of them unreadable), and one whose unsure cells need a repair.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/vision/GuardBoards.h"
#include "Puzzles.h"
#include "vision/BoardGuard.h"
#include "vision/BoardVotes.h"

namespace {

std::vector<vision::CellProbabilities> FourTurns(int unsureCells) {
    const vision::Board puzzle = guardtest::Parse(LoadPuzzleLines("hard.txt").at(0));
    std::vector<vision::CellProbabilities> turns(4);
    for (int k = 1; k < 4; ++k)
        for (int cell = 0; cell < 81; ++cell) guardtest::SetCell(turns[k], cell, {{(cell + k) % 10, 0.5f}});
    turns[0] = guardtest::Reading(puzzle);
    std::vector<int> givens;
    for (int i = 0; i < 81; ++i)
        if (puzzle[i]) givens.push_back(i);
    // the first unsure cells lean towards a digit that clashes, the others
    // are unsure empties
    for (int k = 0; k < unsureCells; ++k) {
        const int cell = givens[2 * k];
        guardtest::SetCell(turns[0], cell, {{puzzle[givens[2 * k + 1]], 0.5f}, {puzzle[cell], 0.45f}});
    }
    return turns;
}

void GuardFrame(benchmark::State& state, int unsureCells) {
    const std::vector<vision::CellProbabilities> turns = FourTurns(unsureCells);
    int64_t claimed = 0;
    for (auto _ : state) claimed += vision::GuardTurns(turns).claimed;
    state.counters["claimed"] = benchmark::Counter(static_cast<double>(claimed) / state.iterations());
}

BENCHMARK_CAPTURE(GuardFrame, sure, 0)->Name("BM_BoardGuard/sure")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(GuardFrame, repair, 3)->Name("BM_BoardGuard/repair3")->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// One frame added to the votes of a page held steady: its own claim, the
// frames' agreement over a full window and the claim from it.
// scored: with the turn scores the reader gives (the upright turn far ahead,
// so the others are not read), as in the engine.
void VoteFrame(benchmark::State& state, bool scored) {
    const std::vector<vision::CellProbabilities> turns = FourTurns(0);
    std::vector<float> scores;
    if (scored) scores = {0.0f, -40.0f, -30.0f, -40.0f};
    vision::BoardVotes votes;
    for (int f = 0; f < 8; ++f) votes.Add(turns, f > 0, scores);
    int64_t claimed = 0;
    for (auto _ : state) claimed += votes.Add(turns, true, scores).agreed.claimed;
    state.counters["claimed"] = benchmark::Counter(static_cast<double>(claimed) / state.iterations());
}

BENCHMARK_CAPTURE(VoteFrame, steady, false)->Name("BM_BoardVotes/steady")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VoteFrame, scored, true)->Name("BM_BoardVotes/steady-scored")->Unit(benchmark::kMicrosecond);

}  // namespace
