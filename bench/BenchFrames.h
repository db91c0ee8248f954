// Frames the benchmarks share: a rendered printed puzzle, close up, as the
// capture layer delivers it.
#pragma once

#include "pipeline/FrameAnalyzer.h"
#include "scene/PuzzleScene.h"

// Arto Inkala's puzzle; its givens read well at every benchmark size.
inline constexpr const char* kBenchPuzzle =
    "8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..";

inline RenderedScene BenchPuzzleFrame(int width, int height, int bitsPerPixel = 24) {
    SceneOptions options;
    options.width = width;
    options.height = height;
    options.bitsPerPixel = bitsPerPixel;
    options.givens = kBenchPuzzle;
    // Turned a little, with the light noise of a webcam's processed picture:
    // at noise 3 the adaptive threshold already speckles the paper.
    options.rotationDegrees = 5;
    options.noise = 1.5;
    return RenderPuzzleScene(options);
}

// The benchmark frame with its analyzer, every switch at the application's
// default, for timing one stage at a time.
struct BenchAnalyzer {
    RenderedScene scene;
    DisplayOptions options;
    CFrameAnalyzer analyzer;

    BenchAnalyzer(int width, int height)
        : scene(BenchPuzzleFrame(width, height)),
          analyzer(scene.bitsPerPixel, scene.pixels.data(), scene.width, scene.height, &options) {}
};
