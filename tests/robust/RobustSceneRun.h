// Runs rendered scenes through the robust engine and judges what it claims
// against what the scene drew: the crossings, the solution, the refusals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scene/PuzzleScene.h"
#include "vision/Lattice.h"

struct RobustVerdict {
    bool gridFound = false;
    bool latticeGiven = false;   // the session held a lattice after the frame
    // The lattice against the drawn crossings, matched up to a quarter turn
    // of its order: the largest distance in pixels, and the largest share of
    // its own tolerance max(2 px, 0.08 of the local cell side).
    double worstCrossing = 1e9;
    double worstShare = 1e9;
    bool crossingsRight = false;  // every crossing within its tolerance
    bool claimed = false;         // a solution was claimed or shown
    bool right = false;           // claimed and the scene's solution
    bool wrong = false;           // claimed and anything else
    std::string givens;           // as read, reading order; "" none
    std::string reason;
    // Without a grid: whether the search had the drawn outline among its
    // candidates (so the lines inside it were judged no Sudoku's) or not.
    std::string missed;
};

// Renders the scene and runs it `frames` times through a fresh session, each
// time on a fresh copy, and judges the last frame. `solution`: the puzzle's
// solution in the page's reading order, or "" when no claim is right (prints
// that are no puzzle, a full solution grid).
RobustVerdict RunRobustScene(const SceneOptions& options, const std::string& solution, int frames = 1);

// The drawn crossings in the lattice's layout: picture coordinates, row 0 the
// page's top line (as read upright), column 0 its left.
vision::Lattice DrawnLattice(const RenderedScene& scene);

// A page of the scene tests: a puzzle whose givens read well in every face,
// with a webcam's light noise, its grid `grid` of the frame's height.
SceneOptions PlainScenePage(int width, int height, double grid, uint32_t seed);

// A short description of a scene's options, for the sweep tables' worst cases.
std::string DescribeScene(const SceneOptions& options);
