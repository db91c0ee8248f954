// Cell extraction: size and ink tests, upright sampling, the digit box.
#include "ocr/CellExtraction.h"

#include <algorithm>

#include "analysis/QuotientStepper.h"

namespace {

bool IsBlack(const MonoView& mono, int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= mono.width || y >= mono.height) return false;
    return mono.pixels[x + y * mono.width] == 0;
}

// Ink in columns from..to (inclusive) of one image row.
bool RowHasInk(const CellImage& image, int row, int from, int to) {
    for (int m = from; m <= to; ++m)
        if (image.pixels[row][m] == 0) return true;
    return false;
}

// Ink in rows from..to (inclusive) of one image column.
bool ColumnHasInk(const CellImage& image, int column, int from, int to) {
    for (int n = from; n <= to; ++n)
        if (image.pixels[n][column] == 0) return true;
    return false;
}

// Walks rows from start by step while inside [0, rows) and returns the last
// row with ink; a single empty row is bridged, the second one in a row ends it.
int ExtendRows(const CellImage& image, int start, int step, int rows, int colFrom, int colTo) {
    int edge = start;
    int empty = 0;
    for (int n = start; n >= 0 && n < rows; n += step) {
        if (RowHasInk(image, n, colFrom, colTo)) {
            edge = n;
            empty = 0;
        } else if (++empty == 2) {
            break;
        }
    }
    return edge;
}

// The same for columns, with no gap bridged.
int ExtendColumns(const CellImage& image, int start, int step, int columns, int rowFrom, int rowTo) {
    int edge = start;
    for (int m = start; m >= 0 && m < columns; m += step) {
        if (!ColumnHasInk(image, m, rowFrom, rowTo)) break;
        edge = m;
    }
    return edge;
}

}  // namespace

int64_t CountCellInk(const MonoView& mono, const CellQuad& cell, int64_t limit) {
    const FramePoint& a = cell.a;
    const FramePoint& c = cell.c;
    const FramePoint& d = cell.d;
    const int64_t h = c.y - a.y;
    const int64_t w = d.x - c.x;
    const int64_t hm = h - 3;
    const int64_t mx = (w - 3) / 3;
    const int64_t shear = a.x - c.x;

    // The column read at x lies between x and x + shear: skip columns whose
    // reads all fall outside the image.
    const int64_t xFrom = std::max<int64_t>(c.x + mx + 2, -std::max<int64_t>(shear, 0));
    const int64_t xTo = std::min<int64_t>(d.x - mx - 1, mono.width - std::min<int64_t>(shear, 0));
    const int64_t jFrom = hm / 3 + 2;
    const int64_t jTo = h - hm / 4 - 1;

    // Columns with the same base row form spans; within a span each window
    // row is one contiguous run of the image.
    int64_t count = 0;
    if (xFrom >= xTo) return count;
    QuotientStepper baseStep(xFrom - c.x, d.y - c.y, w);
    for (int64_t spanFrom = xFrom; spanFrom < xTo && count < limit;) {
        const int64_t yBase = a.y + baseStep.Value();
        int64_t spanTo = spanFrom + 1;
        for (baseStep.Next(); spanTo < xTo && a.y + baseStep.Value() == yBase; baseStep.Next()) ++spanTo;

        const int64_t jLow = std::max<int64_t>(jFrom, -yBase);
        const int64_t jHigh = std::min<int64_t>(jTo, mono.height - yBase);
        if (jLow < jHigh) {
            QuotientStepper lean(jLow, shear, h);
            for (int64_t j = jLow; j < jHigh; ++j, lean.Next()) {
                const int64_t offset = shear - lean.Value();
                const int64_t from = std::max<int64_t>(spanFrom + offset, 0);
                const int64_t to = std::min<int64_t>(spanTo + offset, mono.width);
                const uint8_t* row = mono.pixels + (yBase + j) * mono.width;
                int run = 0;
                for (int64_t column = from; column < to; ++column) run += row[column] == 0;
                count += run;
            }
        }
        spanFrom = spanTo;
    }
    return count;
}

bool ExtractCellDigit(const MonoView& mono, const CellQuad& cell, CellImage& image, CellPoint& low,
                      CellPoint& high) {
    const FramePoint& a = cell.a;
    const FramePoint& b = cell.b;
    const FramePoint& c = cell.c;
    const FramePoint& d = cell.d;
    const int64_t h = c.y - a.y;
    const int64_t w = d.x - c.x;
    const int64_t wt = b.x - a.x;
    const int64_t hm = h - 3;
    const int64_t wm = w - 3;

    // 1. Size: at least 8 pixels along the c-d edge and 12 high.
    if (wm < 5 || hm < 9) return false;

    // 2. Ink: about a quarter of the window must be black.
    const int64_t needed = (hm * wm) / 31;
    if (CountCellInk(mono, cell, needed) < needed) return false;

    // 3. Sampling, one sample per frame pixel; the sample row follows the a-b
    // slope, the same for every row, so its offsets are taken once. A cell
    // larger than the work image is read as the 100 x 100 square in its middle,
    // where the digit is.
    image.Clear();
    const int64_t rowSkip = std::max<int64_t>(hm - kCellImageSize, 0) / 2;
    const int64_t colSkip = std::max<int64_t>(wm - kCellImageSize, 0) / 2;
    const int64_t rows = std::min<int64_t>(hm - rowSkip, kCellImageSize);
    const int64_t columns = std::clamp<int64_t>(wt - 3 - colSkip, 0, kCellImageSize);
    int64_t rise[kCellImageSize];
    if (columns > 0) {
        QuotientStepper slope(colSkip + 2, b.y - a.y, wt);
        for (int64_t m = 0; m < columns; ++m, slope.Next()) rise[m] = slope.Value();
    }
    // Columns with the same rise form spans, the same for every row; within
    // a span a row of samples is one contiguous run of the image.
    struct Span {
        int64_t from, to, rise;
    };
    Span spans[kCellImageSize];
    int spanCount = 0;
    for (int64_t m = 0; m < columns; ++m) {
        if (spanCount > 0 && spans[spanCount - 1].rise == rise[m])
            spans[spanCount - 1].to = m + 1;
        else
            spans[spanCount++] = {m, m + 1, rise[m]};
    }
    for (int64_t n = 0; n < rows; ++n) {
        const int64_t y = a.y + 2 + rowSkip + n;
        const int64_t x0 = a.x + ((y - a.y) * (c.x - a.x)) / h + 2 + colSkip;
        uint8_t* out = image.pixels[n];
        for (int i = 0; i < spanCount; ++i) {
            const Span& span = spans[i];
            const int64_t sampleRow = y + span.rise;
            if (sampleRow >= 0 && sampleRow < mono.height && x0 + span.from >= 0 && x0 + span.to <= mono.width) {
                const int64_t base = sampleRow * mono.width + x0;
                for (int64_t m = span.from; m < span.to; ++m) out[m] = mono.pixels[base + m] == 0 ? 0 : 255;
            } else {
                for (int64_t m = span.from; m < span.to; ++m)
                    if (IsBlack(mono, x0 + m, sampleRow)) out[m] = 0;
            }
        }
    }
    const int hc = static_cast<int>(rows);
    const int wc = static_cast<int>(std::min<int64_t>(wm, kCellImageSize));

    // 4. Rows of the digit, judged on the middle third of the columns.
    const int mx = wc / 3;
    low.row = ExtendRows(image, hc / 3, -1, hc, mx, wc - mx - 1);
    high.row = ExtendRows(image, (2 * hc) / 3, +1, hc, mx, wc - mx - 1);

    // 5. Columns of the digit, judged on the rows inside the digit.
    high.column = ExtendColumns(image, wc / 2 + 1, +1, wc, low.row + 2, high.row - 2);
    low.column = ExtendColumns(image, wc / 2, -1, wc, low.row + 2, high.row - 2);
    return true;
}
