// Speed of reading the cells and painting the solution on a rendered, located puzzle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BenchFrames.h"
#include "analysis/FrameAnalyzer.h"
#include "overlay/FinalSolution.h"
#include "solver/SolutionHistory.h"

namespace {

struct LocatedPuzzle {
    RenderedScene scene;
    DisplayOptions options;
    std::unique_ptr<CFrameAnalyzer> analyzer;
    bool located = false;

    LocatedPuzzle(int width, int height) : scene(BenchPuzzleFrame(width, height)) {
        analyzer = std::make_unique<CFrameAnalyzer>(scene.bitsPerPixel, scene.pixels.data(), scene.width,
                                                    scene.height, &options);
        analyzer->ConvertToMono();
        RotationResult rotation;
        located = analyzer->DetectRotation(rotation) && analyzer->LocateGrid(rotation.angle);
    }

    int Givens() const {
        return static_cast<int>(std::count_if(std::begin(analyzer->solver.cells), std::end(analyzer->solver.cells),
                                              [](const SolverCell& c) { return c.value != 0; }));
    }
};

void BM_ReadAllCells(benchmark::State& state, int width, int height) {
    LocatedPuzzle puzzle(width, height);
    if (!puzzle.located) {
        state.SkipWithError("grid not located");
        return;
    }
    int accepted = 0;
    for (auto _ : state) {
        puzzle.analyzer->solver.Reset();
        accepted = puzzle.analyzer->ReadAllCells();
        benchmark::DoNotOptimize(accepted);
    }
    state.SetLabel(std::to_string(puzzle.Givens()) + " givens" + (accepted ? ", accepted" : ", rejected"));
}

void BM_DrawFinalSolution(benchmark::State& state, int width, int height) {
    LocatedPuzzle puzzle(width, height);
    g_solutionHistory.Clear();
    std::fill(FinalSolution, FinalSolution + 81, 0);
    if (!puzzle.located || !puzzle.analyzer->ReadAllCells() || !puzzle.analyzer->SolvePuzzle()) {
        state.SkipWithError("puzzle not solved");
        return;
    }
    // Painting the same digits again leaves the frame as it was, so every
    // iteration does the same work.
    for (auto _ : state) {
        puzzle.analyzer->DrawFinalSolution();
        benchmark::ClobberMemory();
    }
    g_solutionHistory.Clear();
    std::fill(FinalSolution, FinalSolution + 81, 0);
}

// Names as BM_<stage>/<width>x<height>.
const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& s : sizes) {
        std::string size = std::to_string(s[0]);
        size += 'x';
        size += std::to_string(s[1]);
        benchmark::RegisterBenchmark(("BM_ReadAllCells/" + size).c_str(), BM_ReadAllCells, s[0], s[1])
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_DrawFinalSolution/" + size).c_str(), BM_DrawFinalSolution, s[0], s[1])
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
