// Speed of reading the cells and painting the solution on a rendered, located puzzle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BenchFrames.h"
#include "pipeline/FrameAnalyzer.h"
#include "solver/SearchState.h"

namespace {

// Times two late stages, reading the cells and painting the solution, on a puzzle whose grid has
// already been found. The constructor runs the earlier stages in the order they depend on each
// other and notes whether they succeeded; both benchmarks check that before their timed loop and
// give up with an error otherwise. The analyzer works on this object's own pixels and options, so
// the object must stay in place while it is used.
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
        // LocateGrid needs the angle that DetectRotation fills in, so it is skipped when no
        // rotation was found.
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
        // Clears the solver before each reading, so no iteration builds on the digits of the one
        // before; the reset is part of the time measured.
        puzzle.analyzer->solver.Reset();
        accepted = puzzle.analyzer->ReadAllCells();
        benchmark::DoNotOptimize(accepted);
    }
    // The givens are counted from the cells the last iteration left behind.
    state.SetLabel(std::to_string(puzzle.Givens()) + " givens" + (accepted ? ", accepted" : ", rejected"));
}

// The bench puzzle's solution, board rows bottom-up as the grid's.
bool SolveBenchPuzzle(int solution[81]) {
    CSudokuSolver solver;
    solver.Reset();
    for (int i = 0; i < 81; ++i) {
        const char given = kBenchPuzzle[i];
        // Turns the rows over: i = 0, the top left "8", goes to cell 72, and i = 80 goes to cell
        // 8. A dot becomes 0, an empty cell.
        solver.cells[9 * (8 - i / 9) + i % 9].value = given >= '1' && given <= '9' ? given - '0' : 0;
    }
    SearchState search;
    // On failure the caller's array is left as it was.
    if (!solver.Solve(search)) return false;
    solver.CopyValues(solution);
    return true;
}

void BM_DrawFinalSolution(benchmark::State& state, int width, int height) {
    LocatedPuzzle puzzle(width, height);
    puzzle.options.showFinalSolution = 1;
    // The solution is written straight into the session's array that the painting takes its digits
    // from, and only when the grid was located.
    if (!puzzle.located || !SolveBenchPuzzle(puzzle.analyzer->session.FinalSolution)) {
        state.SkipWithError("grid not located");
        return;
    }
    // Painting the same digits again leaves the frame as it was, so every
    // iteration does the same work.
    for (auto _ : state) {
        puzzle.analyzer->DrawFinalSolution();
        benchmark::ClobberMemory();
    }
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
    // The value itself carries nothing; initialising the constant is what runs the registrations
    // before main starts.
    return true;
}();

}  // namespace
