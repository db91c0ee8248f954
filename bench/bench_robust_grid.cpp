// Speed of the robust engine's grid stage: a fresh search of the whole
// frame, and a frame followed from the last one's lattice (a still page).
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include "BenchFrames.h"
#include "vision/GridFinder.h"
#include "vision/GridTracker.h"
#include "vision/PictureSource.h"

namespace {

void BM_RobustGrid(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::ReducedGrey scratch;
    bool found = false;
    for (auto _ : state) {
        const std::optional<vision::Lattice> l = vision::SearchGrid(src, scratch, nullptr);
        found = l.has_value();
        benchmark::DoNotOptimize(l);
    }
    state.SetLabel(found ? "grid found" : "no grid");
}

void BM_RobustGridTracked(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::GridTracker tracker;
    tracker.Next(src, nullptr);
    bool followed = false;
    for (auto _ : state) {
        const vision::GridTracker::Result r = tracker.Next(src, nullptr);
        followed = r.followed;
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(followed ? "followed" : "searched afresh");
}

}  // namespace

BENCHMARK_CAPTURE(BM_RobustGrid, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGrid, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGrid, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
