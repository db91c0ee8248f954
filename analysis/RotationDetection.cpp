// Rotation detection: the strongest near-horizontal line of the frame's centre band.
//
// The band's samples share few rows and few columns, so each truncated product
// is formed once per band row or sampled column and angle, and a vote is two
// lookups and an add. Each angle has its own short table that covers just the
// rows its samples can reach, so there is little to clear and search. A black
// sample votes for all its angles in a row: consecutive increments go to
// different tables, never waiting on one another. Angles near 90 degrees map
// long runs of neighbouring columns onto one row; there a run's votes are
// counted at once from the row's prefix counts of black samples.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "analysis/AnalysisFrame.h"
#include "analysis/TrigTables.h"
#include "analysis/Trig.h"

namespace {

constexpr int32_t kAngleFrom = 60;  // only lines within 30 degrees of horizontal vote
constexpr int32_t kAngleTo = 120;
constexpr int32_t kAngles = kAngleTo - kAngleFrom + 1;
constexpr uint32_t kLineColour = 0x00AA46;
// An angle is counted by runs when its run steps cost less than its votes; a
// run step (two prefix reads and an add) is about twice a vote.
constexpr size_t kRunStepCost = 2;

// Exactly Vote's term: the float product formed in double, truncated toward zero.
inline int32_t TruncatedProduct(int32_t coordinate, float table) {
    return static_cast<int32_t>(static_cast<double>(static_cast<float>(coordinate)) * static_cast<double>(table));
}

struct AngleTable {
    int32_t first = 0;  // table row of its first counter, rhoOffset included
    int32_t size = 0;   // counters: every row its samples reach; 0 when none is searched
    size_t at = 0;      // its first counter in the shared array
    bool byRuns = false;
    size_t runsAt = 0;  // its first run, in the shared run arrays
    size_t runs = 0;
};

}  // namespace

bool CAnalysisFrame::DetectRotation(RotationResult& result) {
    // The accumulator's geometry, from the same formula.
    const int32_t rows = HoughRows(width, height);
    const int32_t rowMin = rows / 7;
    const int32_t rowMax = rows - rows / 7;
    const int32_t offset = rows / 2;
    const bool show = options && options->showRotation;

    // Rows 3/7 to 4/7 of the smaller side, the middle third of the columns, every third column.
    const int32_t band = monoImage ? std::min(width, height) / 7 : 0;  // no image: nothing to sample
    const int32_t yFrom = 3 * band;
    const int32_t xFrom = width / 3;
    const int32_t xTo = width - width / 3;
    const int32_t columns = band > 0 && xTo > xFrom ? (xTo - xFrom + 2) / 3 : 0;
    const int32_t bandRows = columns > 0 ? band : 0;

    if (show)
        for (int32_t y = yFrom; y < 4 * band; ++y)
            for (int32_t x = xFrom; x < xTo; x += 3) {
                const uint32_t c = GetPixel(x, y);
                const uint32_t red = (c >> 16) & 0xFF;
                PutPixel(x, y, (red / 3) << 16 | (c & 0xFFFF));
            }

    // Strictly greater: the first maximum in row, then angle order wins.
    result.votes = -1;
    if (rowMin >= rowMax) return false;
    // Rows no sample reaches hold 0, so only a positive count can beat the
    // first cell scanned, (rowMin, 60) with its 0.
    result = RotationResult{rowMin, kAngleFrom, 0};

    // The black samples as column indices, band row by band row, and the
    // count of black samples before each column of each band row.
    const size_t stride = static_cast<size_t>(columns) + 1;
    // Work arrays left uninitialised: every element read is written first.
    const auto black = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(bandRows) * columns + 1);
    std::vector<size_t> rowStart(static_cast<size_t>(bandRows) + 1, 0);
    const auto before = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(bandRows) * stride);
    size_t blackCount = 0;
    for (int32_t i = 0; i < bandRows; ++i) {
        const uint8_t* mono = monoImage + static_cast<size_t>(yFrom + i) * static_cast<size_t>(width) + xFrom;
        int32_t* counted = before.get() + static_cast<size_t>(i) * stride;
        const size_t rowFirst = blackCount;
        for (int32_t j = 0; j < columns; ++j) {
            counted[j] = static_cast<int32_t>(blackCount - rowFirst);
            black[blackCount] = j;  // kept only when black
            blackCount += mono[3 * static_cast<size_t>(j)] == 0;
        }
        counted[columns] = static_cast<int32_t>(blackCount - rowFirst);
        rowStart[static_cast<size_t>(i) + 1] = blackCount;
    }

    // Per angle: its rows, and its row and column terms relative to their
    // least. Sample-voted angles keep their terms angle-innermost, a band row's
    // terms with the angle's first counter added: a vote is rowPart + columnPart.
    AngleTable tables[kAngles];
    const auto rowTerm = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(kAngles) * bandRows);
    const auto columnTerm = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(columns));
    const auto rowPart = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(kAngles) * bandRows);
    const auto columnPart = std::make_unique_for_overwrite<int32_t[]>(static_cast<size_t>(kAngles) * columns);
    std::vector<int32_t> runValue, runStart;
    size_t counters = 0;
    int32_t sampleAngles = 0;
    for (int32_t k = 0; k < kAngles && blackCount > 0; ++k) {
        const int32_t theta = kAngleFrom + k;
        int32_t* yt = rowTerm.get() + static_cast<size_t>(k) * static_cast<size_t>(bandRows);
        int32_t* xt = columnTerm.get();
        for (int32_t i = 0; i < bandRows; ++i) yt[i] = TruncatedProduct(yFrom + i, SinTable[theta]);
        for (int32_t j = 0; j < columns; ++j) xt[j] = TruncatedProduct(xFrom + 3 * j, CosTable[theta]);
        const auto [yLeast, yMost] = std::minmax_element(yt, yt + bandRows);
        const auto [xLeast, xMost] = std::minmax_element(xt, xt + columns);
        const int32_t yMin = *yLeast, xMin = *xLeast;
        AngleTable& t = tables[k];
        t.first = yMin + xMin + offset;
        const int32_t size = (*yMost - yMin) + (*xMost - xMin) + 1;
        if (std::max(t.first, rowMin) >= std::min(t.first + size, rowMax)) continue;  // none searched
        t.size = size;
        t.at = counters;
        counters += static_cast<size_t>(size);
        for (int32_t i = 0; i < bandRows; ++i) yt[i] -= yMin;
        for (int32_t j = 0; j < columns; ++j) xt[j] -= xMin;

        size_t runs = 1;
        for (int32_t j = 1; j < columns; ++j) runs += xt[j] != xt[j - 1];
        t.byRuns = runs * static_cast<size_t>(bandRows) * kRunStepCost <= blackCount;
        if (t.byRuns) {
            t.runsAt = runStart.size();
            t.runs = runs;
            for (int32_t j = 0; j < columns; ++j)
                if (j == 0 || xt[j] != xt[j - 1]) {
                    runValue.push_back(xt[j]);
                    runStart.push_back(j);
                }
            runValue.push_back(0);  // the end marker's
            runStart.push_back(columns);
        } else {
            const int32_t d = sampleAngles++;
            for (int32_t i = 0; i < bandRows; ++i)
                rowPart[static_cast<size_t>(i) * kAngles + d] = static_cast<int32_t>(t.at) + yt[i];
            for (int32_t j = 0; j < columns; ++j) columnPart[static_cast<size_t>(j) * kAngles + d] = xt[j];
        }
    }

    // A counter's index within its angle is its table row minus the angle's
    // first row. Rows outside the full table get counters too, but are never searched.
    std::vector<int32_t> votes(counters, 0);
    int32_t* const counts = votes.data();
    if (sampleAngles > 0)
        for (int32_t i = 0; i < bandRows; ++i) {
            const int32_t* yp = rowPart.get() + static_cast<size_t>(i) * kAngles;
            for (size_t n = rowStart[static_cast<size_t>(i)]; n < rowStart[static_cast<size_t>(i) + 1]; ++n) {
                const int32_t* xp = columnPart.get() + static_cast<size_t>(black[n]) * kAngles;
                // Unrolled, and unsigned so that the index needs no sign extension.
#pragma GCC unroll 4
                for (int32_t d = 0; d < sampleAngles; ++d) ++counts[static_cast<uint32_t>(yp[d] + xp[d])];
            }
        }
    for (int32_t k = 0; k < kAngles; ++k) {
        const AngleTable& t = tables[k];
        if (t.size == 0 || !t.byRuns) continue;
        const int32_t* yt = rowTerm.get() + static_cast<size_t>(k) * static_cast<size_t>(bandRows);
        const int32_t* value = runValue.data() + t.runsAt;
        const int32_t* start = runStart.data() + t.runsAt;
        for (int32_t i = 0; i < bandRows; ++i) {
            int32_t* c = counts + t.at + yt[i];
            const int32_t* counted = before.get() + static_cast<size_t>(i) * stride;
            for (size_t r = 0; r < t.runs; ++r) c[value[r]] += counted[start[r + 1]] - counted[start[r]];
        }
    }

    // Among angles whose best is the same count, the lowest row wins, then the lowest angle.
    for (int32_t k = 0; k < kAngles; ++k) {
        const AngleTable& t = tables[k];
        if (t.size == 0) continue;
        const int32_t from = std::max(t.first, rowMin);
        const int32_t to = std::min(t.first + t.size, rowMax);
        // The angle's greatest count, then the first row holding it.
        const int32_t* begin = counts + t.at + (from - t.first);
        const int32_t* end = begin + (to - from);
        int32_t most = 0;
        for (const int32_t* c = begin; c < end; ++c) most = std::max(most, *c);
        if (most == 0 || most < result.votes) continue;
        const int32_t mostRow = from + static_cast<int32_t>(std::find(begin, end, most) - begin);
        if (most > result.votes || mostRow < result.rho) result = RotationResult{mostRow, kAngleFrom + k, most};
    }

    if (show) {
        // The voted line, y = (rho' - x cos theta) / sin theta, as phi = 180 - theta.
        const int32_t phi = 180 - result.angle;
        const double C = CosDeg(phi);
        const double S = SinDeg(phi);
        const double rho = static_cast<float>(result.rho);
        for (int32_t x = -rhoOffset; x < rhoOffset; ++x) {
            const double yd = (x * C + rho - rhoOffset) / S;
            if (!(yd > -1.0 && yd < height)) continue;  // truncates outside 0 .. height - 1
            const int32_t y = static_cast<int32_t>(yd);
            if (0 < x && x < width && 0 < y && y < height) PutPixel(x, y, kLineColour);
        }
    }
    return true;
}
