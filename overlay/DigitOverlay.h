// Digits painted into the frame, into a cell of the fitted grid, in
// perspective with the paper, from the built-in glyph table.
#pragma once

#include "analysis/AnalysisFrame.h"

inline constexpr int kOcrColour = 0x00320A;       // the digits as read
inline constexpr int kSolutionColour = 0x070746;  // a solution

// Digit 1..9 into cell (row, col), counted from the bottom-left, in colour
// 0xRRGGBB; any other digit paints nothing. A quarter of the cell with the
// small font; white boxes behind the glyph while white pixels are shown.
void DrawDigit(CAnalysisFrame& frame, int row, int col, int colour, int digit);
