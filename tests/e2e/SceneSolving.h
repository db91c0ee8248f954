// Runs the per-frame pipeline on a rendered puzzle and measures what it got right.
#pragma once

#include <functional>
#include <string>

#include "pipeline/FramePipeline.h"
#include "scene/PuzzleScene.h"

struct SceneVerdict {
    bool solved = false;          // the last frame was solved
    bool givensRight = false;     // givens read, in reading order, equal the puzzle's
    bool solutionRight = false;   // FinalSolution, in reading order, equals the known solution
    double cornerError = 1e9;     // largest distance of a grid point from the drawn crossing, pixels
    int emptyCellsPainted = 0;    // cells without a given that show solution-coloured pixels
    int emptyCells = 0;
    int strayPixels = 0;          // solution-coloured pixels outside the grid
    bool frameIntact = true;      // the frame's size and the 32-bit pixels' fourth byte are unchanged

    bool AllRight() const {
        return solved && givensRight && solutionRight && emptyCellsPainted == emptyCells && strayPixels == 0;
    }
};

// Renders the scene and runs `frames` frames through the pipeline, each on a
// fresh copy, in a session of their own (the history and FinalSolution start empty).
SceneVerdict SolveScene(const SceneOptions& options, const std::string& solution, int frames = 1);

// Shares of a run of frames of one condition, 0..1.
struct SolveShares {
    double right = 0;  // AllRight
    double read = 0;   // givens read right
    double grid = 0;   // a grid was accepted
};

// The sweep's frames: easy and medium puzzles held close up in the default
// bold face, turned by up to 6 degrees and shifted a little, with light
// noise; `condition` then changes what it measures. Frame i is the same for
// every condition and every run, so a short run is the start of a long one.
SolveShares MeasureShares(const std::function<void(SceneOptions&)>& condition, int frames);
