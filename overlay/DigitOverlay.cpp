// Digits painted into a cell's quadrilateral of the frame, and the per-frame
// solving step with its two solution displays.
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
    const uint8_t* glyph = DigitGlyphs + (digit - 1) * kGlyphBytes;
    const int64_t rise = b.y - a.y;

    // A row's pixels land within |rise| rows of it: skip rows that cannot
    // reach the frame.
    const int64_t yFrom = std::max<int64_t>(a.y + 2, -std::abs(rise));
    const int64_t yTo = std::min<int64_t>(c.y - 1, height + std::abs(rise));
    for (int64_t y = yFrom; y < yTo; ++y) {
        const int64_t xLeft = a.x + ((y - a.y) * (c.x - a.x)) / h;
        const uint8_t* glyphRow = glyph + ((19 * (y - a.y - 2)) / (h - 3)) * kGlyphColumns;
        const int64_t xFrom = std::max<int64_t>(xLeft + 2, 0);
        const int64_t xTo = std::min<int64_t>(xLeft + wt - 1, width);
        if (xFrom >= xTo) continue;

        // Each glyph row follows the a-b slope; columns scale with the c-d
        // width while x runs along the a-b edge.
        QuotientStepper lift(xFrom - xLeft, rise, wt);
        QuotientStepper column(xFrom - xLeft - 2, kGlyphColumns, wb - 3);
        for (int64_t x = xFrom; x < xTo; ++x, lift.Next(), column.Next()) {
            const int64_t target = y + lift.Value();
            if (target < 0 || target >= height) continue;
            const int64_t gc = column.Value();
            // Columns past the glyph's 16 are background.
            if (gc < kGlyphColumns && glyphRow[gc] == 0)
                PutPixel(static_cast<int32_t>(x), static_cast<int32_t>(target), static_cast<uint32_t>(colour));
            else if (whiteBox)
                PutPixel(static_cast<int32_t>(x), static_cast<int32_t>(target), kWhite);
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
