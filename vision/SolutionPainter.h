// Paints digits into the picture, in perspective with the paper: each cell's
// digit is mapped through that cell's own four lattice crossings, so a bent
// page still gets every digit in its cell. Antialiased from the digit atlas
// and blended into the bottom-up BGR frame (24 or 32 bits; a 32-bit pixel's
// fourth byte is left alone). Nothing is written outside the frame: cells
// partly or wholly outside are clipped, cells too small to hold a legible
// digit, folded or non-finite cells are skipped.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/Frame.h"
#include "vision/BoardGuard.h"
#include "vision/CellQuad.h"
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

// What paintings did to a frame: the stretches of changed pixels (each a
// start offset and how many pixels follow one another from it), each
// pixel's opacity, in order, and the colour of each run of stretches.
// Replayed over the next frame of a page that has not moved, it gives the
// bytes painting again would give, without mapping a texel.
struct PaintRecord {
    struct Run {
        PaintColour colour;
        size_t end;  // the run's stretches end here in spans
    };
    struct Span {
        uint32_t offset;  // of the stretch's first pixel
        uint32_t count;
    };
    // the layout recorded for; a replay into any other does nothing
    int width = 0, height = 0, bitsPerPixel = 0;
    size_t rowBytes = 0, byteCount = 0;
    bool complete = false;  // every blend of the paintings is in it
    std::vector<Span> spans;
    std::vector<uint8_t> alphas;  // 1..255, one a pixel
    std::vector<Run> runs;

    // Empties the record for paintings into `frame`.
    void Start(const FrameView& frame);
    // A blend at byte offset `offset` (of a painting in `colour`, whose run
    // is added after its blends).
    void Note(size_t offset, uint8_t alpha) {
        const size_t bpp = size_t(bitsPerPixel / 8);
        // a stretch does not run on into the next run's colour
        const bool open = !spans.empty() && (runs.empty() || runs.back().end < spans.size());
        if (open && size_t(spans.back().offset) + size_t(spans.back().count) * bpp == offset) ++spans.back().count;
        else spans.push_back({static_cast<uint32_t>(offset), 1});
        alphas.push_back(alpha);
    }
    // Closes the blends noted since the last call as a painting in `colour`.
    void EndPainting(PaintColour colour);
};

// The recorded blends over the frame's current pixels.
void Replay(const FrameView& frame, const PaintRecord& record);

// The solution's digits in the cells that hold no given (givens[i] == 0),
// never over a given. puzzleLattice is in the puzzle's reading order
// (RotateLattice at the page's quarter turn), so digits stand upright on the
// page. Digits outside 1..9 are not painted.
void PaintSolution(const FrameView& frame, const Lattice& puzzleLattice, const Board& givens,
                   const Board& solution, PaintColour colour = kSolutionColour, PaintRecord* record = nullptr);

// The OCR view: each digit read, in its own cell, faint when the reading was
// unsure (opacity from confidence: full from 0.95, a quarter at 0.5 and below).
void PaintReading(const FrameView& frame, const Lattice& puzzleLattice, const Board& read,
                  const std::array<float, 81>& confidence, PaintColour colour = kReadingColour,
                  PaintRecord* record = nullptr);

// A claim as the views show it, from the lattice in the picture's order
// (turned here to the claim's quarter turn): its solution in the empty
// cells when claimed (Recent and Final Solution), nothing otherwise; and the
// digits it read (OCR), claimed or not.
void PaintClaimSolution(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim,
                        PaintRecord* record = nullptr);
void PaintClaimReading(const FrameView& frame, const Lattice& pictureLattice, const BoardClaim& claim,
                       PaintRecord* record = nullptr);

// One digit into the quadrilateral tl, tr, br, bl (picture coordinates) at
// opacity 0..1, its blends added to `record` when given (and started for this
// frame). The building block of the above.
void PaintDigit(const FrameView& frame, const CellQuad& quad, int digit, PaintColour colour,
                float opacity, PaintRecord* record = nullptr);

}  // namespace vision
