// Speed of the robust engine's reading: cut the 81 cells of a located grid
// out of the frame and classify them at all four quarter turns, one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "BenchFrames.h"
#include "vision/DigitNetwork.h"

namespace {

// The scene's drawn crossings as a lattice in picture coordinates.
vision::Lattice SceneLattice(const RenderedScene& scene) {
    vision::Lattice l;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const ScenePoint& p = scene.corners[10 * (9 - r) + c];
            l.points[10 * r + c] = cv::Point2f(float(p.x), float(scene.height - 1 - p.y));
        }
    return l;
}

// The committed model (or NINELIGHT_MODEL's, a candidate) on one thread; the
// benchmark is skipped with the load's error when the model cannot be read.
std::unique_ptr<vision::DigitNetwork> LoadNetwork(benchmark::State& state) {
    cv::setNumThreads(1);
    std::string error;
    const char* other = std::getenv("NINELIGHT_MODEL");
    auto net = vision::DigitNetwork::Load(other && *other ? other : vision::DigitNetwork::DefaultModelPath(), &error);
    if (!net) state.SkipWithError(error.c_str());
    return net;
}

void BM_RobustRead(benchmark::State& state, int width, int height) {
    auto net = LoadNetwork(state);
    if (!net) return;
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const FrameView view = scene.View();
    const vision::Lattice lattice = SceneLattice(scene);
    vision::TurnReading reading;
    for (auto _ : state) {
        reading = net->Read(view, lattice);
        benchmark::DoNotOptimize(reading);
    }
    int read = 0;
    for (int cell = 0; cell < 81; ++cell) {
        const auto& p = reading.cells[reading.bestTurn][cell];
        int best = 0;
        for (int d = 1; d <= 9; ++d)
            if (p[d] > p[best]) best = d;
        const char want = kBenchPuzzle[cell] == '.' ? 0 : kBenchPuzzle[cell] - '0';
        read += best == want;
    }
    state.SetLabel(std::to_string(reading.inkedCells) + " cells through the network, " + std::to_string(read) +
                   "/81 read right, turn " + std::to_string(reading.bestTurn));
}

// The two stages apart: the sampler alone (ink test on every cell, the inked
// ones cut whole one after the other, as the reading cuts them) and the
// network alone on the bench page's inked cells.
void BM_SampleCells(benchmark::State& state, int width, int height) {
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const FrameView view = scene.View();
    const vision::Lattice lattice = SceneLattice(scene);
    static vision::InkedCells cells;
    for (auto _ : state) {
        vision::SampleInkedCells(view, lattice, cells);
        benchmark::DoNotOptimize(cells.patches.data());
    }
}

void BM_ClassifyCells(benchmark::State& state) {
    auto net = LoadNetwork(state);
    if (!net) return;
    RenderedScene scene = BenchPuzzleFrame(640, 480);
    const FrameView view = scene.View();
    static vision::CellInputs cells;
    vision::SampleCells(view, SceneLattice(scene), cells, vision::SampleMode::InkedOnly);
    std::vector<float> batch, probabilities;
    for (int k = 0; k < 81; ++k)
        if (vision::Inked(cells, k))
            batch.insert(batch.end(), cells.values.begin() + k * vision::kCellPixels,
                         cells.values.begin() + (k + 1) * vision::kCellPixels);
    const int n = int(batch.size() / vision::kCellPixels);
    probabilities.resize(size_t(n) * vision::kNetworkClasses);
    for (auto _ : state) {
        net->Classify(batch.data(), n, probabilities.data());
        benchmark::DoNotOptimize(probabilities.data());
    }
    state.SetLabel(std::to_string(n) + " cells");
}

// The same cells in batches whose size changes every call (20, 21, 22 cells
// in turn), as when a page's ink test wavers on a cell or two.
void BM_ClassifyCellsChanging(benchmark::State& state) {
    auto net = LoadNetwork(state);
    if (!net) return;
    std::vector<float> batch(22 * vision::kCellPixels), probabilities(22 * vision::kNetworkClasses);
    RenderedScene scene = BenchPuzzleFrame(640, 480);
    static vision::InkedCells cells;
    vision::SampleInkedCells(scene.View(), SceneLattice(scene), cells);
    for (size_t k = 0; k < batch.size(); ++k) batch[k] = cells.patches[k % (size_t(cells.count) * vision::kCellPixels)];
    int n = 0;
    for (auto _ : state) {
        net->Classify(batch.data(), 20 + n, probabilities.data());
        n = (n + 1) % 3;
        benchmark::DoNotOptimize(probabilities.data());
    }
}

const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1920, 1080}};
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        benchmark::RegisterBenchmark(("BM_RobustRead/" + size).c_str(), BM_RobustRead, s[0], s[1])
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_SampleCells/" + size).c_str(), BM_SampleCells, s[0], s[1])
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_ClassifyCells", BM_ClassifyCells)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_ClassifyCellsChanging", BM_ClassifyCellsChanging)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
