// The robust engine's solver: each set solved and proved unique, puzzle by
// puzzle, and the slowest single puzzle of all sets.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Puzzles.h"
#include "vision/UniqueSolver.h"

namespace {

// Times the unique solver on puzzle files read into 81-cell boards. A static initializer registers
// one benchmark for each non-empty set and one for the board with the most search nodes, so they
// are known before main runs the benchmarks. Set files are loaded at registration, outside the
// timed loops, while the costliest board is looked for on first use.
vision::Board ParseBoard(const std::string& line) {
    vision::Board b{};
    for (int i = 0; i < 81; ++i) b[i] = line[i] >= '1' && line[i] <= '9' ? static_cast<uint8_t>(line[i] - '0') : 0;
    return b;
}

std::vector<vision::Board> LoadBoards(const std::string& set) {
    std::vector<vision::Board> boards;
    for (const std::string& line : LoadPuzzleLines(set + ".txt")) boards.push_back(ParseBoard(line));
    return boards;
}

// One iteration solves the whole set; "per_puzzle" is the time per puzzle.
void SolveUniqueSet(benchmark::State& state, const std::vector<vision::Board>& boards) {
    int64_t unique = 0, nodes = 0;
    for (auto _ : state) {
        for (const vision::Board& b : boards) {
            const vision::UniqueResult r = vision::SolveUnique(b);
            unique += r.solutions == 1;
            nodes += r.nodes;
            benchmark::DoNotOptimize(r);
        }
    }
    const double count = static_cast<double>(boards.size());
    // The count is multiplied by the iterations, divided by the time and inverted: 50 boards in 10
    // iterations taking 2 s give 2 s / 500 = 4 ms.
    state.counters["per_puzzle"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Both totals run over all iterations, so dividing brings them back to one pass over the set.
    state.counters["unique"] = benchmark::Counter(static_cast<double>(unique) / state.iterations());
    state.counters["nodes"] = benchmark::Counter(static_cast<double>(nodes) / state.iterations() / count);
}

// The puzzle of all sets that takes the most search nodes: the longest one
// frame can spend proving a reading unique.
const vision::Board& SlowestBoard() {
    static const vision::Board slowest = [] {
        vision::Board worst{};
        // Starting at -1 lets a first board with 0 nodes be taken; on a tie the earlier board
        // stays.
        int64_t worstNodes = -1;
        for (const char* set : {"easy", "medium", "hard", "seventeen", "famous"}) {
            for (const vision::Board& b : LoadBoards(set)) {
                const int64_t nodes = vision::SolveUnique(b).nodes;
                if (nodes > worstNodes) {
                    worstNodes = nodes;
                    worst = b;
                }
            }
        }
        return worst;
    }();
    return slowest;
}

void SolveUniqueSlowest(benchmark::State& state) {
    // Fetched before the loop, so the search through the sets is not timed.
    const vision::Board& b = SlowestBoard();
    for (auto _ : state) benchmark::DoNotOptimize(vision::SolveUnique(b));
    state.counters["nodes"] = static_cast<double>(vision::SolveUnique(b).nodes);
}

void RegisterSets() {
    for (const char* set : {"easy", "medium", "hard", "seventeen"}) {
        const std::vector<vision::Board> boards = LoadBoards(set);
        if (boards.empty()) continue;
        // The lambda copies the boards, because the local vector is gone before the benchmark
        // runs.
        benchmark::RegisterBenchmark((std::string("BM_SolveUnique/") + set).c_str(),
                                     [boards](benchmark::State& s) { SolveUniqueSet(s, boards); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BM_SolveUniqueSlowest", SolveUniqueSlowest)->Unit(benchmark::kMicrosecond);
}

const bool g_registered = (RegisterSets(), true);

}  // namespace
