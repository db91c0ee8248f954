// Speed of the whole per-frame pipeline on a rendered puzzle that is found, read and solved.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchFrames.h"
#include "pipeline/FramePipeline.h"

namespace {

// Each iteration runs on a fresh copy of the frame, as a camera delivers a
// new frame every time; the copy is kept out of the timing. The solution
// history carries over from frame to frame as in the live view. The classic
// engine.
void BM_ProcessFrame(benchmark::State& state, int width, int height) {
    const RenderedScene scene = BenchPuzzleFrame(width, height);
    RenderedScene frame = scene;
    const DisplayOptions options;
    PipelineSession session;
    const FrameOutcome first = RunFramePipeline(frame.View(), options, Engine::Classic, session);
    std::string read;
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) read += first.givens[9 * row + col] ? char('0' + first.givens[9 * row + col]) : '.';
    if (!first.solved || read != kBenchPuzzle) {
        state.SkipWithError("the benchmark frame is not read and solved");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        frame.pixels = scene.pixels;
        state.ResumeTiming();
        FrameOutcome outcome = RunFramePipeline(frame.View(), options, Engine::Classic, session);
        benchmark::DoNotOptimize(outcome);
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& s : sizes)
        benchmark::RegisterBenchmark(
            ("BM_ProcessFrame/" + std::to_string(s[0]) + "x" + std::to_string(s[1])).c_str(),
            [w = s[0], h = s[1]](benchmark::State& state) { BM_ProcessFrame(state, w, h); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
