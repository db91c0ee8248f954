// Digits painted into a cell's quadrilateral, and the per-frame solving step with its displays.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "analysis/FrameAnalyzer.h"
#include "overlay/DigitGlyphs.h"
#include "overlay/FinalSolution.h"
#include "overlay/QuotientStepper.h"
#include "solver/SolutionHistory.h"

namespace {
constexpr int kSolutionColour = 0x070746;
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

void CFrameAnalyzer::DrawDigit(int row, int col, int colour, int digit) {
    if (digit < 1 || digit > 9) return;
    const FramePoint a = gridPoints.at(row, col);
    FramePoint b = gridPoints.at(row, col + 1);
    FramePoint c = gridPoints.at(row + 1, col);
    FramePoint d = gridPoints.at(row + 1, col + 1);

    // The quarter of the cell at a; the slants keep their full edge offsets.
    if (options->smallFont) {
        b.x = a.x + (b.x - a.x) / 2;
        d.x = c.x + (d.x - c.x) / 2;
        c.y = a.y + (c.y - a.y) / 2;
    }

    const int64_t h = c.y - a.y;
    const int64_t wt = b.x - a.x;
    const int64_t wb = d.x - c.x;
    if (wb - 3 < 5 || h - 3 < 5) return;

    const bool whiteBox = options->showWhitePixels != 0;
    const int64_t rise = b.y - a.y;

    // Pixel k of a row (x = xLeft + k, k from 2) shows glyph column
    // 16 * (k - 2) / (Wb - 3): the columns grow with k, so glyph column g
    // starts at k = 2 + firstK[g], and from firstK[16] on the row is past
    // the glyph, which counts as background.
    int64_t firstK[kGlyphColumns + 1];
    for (int g = 0; g <= kGlyphColumns; ++g) firstK[g] = 2 + (g * (wb - 3) + kGlyphColumns - 1) / kGlyphColumns;
    uint32_t inkMask[kGlyphRows] = {};
    const uint8_t* glyph = DigitGlyphs + (digit - 1) * kGlyphBytes;
    for (int r = 0; r < kGlyphRows; ++r)
        for (int g = 0; g < kGlyphColumns; ++g)
            if (glyph[r * kGlyphColumns + g] == 0) inkMask[r] |= 1u << g;

    // A row's pixels land within |rise| rows of it: skip rows that cannot
    // reach the frame.
    const int64_t yFrom = std::max<int64_t>(a.y + 2, -std::abs(rise));
    const int64_t yTo = std::min<int64_t>(c.y - 1, height + std::abs(rise));
    for (int64_t y = yFrom; y < yTo; ++y) {
        const int64_t xLeft = a.x + ((y - a.y) * (c.x - a.x)) / h;
        const uint32_t mask = inkMask[(19 * (y - a.y - 2)) / (h - 3)];
        // k runs from 2 while k < Wt - 1, within the frame's columns.
        const int64_t kLow = std::max<int64_t>(2, -xLeft);
        const int64_t kHigh = std::min<int64_t>(wt - 1, width - xLeft);  // exclusive
        if (kLow >= kHigh) continue;

        // Runs of glyph columns that are all ink or all background; the last
        // run reaches past the glyph.
        int g = 0;
        while (g <= kGlyphColumns) {
            const bool ink = g < kGlyphColumns && (mask >> g & 1u);
            int next = g + 1;
            while (next < kGlyphColumns && ((mask >> next & 1u) != 0) == ink) ++next;
            if (!ink && next == kGlyphColumns) next = kGlyphColumns + 1;
            const int64_t runFrom = std::max(kLow, firstK[g]);
            const int64_t runTo = std::min(kHigh, next <= kGlyphColumns ? firstK[next] : kHigh);
            g = next;
            if (runFrom >= runTo || (!ink && !whiteBox)) continue;

            // Each glyph row follows the slope of the a-b edge.
            const uint32_t paint = ink ? static_cast<uint32_t>(colour) : kWhite;
            QuotientStepper lift(runFrom, rise, wt);
            for (int64_t k = runFrom; k < runTo; ++k, lift.Next()) {
                const int64_t target = y + lift.Value();
                if (target >= 0 && target < height)
                    PutPixel(static_cast<int32_t>(xLeft + k), static_cast<int32_t>(target), paint);
            }
        }
    }
}

int CFrameAnalyzer::SolvePuzzle() {
    int solution[81] = {};
    int result = 0;
    if (solver.Solve() == 1) {
        solver.CopyValues(solution);
        std::memcpy(FinalSolution, solution, sizeof solution);
        g_solutionHistory.AddAndChoose(FinalSolution);
        result = 1;
    }
    if (options->showRecentSolution) {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) DrawDigit(r, c, kSolutionColour, solution[9 * r + c]);
    }
    return result;
}

void CFrameAnalyzer::DrawFinalSolution() {
    if (!options->showFinalSolution) return;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) DrawDigit(r, c, kSolutionColour, FinalSolution[9 * r + c]);
}
