// Speed of the robust engine's reading: cut the 81 cells of a located grid
// out of the frame and classify them at all four quarter turns, one core.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

void BM_RobustRead(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    std::string error;
    auto net = vision::DigitNetwork::Load(vision::DigitNetwork::DefaultModelPath(), &error);
    if (!net) {
        state.SkipWithError(error.c_str());
        return;
    }
    RenderedScene scene = BenchPuzzleFrame(width, height);
    FrameView view;
    view.data = scene.pixels.data();
    view.width = scene.width;
    view.height = scene.height;
    view.bitsPerPixel = scene.bitsPerPixel;
    view.byteCount = scene.pixels.size();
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

const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1920, 1080}};
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        benchmark::RegisterBenchmark(("BM_RobustRead/" + size).c_str(), BM_RobustRead, s[0], s[1])
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
