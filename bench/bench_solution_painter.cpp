// Painting the solution and the OCR view into a frame: a grid 80% of the
// frame's height, turned 10 degrees, 54 empty cells to fill (and the same
// grid in perspective); and the solution's painting replayed from its record.
#include <benchmark/benchmark.h>

#include <cmath>

#include "frame/Frame.h"
#include "vision/SolutionPainter.h"

namespace {

vision::Lattice TurnedGrid(int width, int height) {
    vision::Lattice l;
    const float cell = 0.8f * height / 9, a = 10.0f * 3.14159265f / 180;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            const float x = (c - 4.5f) * cell, y = (r - 4.5f) * cell;
            l.points[10 * r + c] = {width / 2.0f + x * std::cos(a) - y * std::sin(a),
                                    height / 2.0f + x * std::sin(a) + y * std::cos(a)};
        }
    return l;
}

// The same grid seen from below: each row of cells narrower than the one
// beneath it, so every digit goes through its cell's full perspective.
vision::Lattice TiltedGrid(int width, int height) {
    vision::Lattice l = TurnedGrid(width, height);
    const float cx = width / 2.0f, cy = height / 2.0f, k = 0.6f / height;
    for (auto& p : l.points) {
        const float s = 1.0f / (1.0f + k * (p.y - cy));
        p = {cx + (p.x - cx) * s, cy + (p.y - cy) * s};
    }
    return l;
}

void Paint(benchmark::State& state, bool reading, bool tilted = false) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frame frame(width, height, 24);
    const vision::Lattice lattice = tilted ? TiltedGrid(width, height) : TurnedGrid(width, height);
    vision::Board givens{}, solution{};
    std::array<float, 81> confidence{};
    for (int i = 0; i < 81; ++i) {
        solution[i] = static_cast<uint8_t>(1 + (i * 7 + i / 9) % 9);
        givens[i] = i % 3 == 0 ? solution[i] : 0;  // 27 givens
        confidence[i] = i % 2 ? 0.99f : 0.7f;
    }
    for (auto _ : state) {
        if (reading)
            vision::PaintReading(frame.View(), lattice, givens, confidence);
        else
            vision::PaintSolution(frame.View(), lattice, givens, solution);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

// A still page's painting replayed from the record of the frame before.
void BM_ReplayPainting(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Frame frame(width, height, 24);
    const vision::Lattice lattice = TurnedGrid(width, height);
    vision::Board givens{}, solution{};
    for (int i = 0; i < 81; ++i) {
        solution[i] = static_cast<uint8_t>(1 + (i * 7 + i / 9) % 9);
        givens[i] = i % 3 == 0 ? solution[i] : 0;
    }
    vision::PaintRecord record;
    record.Start(frame.View());
    vision::PaintSolution(frame.View(), lattice, givens, solution, vision::kSolutionColour, &record);
    for (auto _ : state) {
        vision::Replay(frame.View(), record);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}

BENCHMARK(BM_ReplayPainting)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(Paint, solution, false)
    ->Name("BM_PaintSolution")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, tilted, false, true)
    ->Name("BM_PaintSolutionTilted")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Paint, reading, true)
    ->Name("BM_PaintReading")
    ->Args({640, 480})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
