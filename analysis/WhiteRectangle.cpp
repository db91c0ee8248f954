// White rectangle detection: the four white strips around the puzzle, their
// corners and the squareness test, then grid fitting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "analysis/FrameAnalyzer.h"
#include "analysis/Trig.h"
#include "solver/SolutionHistory.h"

namespace {

int32_t TruncToInt32(double v) {
    if (std::isnan(v)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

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

// Runs of white samples along strips of the monochrome image.
class StripScanner {
public:
    explicit StripScanner(const CFrameAnalyzer& analyzer)
        : mono(analyzer.monoImage), stride(static_cast<size_t>(analyzer.width)) {}

    // One sample of a run: a dark one ends it, any other extends it;
    // samples outside change nothing. `best` already holds every earlier
    // run, so it is updated after the sample only.
    void Sample(bool inside, int32_t x, int32_t y, int32_t& run, int32_t& best) const {
        if (inside) run = Dark(x, y) ? 0 : run + 1;
        best = std::max(best, run);
    }

private:
    // At least 3 of the 9 pixels around (x, y) black.
    bool Dark(int32_t x, int32_t y) const {
        const uint8_t* p = mono + static_cast<size_t>(y - 1) * stride + static_cast<size_t>(x - 1);
        int black = 0;
        for (int row = 0; row < 3; ++row, p += stride) black += (p[0] == 0) + (p[1] == 0) + (p[2] == 0);
        return black >= 3;
    }

    const uint8_t* mono;
    size_t stride;
};

// The four strips and their corners. False when a side has no white run, or
// when the work arrays cannot be allocated.
bool FindWhiteRectangle(CFrameAnalyzer& a, int32_t angle, WhiteRectangle& rect) {
    const int32_t width = a.width;
    const int32_t height = a.height;
    const int32_t rhoOffset = a.rhoOffset;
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
    const StripScanner scanner(a);
    // A sample can lie inside only when both sides have three pixels.
    const bool scannable = width >= 3 && height >= 3;

    // Horizontal strips, every third Hough row; runs counted in samples.
    const int32_t rowStrips = std::min(TruncToInt32(static_cast<double>(height) * s1), height);
    for (int32_t k = 0; scannable && k < rowStrips; k += 3) {
        const double rf = static_cast<float>(k + rhoOffset);
        int32_t run = 0;
        int32_t best = 0;
        for (int32_t x = 1; x < width - 1; x += 4) {
            const int32_t y = TruncToInt32((static_cast<double>(x) * c1 + rf - rhoOffset) / s1);
            scanner.Sample(y >= 1 && y < height - 1, x, y, run, best);
        }
        rowRuns[k] = best;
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

    // Vertical strips, only between the two horizontal ones.
    const double lowRf = static_cast<float>(rhoLow);
    const int64_t extent = static_cast<int64_t>(rhoHigh) - rhoLow;
    const int32_t columnStrips = std::min(TruncToInt32(static_cast<double>(width) * s2), width);
    for (int32_t k = 0; scannable && k < columnStrips; k += 3) {
        const double rf = static_cast<float>(k + rhoOffset);
        const int64_t y0 = TruncToInt32((static_cast<double>(k) * c1 + lowRf - rhoOffset) / s1);
        const int64_t yEnd = std::min<int64_t>(y0 + extent, static_cast<int64_t>(height) - 1);
        // Samples below row 1 change nothing; start at the first one inside,
        // in step with y0.
        const int64_t yFirst = y0 >= 1 ? y0 : y0 + (1 - y0 + 3) / 4 * 4;
        int32_t run = 0;
        int32_t best = 0;
        for (int64_t yl = yFirst; yl < yEnd; yl += 4) {
            const int32_t y = static_cast<int32_t>(yl);
            const int32_t x = TruncToInt32((static_cast<double>(y) * c2 + rf - rhoOffset) / s2);
            const bool inside = x >= 1 && x < width - 1;
            if (showSearch && inside) {
                a.PutPixel(x, y - 1, 0x326464);
                a.PutPixel(x, y, 0x326464);
                a.PutPixel(x, y + 1, 0x326464);
            }
            scanner.Sample(inside, x, y, run, best);
        }
        columnRuns[k] = best;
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

bool CFrameAnalyzer::LocateGrid(int32_t a) {
    // A side without any white run has no strip: the frame is rejected like
    // any other.
    WhiteRectangle rect;
    if (!FindWhiteRectangle(*this, a, rect)) {
        g_solutionHistory.Decay();
        return false;
    }

    if (options && options->showRect)
        DrawRectangleOutline(rect.left, rect.high, rect.right, rect.low, rect.highLeft, rect.highRight,
                             rect.lowLeft, rect.lowRight, 0xE600AA);

    const int64_t leftHeight = static_cast<int64_t>(rect.highLeft.y) - rect.lowLeft.y;
    const int64_t highWidth = static_cast<int64_t>(rect.highRight.x) - rect.highLeft.x;
    if (std::llabs(leftHeight - highWidth) > std::max(leftHeight, highWidth) / 3) {
        g_solutionHistory.Decay();
        return false;
    }

    if (!FitGrid(rect)) {
        g_solutionHistory.Decay();
        return false;
    }
    return true;
}
