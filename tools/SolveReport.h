// What ninelight-solve prints for one image: a JSON line or two 9 x 9 grids.
#pragma once

#include <string>

#include "analysis/FramePipeline.h"

struct SolveResult {
    std::string file;
    int width = 0;
    int height = 0;
    int rotation = 0;       // angle found, 0 when none
    bool grid = false;
    std::string givens;     // 81 characters in reading order, '.' empty; "" when not read
    bool solved = false;
    std::string solution;   // 81 digits in reading order; "" when none
    double ms = 0;          // time of the last frame
};

// Board (index 9 * row + col, row 0 at the bottom of the picture) in reading
// order, top row first; empty cells as `empty`.
std::string BoardInReadingOrder(const int board[81], char empty);

// The result of the last frame and the solution shown after it.
SolveResult MakeSolveResult(const std::string& file, int width, int height, const FrameOutcome& last,
                            const int finalSolution[81], double ms);

std::string SolveResultJson(const SolveResult& result);
std::string SolveResultText(const SolveResult& result);
