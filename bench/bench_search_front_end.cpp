// Speed of the fresh search's front end on the bench frame: the bottom-up
// BGR frame shrunk to about 400 pixels on its long side, grey; its first
// threshold; the large outlines kept; and all of it with the outlines
// traced, as a search starts before its first candidate is fitted.
#include <benchmark/benchmark.h>

#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchFrames.h"
#include "vision/GridFinder.h"
#include "vision/LargeOutlines.h"
#include "vision/PictureSource.h"
#include "vision/ReducedGrey.h"

namespace {

// Setup shared by the benchmarks below. Building one runs the reduction and the threshold once, so
// a benchmark of a later stage finds its input ready outside the timed loop; outlined stays empty
// until KeepLargeOutlines fills it. Members are initialised in the order declared, so scene must
// stay ahead of src, which is made from its view.
struct FrontEnd {
    RenderedScene scene;
    vision::PictureSource src;
    int factor;
    vision::ReducedGrey reduced;
    cv::Mat ink, outlined;

    FrontEnd(int width, int height)
        : scene(BenchPuzzleFrame(width, height)),
          src(vision::SourceOfFrame(scene.View())),
          factor(vision::ReductionFactor(width, height, vision::kSearchLongSide)) {
        // Keeps OpenCV to one thread, so timings don't depend on how many cores are free; the
        // setting is global and outlasts this object.
        cv::setNumThreads(1);
        // The reduction comes first because the threshold reads reduced.grey.
        vision::ReduceToGrey(src, factor, reduced);
        vision::SearchInk(reduced.grey, ink);
    }
};

void BM_ReduceToGrey(benchmark::State& state, int width, int height) {
    FrontEnd f(width, height);
    for (auto _ : state) {
        vision::ReduceToGrey(f.src, f.factor, f.reduced);
        benchmark::DoNotOptimize(f.reduced.grey.data);
    }
}

void BM_SearchInk(benchmark::State& state, int width, int height) {
    FrontEnd f(width, height);
    for (auto _ : state) {
        vision::SearchInk(f.reduced.grey, f.ink);
        benchmark::DoNotOptimize(f.ink.data);
    }
}

void BM_KeepLargeOutlines(benchmark::State& state, int width, int height) {
    FrontEnd f(width, height);
    // Worked out once here, so the loop times the outline filter alone; BM_SearchFrontEnd computes
    // it inside its loop.
    const double minSide = vision::SearchMinSide(f.reduced.grey);
    for (auto _ : state) {
        const cv::Rect inked = vision::KeepLargeOutlines(f.ink, minSide, f.outlined);
        benchmark::DoNotOptimize(inked);
    }
}

// reduction, threshold, outlines kept and traced
void BM_SearchFrontEnd(benchmark::State& state, int width, int height) {
    FrontEnd f(width, height);
    // Declared outside the loop so that the last iteration's outlines can still be counted after
    // it.
    std::vector<std::vector<cv::Point>> contours;
    for (auto _ : state) {
        vision::ReduceToGrey(f.src, f.factor, f.reduced);
        vision::SearchInk(f.reduced.grey, f.ink);
        const cv::Rect inked = vision::KeepLargeOutlines(f.ink, vision::SearchMinSide(f.reduced.grey), f.outlined);
        // With no ink kept, findContours is skipped, and without this the outlines of the previous
        // iteration would remain and be counted.
        contours.clear();
        // Only the inked rectangle is traced, and its corner is passed as the offset that puts
        // points back in reduced-picture coordinates: with the corner at (50, 20), a point found
        // at (3, 4) comes out as (53, 24).
        if (!inked.empty())
            cv::findContours(f.outlined(inked), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, inked.tl());
        benchmark::DoNotOptimize(contours.data());
    }
    state.counters["outlines"] = double(contours.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_ReduceToGrey, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReduceToGrey, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReduceToGrey, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
// The frame size counts here only through the reduced picture, the timed call's sole input.
BENCHMARK_CAPTURE(BM_SearchInk, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchInk, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchInk, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeepLargeOutlines, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeepLargeOutlines, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeepLargeOutlines, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
// What these take beyond the three stages above is mostly the tracing.
BENCHMARK_CAPTURE(BM_SearchFrontEnd, 640x480, 640, 480)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFrontEnd, 1280x720, 1280, 720)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFrontEnd, 1920x1080, 1920, 1080)->Unit(benchmark::kMicrosecond);
