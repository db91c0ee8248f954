// The view's display switches: which stage paints which diagnostic overlay.
#pragma once

#include <cstdint>

// Eleven 32-bit on/off switches, in this order; 0 = off, 1 = on.
struct DisplayOptions {
    int32_t showBlackPixels = 0;     // monochrome ink painted black
    int32_t showWhitePixels = 0;     // monochrome paper painted white; white glyph boxes
    int32_t showRotation = 0;        // sampled band and the detected rotation line
    int32_t showRectSearch = 0;      // white strip histograms and samples
    int32_t showRect = 0;            // white rectangle outline
    int32_t showLineSearch = 0;      // band line samples
    int32_t showGridLines = 1;       // the fitted grid
    int32_t showOcr = 0;             // recognised givens
    int32_t showRecentSolution = 0;  // this frame's solution
    int32_t showFinalSolution = 1;   // the most frequent recent solution
    int32_t smallFont = 0;           // digits in a quarter of the cell
};
