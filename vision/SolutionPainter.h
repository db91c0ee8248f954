// Paints digits into the picture, in perspective with the paper: each cell's
// digit is mapped through that cell's own four lattice crossings, so a bent
// page still gets every digit in its cell. Antialiased from the digit atlas
// and blended into the bottom-up BGR frame (24 or 32 bits; a 32-bit pixel's
// fourth byte is left alone). Nothing is written outside the frame: cells
// partly or wholly outside are clipped, cells too small to hold a legible
// digit, folded or non-finite cells are skipped.
#pragma once

#include <array>
#include <cstdint>

#include "frame/Frame.h"
#include "vision/BoardGuard.h"
#include "vision/Lattice.h"
#include "vision/UniqueSolver.h"

namespace vision {

struct PaintColour {
    uint8_t b, g, r;
};

// A clear blue, apart from black, grey and red printing ink.
inline constexpr PaintColour kSolutionColour{215, 95, 20};
// The digits read: green, apart from the solution's blue.
inline constexpr PaintColour kReadingColour{40, 170, 0};

// The solution's digits in the cells that hold no given (givens[i] == 0),
// never over a given. puzzleLattice is in the puzzle's reading order
// (RotateLattice at the page's quarter turn), so digits stand upright on the
// page. Digits outside 1..9 are not painted.
void PaintSolution(const FrameView& frame, const Lattice& puzzleLattice, const Board& givens,
                   const Board& solution, PaintColour colour = kSolutionColour);

// The OCR view: each digit read, in its own cell, faint when the reading was
// unsure (opacity from confidence: full from 0.95, a quarter at 0.5 and below).
void PaintReading(const FrameView& frame, const Lattice& puzzleLattice, const Board& read,
                  const std::array<float, 81>& confidence, PaintColour colour = kReadingColour);

// A claim as the views show it, from the lattice in the picture's order
// (turned here to the claim's quarter turn): its solution in the empty
// cells when claimed (Recent and Final Solution), nothing otherwise; and the
// digits it read (OCR), claimed or not.
void PaintClaimSolution(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim);
void PaintClaimReading(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim);

// One digit into the quadrilateral tl, tr, br, bl (picture coordinates) at
// opacity 0..1. The building block of the two above.
void PaintDigit(const FrameView& frame, const std::array<cv::Point2f, 4>& quad, int digit, PaintColour colour,
                float opacity);

}  // namespace vision
