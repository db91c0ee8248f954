// White rectangle detection: the four white strips around the puzzle, their
// corners and the squareness test, then grid fitting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>


#include "analysis/AnalysisFrame.h"
#include "analysis/LineCoordinates.h"
#include "analysis/Trig.h"
#include "analysis/WideVectors.h"

// The strip scans spend their time on two things per sample: the quotient
// that places it and the 3 x 3 dark test. The quotients of a whole strip are
// computed in one vectorised pass (the same double operations in the same
// order, so the same truncated coordinates), and the dark test becomes one
// lookup in a map made once per call.

namespace {

// A zero-filled work array of one call; data is null when it cannot be had.
template <typename T>
struct WorkArray {
    T* data;
    explicit WorkArray(int32_t count) : data(new (std::nothrow) T[count > 0 ? count : 1]()) {}
    ~WorkArray() { delete[] data; }
    WorkArray(const WorkArray&) = delete;
    WorkArray& operator=(const WorkArray&) = delete;
};

// Strict comparisons and scans from the centre outwards: among equal runs the
// strip nearest the centre wins. Indices at or beyond `count` were never
// written (frames lower than three pixels) and count as no run. Returns the
// index of the best strip, or -1 when no strip has a run.
int32_t ChooseLowStrip(const int32_t* runs, int32_t count) {
    int32_t best = 0;
    int32_t chosen = -1;
    for (int32_t k = std::min(count / 2 + 1, count - 1); k >= 1; --k) {
        if (runs[k] > best) {
            best = runs[k];
            chosen = k;
        }
    }
    return chosen;
}

int32_t ChooseHighStrip(const int32_t* runs, int32_t count) {
    int32_t best = 0;
    int32_t chosen = -1;
    for (int32_t k = count / 2; k < count - 1; ++k) {
        if (runs[k] > best) {
            best = runs[k];
            chosen = k;
        }
    }
    return chosen;
}

// Crossing of a vertical-form line x = kV y + bV and a horizontal-form line
// y = kH x + bH; slopes and offsets are single precision.
FramePoint Corner(float kV, float bV, float kH, float bH) {
    FramePoint p;
    p.x = TruncToInt32((static_cast<double>(kV) * bH + bV) / (1.0 - static_cast<double>(kH) * kV));
    p.y = TruncToInt32(bH + static_cast<double>(kH) * p.x);
    return p;
}

// Black pixels of each horizontal triple x - 1 .. x + 1 of a row, for
// x in [1, n - 1).
NINELIGHT_WIDE_VECTORS void BlackTriples(const uint8_t* __restrict row, uint8_t* __restrict out, int32_t n) {
    for (int32_t x = 1; x < n - 1; ++x)
        out[x] = static_cast<uint8_t>(static_cast<uint8_t>(row[x - 1] == 0 ? 1 : 0) +
                                      static_cast<uint8_t>(row[x] == 0 ? 1 : 0) +
                                      static_cast<uint8_t>(row[x + 1] == 0 ? 1 : 0));
}

// 1 where at least 3 of the 9 pixels around x are black, from the triples
// of the rows below, at and above, for x in [1, n - 1); 0 at both ends.
NINELIGHT_WIDE_VECTORS void DarkRow(const uint8_t* __restrict below, const uint8_t* __restrict at,
                                    const uint8_t* __restrict above, uint8_t* __restrict dark, int32_t n) {
    // Byte arithmetic throughout: the sum is at most 9.
    for (int32_t x = 1; x < n - 1; ++x) {
        const uint8_t sum = static_cast<uint8_t>(static_cast<uint8_t>(below[x] + at[x]) + above[x]);
        dark[x] = static_cast<uint8_t>(sum > 2 ? 1 : 0);
    }
    dark[0] = 0;
    dark[n - 1] = 0;
}

// The dark test of every sample point: one byte per pixel, made once per
// call, 1 for a dark sample, 0 elsewhere and on the frame's border.
class DarkMap {
public:
    explicit DarkMap(const CAnalysisFrame& analyzer) : width(static_cast<size_t>(analyzer.width)) {
        const int32_t w = analyzer.width;
        const int32_t h = analyzer.height;
        if (w < 3 || h < 3) return;
        const uint8_t* mono = analyzer.monoImage;
        map.reset(new (std::nothrow) uint8_t[width * static_cast<size_t>(h)]);
        std::unique_ptr<uint8_t[]> triples(new (std::nothrow) uint8_t[3 * width]);
        if (!map || !triples) {
            map.reset();
            return;
        }
        std::memset(map.get(), 0, width);
        std::memset(map.get() + (static_cast<size_t>(h) - 1) * width, 0, width);
        uint8_t* ring[3] = {triples.get(), triples.get() + width, triples.get() + 2 * width};
        BlackTriples(mono, ring[0], w);
        BlackTriples(mono + width, ring[1], w);
        for (int32_t y = 1; y < h - 1; ++y) {
            BlackTriples(mono + static_cast<size_t>(y + 1) * width, ring[(y + 1) % 3], w);
            DarkRow(ring[(y - 1) % 3], ring[y % 3], ring[(y + 1) % 3], map.get() + static_cast<size_t>(y) * width, w);
        }
    }

    // Null when the map could not be had.
    const uint8_t* Data() const { return map.get(); }

private:
    size_t width;
    std::unique_ptr<uint8_t[]> map;
};

// The same test from the 3 x 3 neighbourhood itself, for when the map could
// not be had: at least 3 of the 9 pixels around (x, y) black.
bool DarkAround(const uint8_t* mono, size_t stride, int32_t x, int32_t y) {
    const uint8_t* p = mono + static_cast<size_t>(y - 1) * stride + static_cast<size_t>(x - 1);
    int black = 0;
    for (int row = 0; row < 3; ++row, p += stride) black += (p[0] == 0) + (p[1] == 0) + (p[2] == 0);
    return black >= 3;
}

// The samples of a strip that lie inside are consecutive (each of its
// coordinates is monotonic along the strip); [first, last) of those, 0
// marking the ones outside.
void InsideStretch(const int32_t* coordinates, int32_t n, int32_t& first, int32_t& last) {
    first = 0;
    while (first < n && coordinates[first] == 0) ++first;
    last = n;
    while (last > first && coordinates[last - 1] == 0) --last;
}

// The longest white run of a stretch of samples all inside, [first, last):
// a dark sample ends a run, any other extends it. The run after sample i is
// i minus the latest dark sample up to i (first - 1 before any), so the
// longest is the largest of these. Without branches (dark samples follow no
// pattern a predictor could learn), and with two partial maxima to keep the
// chains from one sample to the next short.
template <typename DarkAt>
int32_t LongestRun(int32_t first, int32_t last, DarkAt darkAt) {
    int32_t latest = first - 1;
    int32_t best0 = 0;
    int32_t best1 = 0;
    int32_t i = first;
    for (; i + 1 < last; i += 2) {
        latest = darkAt(i) ? i : latest;
        best0 = std::max(best0, i - latest);
        latest = darkAt(i + 1) ? i + 1 : latest;
        best1 = std::max(best1, i + 1 - latest);
    }
    if (i < last) {
        latest = darkAt(i) ? i : latest;
        best0 = std::max(best0, i - latest);
    }
    return std::max(best0, best1);
}

// The four strips and their corners. False when a side has no white run, or
// when the work arrays cannot be allocated.
bool FindWhiteRectangle(CAnalysisFrame& a, int32_t angle, WhiteRectangle& rect) {
    const int32_t width = a.width;
    const int32_t height = a.height;
    const int32_t rhoOffset = a.rhoOffset;
    const double offset = rhoOffset;
    const bool showSearch = a.options && a.options->showRectSearch;
    WorkArray<int32_t> rowArray(height);
    WorkArray<int32_t> columnArray(width);
    if (!a.monoImage || !rowArray.data || !columnArray.data) return false;
    int32_t* rowRuns = rowArray.data;
    int32_t* columnRuns = columnArray.data;
    const float s1 = SinDeg(180 - angle);
    const float c1 = CosDeg(180 - angle);
    const float s2 = SinDeg(angle);
    const float c2 = CosDeg(angle);
    // A sample can lie inside only when both sides have three pixels.
    const bool scannable = width >= 3 && height >= 3;
    const DarkMap darkMap(a);
    const uint8_t* dark = darkMap.Data();
    const size_t stride = static_cast<size_t>(width);

    // Horizontal strips, every third Hough row; runs counted in samples.
    // Every strip samples the same x = 1, 5, 9, ..., so their products with
    // the cosine are made once.
    const int32_t rowStrips = std::min(TruncToInt32(static_cast<double>(height) * s1), height);
    const int32_t rowSamples = scannable ? (width - 2 + 3) / 4 : 0;
    std::unique_ptr<double[]> xCos(new (std::nothrow) double[std::max(rowSamples, 1)]);
    std::unique_ptr<int32_t[]> coordinates(new (std::nothrow) int32_t[std::max({rowSamples, height / 4 + 1, 1})]);
    if (!xCos || !coordinates) return false;
    for (int32_t i = 0; i < rowSamples; ++i) xCos[i] = static_cast<double>(1 + 4 * i) * c1;
    for (int32_t k = 0; scannable && k < rowStrips; k += 3) {
        const double rf = static_cast<float>(k + rhoOffset);
        LineCoordinates(xCos.get(), rowSamples, rf, offset, s1, height - 1, coordinates.get());
        int32_t first, last;
        InsideStretch(coordinates.get(), rowSamples, first, last);
        const int32_t* ys = coordinates.get();
        if (dark)
            rowRuns[k] = LongestRun(first, last, [&](int32_t i) {
                return dark[static_cast<size_t>(ys[i]) * stride + static_cast<size_t>(1 + 4 * i)] != 0;
            });
        else
            rowRuns[k] = LongestRun(first, last, [&](int32_t i) {
                return ys[i] != 0 && DarkAround(a.monoImage, stride, 1 + 4 * i, ys[i]);
            });
    }
    if (showSearch) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < std::min(rowRuns[y], width); ++x) a.PutPixel(x, y, 0x966464);
    }

    const int32_t lowIndex = ChooseLowStrip(rowRuns, height);
    const int32_t highIndex = ChooseHighStrip(rowRuns, height);
    if (lowIndex < 0 || highIndex < 0) return false;
    const int32_t rhoLow = lowIndex + rhoOffset;
    const int32_t rhoHigh = highIndex + rhoOffset;

    // Vertical strips, only between the two horizontal ones. A strip samples
    // every fourth y from its own start, so the products y * c2 are kept in
    // four tables by y mod 4, each sampled stretch contiguous in one of them.
    const double lowRf = static_cast<float>(rhoLow);
    const int64_t extent = static_cast<int64_t>(rhoHigh) - rhoLow;
    const int32_t columnStrips = std::min(TruncToInt32(static_cast<double>(width) * s2), width);
    const int32_t perPhase = height / 4 + 1;
    std::unique_ptr<double[]> yCos(new (std::nothrow) double[4 * static_cast<size_t>(perPhase)]);
    if (!yCos) return false;
    for (int32_t y = 0; y < height; ++y) yCos[static_cast<size_t>(y % 4) * perPhase + y / 4] = static_cast<double>(y) * c2;
    for (int32_t k = 0; scannable && k < columnStrips; k += 3) {
        const double rf = static_cast<float>(k + rhoOffset);
        const int64_t y0 = TruncToInt32((static_cast<double>(k) * c1 + lowRf - rhoOffset) / s1);
        const int64_t yEnd = std::min<int64_t>(y0 + extent, static_cast<int64_t>(height) - 1);
        // Samples below row 1 change nothing; start at the first one inside,
        // in step with y0.
        const int64_t yFirst = y0 >= 1 ? y0 : y0 + (1 - y0 + 3) / 4 * 4;
        if (yFirst >= yEnd) continue;  // nothing to sample: no run
        const int32_t first = static_cast<int32_t>(yFirst);
        const int32_t samples = static_cast<int32_t>((yEnd - yFirst + 3) / 4);
        LineCoordinates(yCos.get() + static_cast<size_t>(first % 4) * perPhase + first / 4, samples, rf, offset, s2,
                         width - 1, coordinates.get());
        int32_t from, to;
        InsideStretch(coordinates.get(), samples, from, to);
        const int32_t* xs = coordinates.get();
        if (showSearch) {
            for (int32_t i = from; i < to; ++i) {
                if (xs[i] == 0) continue;
                const int32_t y = first + 4 * i;
                a.PutPixel(xs[i], y - 1, 0x326464);
                a.PutPixel(xs[i], y, 0x326464);
                a.PutPixel(xs[i], y + 1, 0x326464);
            }
        }
        if (dark) {
            const uint8_t* row = dark + static_cast<size_t>(first) * stride;
            columnRuns[k] = LongestRun(from, to, [&](int32_t i) {
                return row[4 * static_cast<size_t>(i) * stride + static_cast<size_t>(xs[i])] != 0;
            });
        } else {
            columnRuns[k] = LongestRun(from, to, [&](int32_t i) {
                return xs[i] != 0 && DarkAround(a.monoImage, stride, xs[i], first + 4 * i);
            });
        }
    }
    if (showSearch) {
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < std::min(columnRuns[x], height); ++y) a.PutPixel(x, y, 0x966464);
    }

    const int32_t leftIndex = ChooseLowStrip(columnRuns, width);
    const int32_t rightIndex = ChooseHighStrip(columnRuns, width);
    if (leftIndex < 0 || rightIndex < 0) return false;

    rect.low = HoughLine{rhoLow, 180 - angle};
    rect.high = HoughLine{rhoHigh, 180 - angle};
    rect.left = HoughLine{leftIndex + rhoOffset, angle};
    rect.right = HoughLine{rightIndex + rhoOffset, angle};
    const float kH = static_cast<float>(static_cast<double>(c1) / s1);
    const float kV = static_cast<float>(static_cast<double>(c2) / s2);
    auto offsetH = [&](const HoughLine& l) {
        return static_cast<float>(static_cast<double>(l.rho - rhoOffset) / s1);
    };
    auto offsetV = [&](const HoughLine& l) {
        return static_cast<float>(static_cast<double>(l.rho - rhoOffset) / s2);
    };
    rect.lowLeft = Corner(kV, offsetV(rect.left), kH, offsetH(rect.low));
    rect.highLeft = Corner(kV, offsetV(rect.left), kH, offsetH(rect.high));
    rect.lowRight = Corner(kV, offsetV(rect.right), kH, offsetH(rect.low));
    rect.highRight = Corner(kV, offsetV(rect.right), kH, offsetH(rect.high));
    return true;
}

}  // namespace
bool CAnalysisFrame::FindGrid(int32_t a) {
    // A side without any white run has no strip: the frame is rejected like
    // any other.
    WhiteRectangle rect;
    if (!FindWhiteRectangle(*this, a, rect)) {
        return false;
    }

    if (options && options->showRect)
        DrawRectangleOutline(rect.left, rect.high, rect.right, rect.low, rect.highLeft, rect.highRight,
                             rect.lowLeft, rect.lowRight, 0xE600AA);

    const int64_t leftHeight = static_cast<int64_t>(rect.highLeft.y) - rect.lowLeft.y;
    const int64_t highWidth = static_cast<int64_t>(rect.highRight.x) - rect.highLeft.x;
    if (std::llabs(leftHeight - highWidth) > std::max(leftHeight, highWidth) / 3) {
        return false;
    }

    if (!FitGrid(rect)) {
        return false;
    }
    return true;
}
