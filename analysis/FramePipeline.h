// The one per-frame pipeline: the view, the command-line tool, the tests and
// the benchmarks all run frames through RunFramePipeline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/DisplayOptions.h"
#include "frame/Frame.h"
#include "analysis/Geometry.h"

// What one frame went through. Boards are bottom-up: index 9 * row + col,
// row 0 the lowest row of the puzzle on screen.
struct FrameOutcome {
    bool analysed = false;        // the frame was fit for analysis and the stages ran
    bool rotationFound = false;
    RotationResult rotation;
    bool gridFound = false;       // grid fitted and accepted
    bool cellsRead = false;       // the cells were read (grid found)
    bool givensAccepted = false;  // more than 11 conflict-free givens
    bool solved = false;
    int givens[81] = {};          // board as read and repaired; all 0 when not read
    GridPoints gridPoints;        // the grid the overlays were drawn into
};

// Runs the whole chain on the frame in place: monochrome conversion, rotation,
// grid, cells, solving, and the final solution drawn in every frame. A frame
// of a depth other than 24 or 32 bits, with a negative size, padded rows, a
// null pointer, too few bytes, or a monochrome image that cannot be allocated
// is left as it was (analysed = false); a later stage that runs out of memory
// ends the chain as a failed stage does.
FrameOutcome RunFramePipeline(const FrameView& frame, const DisplayOptions& options);
