// Speed of the first analysis stages on a rendered printed puzzle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "BenchFrames.h"
#include "pipeline/FrameAnalyzer.h"

namespace {

void BM_ConvertToMono(benchmark::State& state, int width, int height) {
    BenchAnalyzer bench(width, height);
    CFrameAnalyzer& analyzer = bench.analyzer;
    // The stage only ever clears bytes of monoImage, so repeating it on one analyzer is steady.
    for (auto _ : state) {
        analyzer.ConvertToMono();
        benchmark::DoNotOptimize(analyzer.monoImage);
        benchmark::ClobberMemory();
    }
}

void BM_DetectRotation(benchmark::State& state, int width, int height) {
    BenchAnalyzer bench(width, height);
    CFrameAnalyzer& analyzer = bench.analyzer;
    analyzer.ConvertToMono();
    RotationResult rotation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.DetectRotation(rotation));
        benchmark::DoNotOptimize(rotation);
    }
    state.SetLabel("angle " + std::to_string(rotation.angle));
}

// Names as BM_<stage>/<width>x<height>.
const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& s : sizes) {
        char name[64];
        std::snprintf(name, sizeof name, "BM_ConvertToMono/%dx%d", s[0], s[1]);
        benchmark::RegisterBenchmark(name, BM_ConvertToMono, s[0], s[1])->Unit(benchmark::kMillisecond);
        std::snprintf(name, sizeof name, "BM_DetectRotation/%dx%d", s[0], s[1]);
        benchmark::RegisterBenchmark(name, BM_DetectRotation, s[0], s[1])->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
