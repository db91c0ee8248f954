// The band line search written plainly, as the oracle of the fast one: a full
// rows x 180 vote table, every rho of the band and every t of the stretch.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/FrameAnalyzer.h"
#include "HoughAccumulator.h"
#include "analysis/Trig.h"

// Callers keep 180 - angle +- tolerance within 0..179, sin angle away from 0
// and the ranges small enough that every computed coordinate fits an int.
inline bool PlainFindBandLine(CFrameAnalyzer& a, int32_t rhoStart, int32_t angle, int32_t span, int32_t tFrom,
                              int32_t tTo, int32_t tolerance, int32_t vertical, HoughLine& result) {
    const int32_t rows = HoughRows(a.width, a.height);
    const int32_t rowMin = rows / 7;
    const int32_t rowMax = rows - rows / 7;
    const int32_t rhoOffset = rows / 2;
    std::vector<int32_t> votes(static_cast<size_t>(rows > 0 ? rows : 0) * 180, 0);

    const float c = CosDeg(angle);
    const float s = SinDeg(angle);
    const int32_t beta = 180 - angle;
    const int32_t from = span > 0 ? rhoStart : rhoStart + span;
    const int32_t to = span > 0 ? rhoStart + span : rhoStart;
    for (int32_t r = from; r < to; ++r) {
        for (int32_t t = tFrom; t < tTo; t += 2) {
            const double value = (static_cast<double>(t) * c + static_cast<double>(static_cast<float>(r)) -
                                  static_cast<double>(a.rhoOffset)) /
                                 static_cast<double>(s);
            const int32_t u = static_cast<int32_t>(value);
            const int32_t x = vertical ? u : t;
            const int32_t y = vertical ? t : u;
            if (!(x > 0 && x < a.width && y > 0 && y < a.height)) continue;
            if (a.options->showLineSearch) a.PutPixel(x, y, 0xFF00C8);
            if (a.monoImage[x + y * a.width] != 0) continue;
            const float p = static_cast<float>(vertical ? y : x);
            const float q = static_cast<float>(vertical ? x : y);
            for (int32_t theta = beta - tolerance; theta <= beta + tolerance; ++theta) {
                const int32_t row = static_cast<int32_t>(static_cast<double>(q) * SinTable[theta]) +
                                    static_cast<int32_t>(static_cast<double>(p) * CosTable[theta]) + rhoOffset;
                if (row >= 0 && row < rows) ++votes[static_cast<size_t>(row) * 180 + theta];
            }
        }
    }
    int32_t best = -1;
    for (int32_t row = rowMin; row < rowMax; ++row) {
        for (int32_t theta = beta - tolerance; theta <= beta + tolerance; ++theta) {
            if (votes[static_cast<size_t>(row) * 180 + theta] > best) {
                best = votes[static_cast<size_t>(row) * 180 + theta];
                result = HoughLine{row, 180 - theta};
            }
        }
    }
    return best != -1;
}
