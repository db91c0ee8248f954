// Speed of the robust engine's grid search where no puzzle is: every stage
// of the search runs, each candidate rejected (a calendar's and graph
// paper's tables are grids of their own, a page of text gives few).
#include <benchmark/benchmark.h>

#include <opencv2/core/utility.hpp>

#include "scene/PuzzleScene.h"
#include "vision/GridFinder.h"
#include "vision/PictureSource.h"

namespace {

void BM_RobustGridNoPuzzle(benchmark::State& state, ScenePrint print, int width, int height) {
    cv::setNumThreads(1);
    SceneOptions options;
    options.width = width;
    options.height = height;
    options.print = print;
    options.rotationDegrees = 5;
    options.noise = 1.5;
    RenderedScene scene = RenderPuzzleScene(options);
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

}  // namespace

BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, calendar/640x480, ScenePrint::Calendar, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, calendar/1920x1080, ScenePrint::Calendar, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, graphpaper/640x480, ScenePrint::GraphPaper, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, text/1280x720, ScenePrint::Text, 1280, 720)->Unit(benchmark::kMicrosecond);
