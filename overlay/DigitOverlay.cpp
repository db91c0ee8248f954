// Digits painted into a cell's quadrilateral, in perspective.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "overlay/DigitOverlay.h"

#include "analysis/QuotientStepper.h"
#include "overlay/DigitGlyphs.h"

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
// Cells up to this wide take their row slope from a table made once per cell.
constexpr int64_t kLiftTableSize = 1024;
}  // namespace

void DrawDigit(CAnalysisFrame& frame, int row, int col, int colour, int digit) {
    if (digit < 1 || digit > 9) return;
    const DisplayOptions* options = frame.options;
    const GridPoints& gridPoints = frame.gridPoints;
    const int32_t width = frame.width, height = frame.height;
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
    const uint32_t paintColour = static_cast<uint32_t>(colour);
    const int64_t rise = b.y - a.y;
    // Rows are skipped outside the frame; columns are clipped before.
    const auto paintAt = [&frame, height](int64_t x, int64_t target, uint32_t paint) {
        if (target >= 0 && target < height) frame.PutPixel(static_cast<int32_t>(x), static_cast<int32_t>(target), paint);
    };

    // Pixel k of a row (x = xLeft + k, k from 2) shows glyph column
    // 16 * (k - 2) / (Wb - 3): the columns grow with k, so glyph column g
    // starts at k = firstK[g], and from firstK[16] on the row is past the
    // glyph, which counts as background.
    int64_t firstK[kGlyphColumns + 1];
    for (int g = 0; g <= kGlyphColumns; ++g) firstK[g] = 2 + (g * (wb - 3) + kGlyphColumns - 1) / kGlyphColumns;

    // Each glyph row as the runs of k it paints: ink, and background too
    // while the white box is on.
    struct Run {
        int64_t from, to;  // k range, to exclusive
        uint32_t paint;
    };
    Run runs[kGlyphRows][kGlyphColumns + 1];
    int runCount[kGlyphRows] = {};
    const uint8_t* glyph = DigitGlyphs + (digit - 1) * kGlyphBytes;
    for (int r = 0; r < kGlyphRows; ++r) {
        const uint8_t* bytes = glyph + r * kGlyphColumns;
        for (int g = 0; g < kGlyphColumns;) {
            const bool ink = bytes[g] == 0;
            int next = g + 1;
            while (next < kGlyphColumns && (bytes[next] == 0) == ink) ++next;
            const int64_t from = firstK[g];
            const int64_t to = !ink && next == kGlyphColumns ? INT64_MAX : firstK[next];
            if (from < to && (ink || whiteBox)) runs[r][runCount[r]++] = {from, to, ink ? paintColour : kWhite};
            g = next;
        }
        // A row ending in ink still has the columns past the glyph.
        if (bytes[kGlyphColumns - 1] == 0 && whiteBox) runs[r][runCount[r]++] = {firstK[kGlyphColumns], INT64_MAX, kWhite};
    }

    // Each glyph row follows the slope of the a-b edge: pixel k of a row
    // lands lift(k) = (k * rise) / Wt rows away, the same for every row.
    int64_t liftTable[kLiftTableSize];
    const bool tabled = wt - 1 <= kLiftTableSize;
    if (tabled && wt > 3) {
        QuotientStepper lift(2, rise, wt);
        for (int64_t k = 2; k < wt - 1; ++k, lift.Next()) liftTable[k] = lift.Value();
    }

    // A row's pixels land within |rise| rows of it: skip rows that cannot
    // reach the frame.
    const int64_t yFrom = std::max<int64_t>(a.y + 2, -std::abs(rise));
    const int64_t yTo = std::min<int64_t>(c.y - 1, height + std::abs(rise));
    if (yFrom >= yTo) return;
    // The left edge follows the a-c edge; glyph rows scale with the height.
    QuotientStepper leftEdge(yFrom - a.y, c.x - a.x, h);
    QuotientStepper glyphRow(yFrom - a.y - 2, kGlyphRows, h - 3);
    for (int64_t y = yFrom; y < yTo; ++y, leftEdge.Next(), glyphRow.Next()) {
        const int64_t xLeft = a.x + leftEdge.Value();
        const int64_t gr = glyphRow.Value();
        // k runs from 2 while k < Wt - 1, within the frame's columns.
        const int64_t kLow = std::max<int64_t>(2, -xLeft);
        const int64_t kHigh = std::min<int64_t>(wt - 1, width - xLeft);  // exclusive
        if (kLow >= kHigh) continue;

        for (int i = 0; i < runCount[gr]; ++i) {
            const Run& run = runs[gr][i];
            const int64_t runFrom = std::max(kLow, run.from);
            const int64_t runTo = std::min(kHigh, run.to);
            if (tabled) {
                for (int64_t k = runFrom; k < runTo; ++k) paintAt(xLeft + k, y + liftTable[k], run.paint);
            } else if (runFrom < runTo) {
                QuotientStepper lift(runFrom, rise, wt);
                for (int64_t k = runFrom; k < runTo; ++k, lift.Next()) paintAt(xLeft + k, y + lift.Value(), run.paint);
            }
        }
    }
}
