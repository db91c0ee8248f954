// The full Hough vote table, as rotation detection and the band line search
// were first written over it: the tests' oracle of their vote counts.
// Lines in normal form rho = x cos theta + y sin theta, theta in whole degrees;
// a line's row index is rho + rhoOffset.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "analysis/Trig.h"
#include "analysis/TrigTables.h"

class HoughAccumulator {
public:
    // The full table: every angle 0..179, votes[row * 180 + theta].
    HoughAccumulator(int32_t width, int32_t height);
    // A table that stores only the angles angleFrom..angleTo (within 0..179),
    // for callers that vote and search a few angles: its cost follows the
    // window, not all 180 angles. Rows, rowMin, rowMax and rhoOffset are those
    // of the full table; Counter takes the same (row, theta) for any theta in
    // the window.
    HoughAccumulator(int32_t width, int32_t height, int32_t angleFrom, int32_t angleTo);
    ~HoughAccumulator();
    HoughAccumulator(const HoughAccumulator&) = delete;
    HoughAccumulator& operator=(const HoughAccumulator&) = delete;

    // One vote for every theta in [angleFrom, angleTo] at row
    // trunc(q sin theta) + trunc(p cos theta) + rhoOffset. Votes whose row
    // falls outside the table, or whose angle the table does not store, are
    // dropped.
    // Inline: every black sample of every band search comes here.
    void Vote(int32_t p, int32_t q, int32_t angleFrom, int32_t angleTo) {
        // Each product is exact in double (float times float) and truncated on its own.
        const double fp = static_cast<float>(p);
        const double fq = static_cast<float>(q);
        const int32_t from = std::max(angleFrom, angleFirst);
        const int32_t to = std::min(angleTo, angleFirst + angleCount - 1);
        for (int32_t theta = from; theta <= to; ++theta) {
            const int64_t row = static_cast<int64_t>(fq * static_cast<double>(SinTable[theta])) +
                                static_cast<int64_t>(fp * static_cast<double>(CosTable[theta])) + rhoOffset;
            if (row < 0 || row >= rows) continue;  // outside the table: dropped
            ++votes[static_cast<size_t>(row) * static_cast<size_t>(angleCount) +
                    static_cast<size_t>(theta - angleFirst)];
        }
    }

    // theta within the stored angles.
    int32_t& Counter(int32_t row, int32_t theta) { return votes[row * angleCount + (theta - angleFirst)]; }

    // Fields, in this order.
    int32_t rows;       // trunc((width + height) * 1.4142135)
    int32_t angles;     // 180
    int32_t rowMin;     // rows / 7
    int32_t rowMax;     // rows - rows / 7
    int32_t* votes;     // rows * angleCount counters, row-major; zero after construction
                        // (rows * 180 for the full table: row * 180 + theta)
    int32_t rhoOffset;  // rows / 2
    int32_t angleFirst; // first stored angle: 0 for the full table
    int32_t angleCount; // stored angles per row: 180 for the full table
};

inline HoughAccumulator::HoughAccumulator(int32_t width, int32_t height)
    : HoughAccumulator(width, height, 0, 179) {}

inline HoughAccumulator::HoughAccumulator(int32_t width, int32_t height, int32_t angleFrom, int32_t angleTo)
    : rows(HoughRows(width, height)), angles(180), rowMin(rows / 7), rowMax(rows - rows / 7), votes(nullptr),
      rhoOffset(rows / 2), angleFirst(std::clamp(angleFrom, 0, 179)),
      angleCount(std::max(std::min(angleTo, 179) - std::max(angleFrom, 0) + 1, 0)) {
    votes = new int32_t[static_cast<size_t>(rows > 0 ? rows : 0) * static_cast<size_t>(angleCount) + 1]();
}

inline HoughAccumulator::~HoughAccumulator() { delete[] votes; }
