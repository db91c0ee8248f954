// The Hough vote table of rotation detection and the band line search.
// Lines in normal form rho = x cos theta + y sin theta, theta in whole degrees;
// a line's row index is rho + rhoOffset.
#pragma once

#include <cstdint>

// sin and cos of 0..179 degrees to six decimals; only Vote uses them.
extern const float SinTable[180];
extern const float CosTable[180];

class HoughAccumulator {
public:
    HoughAccumulator(int32_t width, int32_t height);
    ~HoughAccumulator();
    HoughAccumulator(const HoughAccumulator&) = delete;
    HoughAccumulator& operator=(const HoughAccumulator&) = delete;

    // One vote for every theta in [angleFrom, angleTo] at row
    // trunc(q sin theta) + trunc(p cos theta) + rhoOffset. Votes whose row
    // falls outside the table are dropped.
    void Vote(int32_t p, int32_t q, int32_t angleFrom, int32_t angleTo);

    int32_t& Counter(int32_t row, int32_t theta) { return votes[row * angles + theta]; }

    // Fields, in this order.
    int32_t rows;       // trunc((width + height) * 1.4142135)
    int32_t angles;     // 180
    int32_t rowMin;     // rows / 7
    int32_t rowMax;     // rows - rows / 7
    int32_t* votes;     // rows * 180 counters, row-major; zero after construction
    int32_t rhoOffset;  // rows / 2
};
