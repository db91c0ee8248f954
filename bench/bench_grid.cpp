// Speed of the white rectangle and grid fitting stage, and of one band search
// in each form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BenchFrames.h"
#include "pipeline/FrameAnalyzer.h"

namespace {

void BM_LocateGrid(benchmark::State& state, int width, int height) {
    BenchAnalyzer bench(width, height);
    CFrameAnalyzer& analyzer = bench.analyzer;
    analyzer.ConvertToMono();
    RotationResult rotation;
    analyzer.DetectRotation(rotation);
    // The grid overlay changes only the frame, never monoImage, so every
    // iteration does the same work.
    bool found = false;
    for (auto _ : state) {
        found = analyzer.LocateGrid(rotation.angle);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(analyzer.gridPoints);
    }
    state.SetLabel(std::string(found ? "grid found" : "grid rejected") + ", angle " +
                   std::to_string(rotation.angle));
}

// A border-sized band: a ninth of the frame's height wide, along most of its
// width, tolerance 4, as grid fitting searches it.
void BM_FindBandLine(benchmark::State& state, int width, int height) {
    BenchAnalyzer bench(width, height);
    CFrameAnalyzer& analyzer = bench.analyzer;
    analyzer.ConvertToMono();
    HoughLine line;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.FindBandLine(analyzer.rhoOffset + height / 5, 90, height / 9, width / 5,
                                                       width - width / 5, 4, 0, line));
        benchmark::DoNotOptimize(line);
    }
}

// The same across the frame: a vertical band a ninth of the width wide, along
// most of the height, sampled down the frame's columns.
void BM_FindBandLineVertical(benchmark::State& state, int width, int height) {
    BenchAnalyzer bench(width, height);
    CFrameAnalyzer& analyzer = bench.analyzer;
    analyzer.ConvertToMono();
    HoughLine line;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.FindBandLine(analyzer.rhoOffset + width / 5, 90, width / 9, height / 5,
                                                       height - height / 5, 4, 1, line));
        benchmark::DoNotOptimize(line);
    }
}

// The fastest repetition as well: on a shared machine it shows the stage's
// own cost best.
double Fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Names as BM_<stage>/<width>x<height>.
const bool registered = [] {
    const int sizes[][2] = {{640, 480}, {1280, 720}, {1920, 1080}};
    for (const auto& s : sizes) {
        const std::string size = std::to_string(s[0]) + "x" + std::to_string(s[1]);
        auto add = [&](const char* stage, void (*run)(benchmark::State&, int, int)) {
            benchmark::RegisterBenchmark((std::string(stage) + "/" + size).c_str(), run, s[0], s[1])
                ->Unit(benchmark::kMillisecond)
                ->ComputeStatistics("min", Fastest);
        };
        add("BM_LocateGrid", BM_LocateGrid);
        add("BM_FindBandLine", BM_FindBandLine);
        add("BM_FindBandLineVertical", BM_FindBandLineVertical);
    }
    return true;
}();

}  // namespace
