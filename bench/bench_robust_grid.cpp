// Speed of the robust engine's grid stage: a fresh search of the whole
// frame; a still page followed from the last frame; a page that moved a
// little (two frames, one shifted by a tenth of a cell, alternating), fitted
// again from the last lattice; and one that moved too far to follow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchFrames.h"
#include "vision/CornerRefinement.h"
#include "vision/GridFinder.h"
#include "vision/GridTracker.h"
#include "vision/GreyWarp.h"
#include "vision/PictureSource.h"
#include "vision/RobustEngine.h"
#include "vision/RobustSessionState.h"

namespace {

// A fresh search each iteration, in one scratch as the engine keeps it.
void TimeFreshSearch(benchmark::State& state, RenderedScene scene) {
    cv::setNumThreads(1);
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

void BM_RobustGrid(benchmark::State& state, int width, int height) {
    TimeFreshSearch(state, BenchPuzzleFrame(width, height));
}

// Where no puzzle is, every stage of the search runs and each candidate is
// rejected (a calendar's and graph paper's tables are grids of their own, a
// page of text gives few).
void BM_RobustGridNoPuzzle(benchmark::State& state, ScenePrint print, int width, int height) {
    SceneOptions options;
    options.width = width;
    options.height = height;
    options.print = print;
    options.rotationDegrees = 5;
    options.noise = 1.5;
    TimeFreshSearch(state, RenderPuzzleScene(options));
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

// A still page printed in every cell (yesterday's solution) is searched
// afresh each frame, in case today's puzzle has come into view beside it:
// what holding one up costs against following a puzzle's page.
void BM_RobustGridSolutionGridHeld(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    SceneOptions options;
    options.width = width;
    options.height = height;
    options.givens = "483921657967345821251876493548132976729564138136798245372689514814253769695417382";
    options.rotationDegrees = 5;
    options.noise = 1.5;
    RenderedScene scene = RenderPuzzleScene(options);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::GridTracker tracker;
    tracker.Next(src, nullptr);
    vision::GridTracker::Result r;
    for (auto _ : state) {
        r = tracker.Next(src, nullptr);
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(!r.lattice ? "no grid" : r.followed ? "followed" : "searched afresh");
}

// `shiftDivisor`: the second frame's page lies width / shiftDivisor pixels
// to the right
void RobustGridShifted(benchmark::State& state, int width, int height, int shiftDivisor) {
    cv::setNumThreads(1);
    RenderedScene a = BenchPuzzleFrame(width, height);
    RenderedScene b = a;
    const size_t bpp = size_t(b.bitsPerPixel / 8), row = size_t(b.width) * bpp;
    const size_t shift = size_t(std::max(1, width / shiftDivisor)) * bpp;
    for (int y = 0; y < b.height; ++y) {
        uint8_t* p = b.pixels.data() + size_t(y) * row;
        std::memmove(p + shift, p, row - shift);
    }
    const vision::PictureSource src[2] = {vision::SourceOfFrame(a.View()), vision::SourceOfFrame(b.View())};
    vision::GridTracker tracker;
    tracker.Next(src[0], nullptr);
    int i = 0, followed = 0, found = 0, frames = 0;
    for (auto _ : state) {
        const vision::GridTracker::Result r = tracker.Next(src[++i % 2], nullptr);
        followed += r.followed && !r.still;
        found += r.lattice.has_value();
        ++frames;
        benchmark::DoNotOptimize(r);
    }
    state.SetLabel(std::to_string(followed) + " of " + std::to_string(frames) + " fitted again, " +
                   std::to_string(found) + " found");
}

// The page a tenth of a cell to the right: fitted again from the last lattice.
void BM_RobustGridMoved(benchmark::State& state, int width, int height) { RobustGridShifted(state, width, height, 160); }

// Half a cell or more to the right: too far to follow, so the tracker's
// try and a fresh search.
void BM_RobustGridLost(benchmark::State& state, int width, int height) { RobustGridShifted(state, width, height, 40); }

}  // namespace

// The share of a fresh search that measures the outer corners at full resolution.
void BM_RobustCorners(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::ReducedGrey scratch;
    const std::optional<vision::Lattice> found = vision::SearchGrid(src, scratch, nullptr);
    if (!found) {
        state.SkipWithError("no grid");
        return;
    }
    for (auto _ : state) {
        vision::Lattice l = *found;
        vision::RefineCorners(src, l);
        benchmark::DoNotOptimize(l);
    }
}

BENCHMARK_CAPTURE(BM_RobustGrid, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGrid, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGrid, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridTracked, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridSolutionGridHeld, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridSolutionGridHeld, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridMoved, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridMoved, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridMoved, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridLost, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridLost, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridLost, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, calendar/640x480, ScenePrint::Calendar, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, calendar/1920x1080, ScenePrint::Calendar, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, graphpaper/640x480, ScenePrint::GraphPaper, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustGridNoPuzzle, text/1280x720, ScenePrint::Text, 1280, 720)->Unit(benchmark::kMicrosecond);
// A candidate's rectification as the bench frame's 640 x 480 search makes
// it: 209 x 209 pixels (cells of 19) from the reduced 320 x 240 grey, turned
// 5 degrees; OpenCV's warp against the one-pass warp that gives its bytes.
void BM_RectifyWarp(benchmark::State& state, bool openCv) {
    cv::setNumThreads(1);
    RenderedScene scene = BenchPuzzleFrame(640, 480);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::ReducedGrey reduced;
    vision::ReduceToGrey(src, 2, reduced);
    const cv::Point2f square[4] = {{19, 19}, {190, 19}, {190, 190}, {19, 190}};
    const cv::Point2f quad[4] = {{86, 42}, {253, 56}, {239, 223}, {72, 209}};
    const cv::Matx33d h(cv::getPerspectiveTransform(square, quad));
    cv::Mat out;
    for (auto _ : state) {
        if (openCv)
            cv::warpPerspective(reduced.grey, out, h, cv::Size(209, 209), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                cv::BORDER_REPLICATE);
        else
            vision::WarpGreyPerspective(reduced.grey, out, h, cv::Size(209, 209));
        benchmark::DoNotOptimize(out.data);
    }
}

// One candidate's verification and fit, as the fresh search makes it of the
// bench frame's first outline: rectified from the reduced picture, its lines
// profiled, the lattice fitted and checked against the border.
void BM_FitCandidate(benchmark::State& state, int width, int height) {
    cv::setNumThreads(1);
    RenderedScene scene = BenchPuzzleFrame(width, height);
    const vision::PictureSource src = vision::SourceOfFrame(scene.View());
    vision::ReducedGrey reduced;
    vision::GridSearchTrace trace;
    if (!vision::SearchGrid(src, reduced, &trace) || trace.candidates.empty()) {
        state.SkipWithError("no grid");
        return;
    }
    bool found = false;
    for (auto _ : state) {
        const std::optional<vision::Lattice> l = vision::FitVerified(src, &reduced, trace.candidates.front(), nullptr);
        found = l.has_value();
        benchmark::DoNotOptimize(l);
    }
    state.SetLabel(found ? "fitted" : "refused");
}

BENCHMARK_CAPTURE(BM_FitCandidate, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FitCandidate, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FitCandidate, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RectifyWarp, opencv, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RectifyWarp, onepass, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustCorners, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustCorners, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);

namespace {

// The whole robust frame (find, read, vote, paint) on a copy of the frame,
// as the view runs it: a fresh session each time (the grid searched afresh),
// or one session whose page stays still (followed).
void BM_RobustFrame(benchmark::State& state, int width, int height, bool followed) {
    cv::setNumThreads(1);
    const RenderedScene scene = BenchPuzzleFrame(width, height);
    Frame frame = scene;
    vision::RobustSession session;
    vision::RobustOutcome out;
    out = vision::RunRobustFrame(frame.View(), vision::RobustDisplay{}, session);  // loads the network
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(scene.pixels.begin(), scene.pixels.end(), frame.pixels.begin());
        if (!followed) session.State().tracker.Reset();
        state.ResumeTiming();
        out = vision::RunRobustFrame(frame.View(), vision::RobustDisplay{}, session);
        benchmark::DoNotOptimize(out);
    }
    state.SetLabel(std::string(out.solved ? "solved" : "not solved: " + out.reason));
}

}  // namespace

BENCHMARK_CAPTURE(BM_RobustFrame, 640x480, 640, 480, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustFrame, 1280x720, 1280, 720, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustFrame, 1920x1080, 1920, 1080, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustFrame, 640x480/followed, 640, 480, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustFrame, 1280x720/followed, 1280, 720, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_RobustFrame, 1920x1080/followed, 1920, 1080, true)->Unit(benchmark::kMicrosecond);
