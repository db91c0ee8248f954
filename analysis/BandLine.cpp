// Band line search (the strongest line in a narrow band of parallel lines) and
// the outline drawing of four lines between their corners.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/FrameAnalyzer.h"
#include "analysis/HoughAccumulator.h"
#include "analysis/Trig.h"

namespace {

// Truncation toward zero that stays defined for values no int32 holds (a
// sine of 0 makes infinities); such points lie outside every frame anyway.
int32_t TruncToInt32(double v) {
    if (std::isnan(v)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// First value of from + n * step that is >= 1: the sampling phase is kept
// while the values that can only fall outside the frame are skipped.
int64_t FirstPositiveInStep(int64_t from, int64_t step) {
    if (from >= 1) return from;
    return from + (1 - from + step - 1) / step * step;
}

// One side of the outline: for v in [from, to) the other coordinate is
// C * v / S + (rho - rhoOffset) / S. Only 0 < v < limit can be painted, so
// the loop is kept to that stretch.
template <typename Paint>
void DrawLinePoints(const HoughLine& line, int32_t rhoOffset, int32_t from, int32_t to, int32_t limit,
                    Paint paint) {
    const double c = CosDeg(line.angle);
    const double s = SinDeg(line.angle);
    const double offsetTerm = static_cast<double>(static_cast<int64_t>(line.rho) - rhoOffset) / s;
    const int32_t first = std::max(from, 1);
    const int32_t last = std::min(to, limit);
    for (int32_t v = first; v < last; ++v) paint(v, TruncToInt32(c * v / s + offsetTerm));
}

}  // namespace

bool CFrameAnalyzer::FindBandLine(int32_t rhoStart, int32_t angle, int32_t span, int32_t tFrom, int32_t tTo,
                                  int32_t tolerance, int32_t vertical, HoughLine& result) {
    const double c = CosDeg(angle);
    const double s = SinDeg(angle);
    const int32_t beta = 180 - angle;
    // The table has angles 0..179 only; a caller beyond them gets the part inside.
    const int32_t thetaFrom = std::max(beta - tolerance, 0);
    const int32_t thetaTo = std::min(beta + tolerance, 179);
    // Only the voted angles are stored: the table costs rows x (2 tolerance + 1).
    HoughAccumulator accumulator(width, height, thetaFrom, thetaTo);

    // Band [rhoStart, rhoStart + span) or [rhoStart + span, rhoStart).
    int64_t rhoFrom = rhoStart;
    int64_t rhoTo = static_cast<int64_t>(rhoStart) + span;
    if (span <= 0) std::swap(rhoFrom, rhoTo);

    // A sample lands in the frame only when |r - rhoOffset| stays below the
    // frame's extent (|t C| < t limit, |S| <= 1); farther lines are skipped
    // without changing anything.
    const int64_t extent = static_cast<int64_t>(width) + height + 2;
    rhoFrom = std::max(rhoFrom, static_cast<int64_t>(rhoOffset) - extent);
    rhoTo = std::min(rhoTo, static_cast<int64_t>(rhoOffset) + extent);

    // t is x in the horizontal form, y in the vertical form.
    const int32_t tLimit = vertical ? height : width;
    const int32_t uLimit = vertical ? width : height;
    const int64_t tFirst = FirstPositiveInStep(tFrom, 2);
    const int64_t tLast = std::min<int64_t>(tTo, tLimit);
    const bool paint = options && options->showLineSearch;

    if (monoImage && thetaFrom <= thetaTo) {
        for (int64_t r = rhoFrom; r < rhoTo; ++r) {
            const double rf = static_cast<float>(r);
            for (int64_t t = tFirst; t < tLast; t += 2) {
                const int32_t u = TruncToInt32((static_cast<double>(t) * c + rf - rhoOffset) / s);
                if (u <= 0 || u >= uLimit) continue;
                const int32_t x = vertical ? u : static_cast<int32_t>(t);
                const int32_t y = vertical ? static_cast<int32_t>(t) : u;
                if (paint) PutPixel(x, y, 0xFF00C8);
                if (monoImage[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)] == 0) {
                    if (vertical)
                        accumulator.Vote(y, x, thetaFrom, thetaTo);
                    else
                        accumulator.Vote(x, y, thetaFrom, thetaTo);
                }
            }
        }
    }

    // Strictly greater: the first cell in rows-then-angles order wins a tie.
    int32_t best = -1;
    int32_t bestRow = 0;
    int32_t bestTheta = 0;
    for (int32_t row = accumulator.rowMin; row < accumulator.rowMax; ++row) {
        for (int32_t theta = thetaFrom; theta <= thetaTo; ++theta) {
            const int32_t count = accumulator.Counter(row, theta);
            if (count > best) {
                best = count;
                bestRow = row;
                bestTheta = theta;
            }
        }
    }
    if (best == -1) return false;
    result.rho = bestRow;
    result.angle = 180 - bestTheta;
    return true;
}

void CFrameAnalyzer::DrawRectangleOutline(const HoughLine& left, const HoughLine& high, const HoughLine& right,
                                          const HoughLine& low, FramePoint highLeft, FramePoint highRight,
                                          FramePoint lowLeft, FramePoint lowRight, uint32_t colour) {
    auto verticalPoint = [&](int32_t y, int32_t x) {
        if (x > 0 && x < width) PutPixel(x, y, colour);
    };
    auto horizontalPoint = [&](int32_t x, int32_t y) {
        if (y > 0 && y < height) PutPixel(x, y, colour);
    };
    DrawLinePoints(left, rhoOffset, lowLeft.y, highLeft.y, height, verticalPoint);
    DrawLinePoints(low, rhoOffset, lowLeft.x, lowRight.x, width, horizontalPoint);
    DrawLinePoints(right, rhoOffset, lowRight.y, highRight.y, height, verticalPoint);
    DrawLinePoints(high, rhoOffset, highLeft.x, highRight.x, width, horizontalPoint);
}
