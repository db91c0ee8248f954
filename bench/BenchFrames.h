// Frames the benchmarks share: a rendered printed puzzle, close up, as the
// capture layer delivers it.
#pragma once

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
    options.rotationDegrees = 4;
    options.noise = 3;
    return RenderPuzzleScene(options);
}
