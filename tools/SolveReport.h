// What ninelight-solve prints for one image: a JSON line or two 9 x 9 grids.
#pragma once

#include <string>

#include "pipeline/FramePipeline.h"

struct SolveResult {
    std::string file;
    int width = 0;
    int height = 0;
    Engine engine = Engine::Classic;
    double rotation = 0;    // classic: angle found, 0 when none; robust: the page's turn in degrees
    bool grid = false;
    std::string givens;     // 81 characters in reading order, '.' empty; "" when not read
    bool solved = false;
    std::string solution;   // 81 digits in reading order; "" when none
    double ms = 0;          // time of the last frame
    std::vector<PicturePoint> corners;  // TL, TR, BR, BL in picture coordinates; empty without grid
    std::string reason;     // "" when a solution is claimed, else why not
};

// The result of the last frame and the solution shown after it.
SolveResult MakeSolveResult(const std::string& file, int width, int height, const FrameOutcome& last, double ms);

std::string SolveResultJson(const SolveResult& result);
std::string SolveResultText(const SolveResult& result);
