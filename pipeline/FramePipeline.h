// The one per-frame pipeline: the view, the command-line tool, the tests and
// the benchmarks all run frames through RunFramePipeline.
#pragma once

#include <string>
#include <vector>

#include "analysis/DisplayOptions.h"
#include "analysis/Geometry.h"
#include "frame/Frame.h"
#include "pipeline/Engine.h"
#include "pipeline/PipelineSession.h"

// A point of the picture as a person sees it: origin at the centre of the
// top-left pixel, y down.
struct PicturePoint {
    float x = 0;
    float y = 0;
};

// What one frame went through.
struct FrameOutcome {
    Engine engine = Engine::Classic;

    // The classic engine's stages. Boards are bottom-up: index 9 * row + col,
    // row 0 the lowest row of the puzzle on screen.
    bool analysed = false;        // the frame was fit for analysis and the stages ran
    bool rotationFound = false;
    RotationResult rotation;
    bool gridFound = false;       // grid fitted and accepted
    bool cellsRead = false;       // the cells were read (grid found)
    bool givensAccepted = false;  // more than 11 conflict-free givens
    bool solved = false;          // a solution is claimed (classic: this frame's board was solved)
    int givens[81] = {};          // board as read and repaired; all 0 when not read
    GridPoints gridPoints;        // the grid the overlays were drawn into

    // Both engines, in reading order (top row of the picture first).
    std::string givensRead;     // 81 characters, '.' empty; "" when not read
    std::string solutionShown;  // 81 digits: what the solution display shows after the frame; "" none
    // The grid's outer corners, top-left, top-right, bottom-right,
    // bottom-left of the puzzle as read; empty without a grid.
    std::vector<PicturePoint> corners;
    // Classic: the angle the rotation stage found (0 when none). Robust: the
    // page's in-plane turn in degrees, counter-clockwise positive.
    double rotationDegrees = 0;
    // "" when a solution is claimed, else "no grid", "unreadable",
    // "no solution", "several solutions" or "too few givens". The classic
    // engine says "no grid" when no grid was accepted (or the frame could not
    // be analysed), "too few givens" when the givens were not accepted and
    // "no solution" when the search failed.
    std::string reason;
    // Robust: why its digit reader could not be loaded, naming the model
    // file ("" when it was, or was not needed yet); every grid then reads as
    // "unreadable".
    std::string readerError;
};

// Runs the engine's whole chain on the frame in place, with the state that
// outlives the frame in `session`.
//
// Classic: monochrome conversion, rotation, grid, cells, solving, and the
// final solution drawn in every frame. A frame of a depth other than 24 or
// 32 bits, with a negative size, padded rows, a null pointer, too few bytes,
// or a monochrome image that cannot be allocated is left as it was
// (analysed = false); a later stage that runs out of memory ends the chain
// as a failed stage does.
FrameOutcome RunFramePipeline(const FrameView& frame, const DisplayOptions& options, Engine engine,
                              PipelineSession& session);
