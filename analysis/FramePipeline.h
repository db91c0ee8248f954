// The one per-frame pipeline: the view, the command-line tool, the tests and
// the benchmarks all run frames through RunFramePipeline.
#pragma once

#include <cstddef>
#include <cstdint>

#include "analysis/DisplayOptions.h"
#include "analysis/Geometry.h"

// A frame as the capture layer hands it over: rows bottom-up, blue first.
struct FrameBuffer {
    uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    size_t byteCount = 0;  // bytes available at data
    size_t rowBytes = 0;   // bytes per row; 0 = width * bytes per pixel (no padding)
};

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
FrameOutcome RunFramePipeline(const FrameBuffer& frame, const DisplayOptions& options);
