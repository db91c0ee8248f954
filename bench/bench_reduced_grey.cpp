// Speed of the reduction the grid search starts from: the bottom-up BGR
// frame shrunk to about 400 pixels on its long side, grey.
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "vision/GridFinder.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace {

void BM_ReduceToGrey(benchmark::State& state, int width, int height) {
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    const int factor = vision::ReductionFactor(width, height, vision::kSearchLongSide);
    vision::ReducedGrey out;
    for (auto _ : state) {
        vision::ReduceToGrey(src, factor, out);
        benchmark::DoNotOptimize(out.grey.data);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReduceToGrey, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReduceToGrey, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReduceToGrey, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
