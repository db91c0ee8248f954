// The Hough vote table: its size, its tables and how a point votes.
#include <gtest/gtest.h>

#include <cmath>

#include "HoughAccumulator.h"
#include "analysis/Trig.h"

// Checks the line-voting arithmetic on small inputs worked out by hand. A point's row at a given
// angle is its y times the sine plus its x times the cosine, each cut to a whole number, plus an
// offset of half the row count, so that negative distances still get a valid row. Votes add up in
// the accumulator's table, so each test builds its own and starts from zero.
TEST(HoughAccumulator, SizesOfA320x240Frame) {
    HoughAccumulator acc(320, 240);
    EXPECT_EQ(acc.rows, 791);
    EXPECT_EQ(acc.angles, 180);
    EXPECT_EQ(acc.rowMin, 113);
    EXPECT_EQ(acc.rowMax, 678);
    EXPECT_EQ(acc.rhoOffset, 395);
    for (int i = 0; i < acc.rows * 180; ++i) ASSERT_EQ(acc.votes[i], 0) << i;
}

TEST(HoughAccumulator, EmptyFrameHasNoSearchRows) {
    HoughAccumulator acc(0, 0);
    EXPECT_EQ(acc.rows, 0);
    EXPECT_GE(acc.rowMin, acc.rowMax);
    acc.Vote(0, 0, 0, 179);  // every row is outside the empty table
}

TEST(HoughAccumulator, TablesHoldSixDecimals) {
    EXPECT_FLOAT_EQ(SinTable[1], 0.017452f);
    EXPECT_FLOAT_EQ(CosTable[1], 0.999848f);
    EXPECT_EQ(SinTable[90], 1.0f);
    // Rounding to six decimals makes this an exact zero, unlike CosDeg(90) further down, which
    // keeps the float error of pi / 2.
    EXPECT_EQ(CosTable[90], 0.0f);
    EXPECT_FLOAT_EQ(CosTable[179], -0.999848f);
    EXPECT_EQ(SinTable[0], 0.0f);
    EXPECT_EQ(SinTable[30], 0.5f);
    for (int i = 0; i < 180; ++i) {
        const double rad = i * 3.14159265358979323846 / 180.0;
        EXPECT_EQ(SinTable[i], static_cast<float>(std::round(std::sin(rad) * 1e6) / 1e6)) << i;
        EXPECT_EQ(CosTable[i], static_cast<float>(std::round(std::cos(rad) * 1e6) / 1e6)) << i;
    }
}

TEST(HoughAccumulator, VoteTruncatesEachProductOnItsOwn) {
    HoughAccumulator acc(320, 240);
    // theta 60: 100 * 0.866025 = 86.60 -> 86; 50 * 0.5 = 25 -> 25.
    acc.Vote(50, 100, 60, 60);
    EXPECT_EQ(acc.Counter(86 + 25 + 395, 60), 1);
    // theta 120: 100 * 0.866025 -> 86; 51 * -0.5 = -25.5 -> -25 (toward zero, not -26).
    acc.Vote(51, 100, 120, 120);
    EXPECT_EQ(acc.Counter(86 - 25 + 395, 120), 1);
    // theta 91: 7 * 0.999848 = 6.99 -> 6; 3 * -0.017452 = -0.05 -> 0.
    acc.Vote(3, 7, 91, 91);
    // This is row 401: rounding to nearest would give 7 and row 402, rounding down would turn
    // -0.05 into -1 and row 400.
    EXPECT_EQ(acc.Counter(6 + 395, 91), 1);
}

TEST(HoughAccumulator, VoteCoversTheWholeAngleRange) {
    HoughAccumulator acc(320, 240);
    acc.Vote(10, 100, 60, 120);
    int total = 0;
    for (int i = 0; i < acc.rows * 180; ++i) total += acc.votes[i];
    // Both ends of the range vote: 120 - 60 + 1 = 61.
    EXPECT_EQ(total, 61);
    EXPECT_EQ(acc.Counter(100 + 395, 90), 1);
}

TEST(HoughAccumulator, VotesOutsideTheTableAreDropped) {
    HoughAccumulator acc(20, 10);  // rows 42, rhoOffset 21
    ASSERT_EQ(acc.rows, 42);
    acc.Vote(0, 25, 90, 90);   // row 46: above the table
    acc.Vote(0, -30, 90, 90);  // row -9: below it
    acc.Vote(0, 20, 90, 90);   // row 41: the last row
    int total = 0;
    // Summing the whole table also catches an out-of-range row that wrapped into some other
    // counter.
    for (int i = 0; i < acc.rows * 180; ++i) total += acc.votes[i];
    EXPECT_EQ(total, 1);
    EXPECT_EQ(acc.Counter(41, 90), 1);
}

TEST(Trig, WholeDegreesInSinglePrecision) {
    // Pi / 2 as a float lies slightly above the true value, so the cosine comes out just below
    // zero. In double precision that tiny amount survives: 120.0 - 0.0000003 is cut to 119 below.
    EXPECT_EQ(CosDeg(90), -4.371139e-8f);
    EXPECT_EQ(SinDeg(90), 1.0f);
    EXPECT_EQ(SinDeg(0), 0.0f);
    EXPECT_EQ(CosDeg(0), 1.0f);
    EXPECT_EQ(SinDeg(30), 0.5f);
    // A horizontal line at a positive row truncates one row down for x > 0.
    EXPECT_EQ(static_cast<int>((7 * static_cast<double>(CosDeg(90)) + 120.0) / SinDeg(90)), 119);
    EXPECT_EQ(HoughRows(320, 240), 791);
    EXPECT_EQ(HoughRows(1, 0), 1);
    EXPECT_EQ(HoughRows(0, 0), 0);
}
