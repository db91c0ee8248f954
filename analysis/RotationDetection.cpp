// Rotation detection: the strongest near-horizontal line of the frame's centre band.
#include <algorithm>
#include <cstddef>

#include "analysis/FrameAnalyzer.h"
#include "analysis/HoughAccumulator.h"
#include "analysis/Trig.h"

namespace {

constexpr int32_t kAngleFrom = 60;  // only lines within 30 degrees of horizontal vote
constexpr int32_t kAngleTo = 120;
constexpr uint32_t kLineColour = 0x00AA46;

}  // namespace

bool CFrameAnalyzer::DetectRotation(RotationResult& result) {
    HoughAccumulator accumulator(width, height, kAngleFrom, kAngleTo);  // stores only the voted angles
    const bool show = options && options->showRotation;

    // Rows 3/7 to 4/7 of the smaller side, the middle third of the columns, every third column.
    const int32_t band = monoImage ? std::min(width, height) / 7 : 0;  // no image: nothing to sample
    const int32_t xFrom = width / 3;
    const int32_t xTo = width - width / 3;
    for (int32_t y = 3 * band; y < 4 * band; ++y) {
        const uint8_t* mono = monoImage + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = xFrom; x < xTo; x += 3) {
            if (show) {
                const uint32_t c = GetPixel(x, y);
                const uint32_t red = (c >> 16) & 0xFF;
                PutPixel(x, y, (red / 3) << 16 | (c & 0xFFFF));
            }
            if (mono[x] == 0) accumulator.Vote(x, y, kAngleFrom, kAngleTo);
        }
    }

    // Strictly greater: the first maximum in row, then angle order wins.
    result.votes = -1;
    for (int32_t row = accumulator.rowMin; row < accumulator.rowMax; ++row)
        for (int32_t theta = kAngleFrom; theta <= kAngleTo; ++theta) {
            const int32_t count = accumulator.Counter(row, theta);
            if (count > result.votes) result = RotationResult{row, theta, count};
        }
    if (result.votes == -1) return false;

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
