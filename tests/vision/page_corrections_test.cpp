// A person's corrections: taken over the reading at the turn they were made
// at, kept while the same page is read, dropped when another puzzle shows.
#include <gtest/gtest.h>

#include "vision/PageCorrections.h"

namespace {

using vision::CellProbabilities;
using Turns = std::array<CellProbabilities, 4>;

// Every turn reads `digits` (0 = empty) surely.
Turns SureReading(const std::array<int, 81>& digits) {
    Turns t{};
    for (auto& turn : t)
        for (size_t i = 0; i < 81; ++i) {
            turn[i].fill(0.002f);
            turn[i][static_cast<size_t>(digits[i])] = 0.982f;
        }
    return t;
}

std::array<int, 81> Page() {
    std::array<int, 81> d{};
    for (size_t i = 0; i < 81; i += 3) d[i] = 1 + static_cast<int>(i % 9);
    return d;
}

vision::CorrectionDigits None() {
    vision::CorrectionDigits c;
    c.fill(-1);
    return c;
}

TEST(PageCorrections, NoneLeaveTheReadingAsItIs) {
    vision::PageCorrections keeper;
    auto corrections = None();
    Turns t = SureReading(Page());
    const Turns before = t;
    EXPECT_FALSE(keeper.Apply(corrections, t, 2));
    EXPECT_EQ(t, before);
    EXPECT_EQ(keeper.Turn(), -1);
}

TEST(PageCorrections, TakenOverTheTurnThePersonSawAndKeptOnTheSamePage) {
    vision::PageCorrections keeper;
    auto corrections = None();
    corrections[4] = 7;  // an empty cell given a digit
    corrections[0] = 0;  // a given cleared
    Turns t = SureReading(Page());
    EXPECT_TRUE(keeper.Apply(corrections, t, 1)) << "new corrections restart the votes";
    EXPECT_EQ(keeper.Turn(), 1);
    EXPECT_GT(t[1][4][7], 0.99f);
    EXPECT_GT(t[1][0][0], 0.99f);
    for (size_t k : {0u, 2u, 3u}) EXPECT_FLOAT_EQ(t[k][4][7], 0.1f) << "turn " << k << " left unreadable";

    // the same page again, three cells read otherwise (a glare, a misread): kept
    std::array<int, 81> noisy = Page();
    noisy[10] = 5, noisy[20] = 6, noisy[30] = 0;
    Turns next = SureReading(noisy);
    EXPECT_FALSE(keeper.Apply(corrections, next, 1)) << "unchanged corrections keep the votes";
    EXPECT_EQ(corrections[4], 7);
    EXPECT_GT(next[1][4][7], 0.99f);
}

TEST(PageCorrections, DroppedWhenAnotherPuzzleComesIntoView) {
    vision::PageCorrections keeper;
    auto corrections = None();
    corrections[4] = 7;
    Turns t = SureReading(Page());
    keeper.Apply(corrections, t, 0);

    std::array<int, 81> other = Page();
    for (size_t i : {1u, 2u, 5u, 7u}) other[i] = 9;  // four cells surely read otherwise
    Turns next = SureReading(other);
    const Turns before = next;
    EXPECT_TRUE(keeper.Apply(corrections, next, 0));
    EXPECT_EQ(corrections, None());
    EXPECT_EQ(next, before);
    EXPECT_EQ(keeper.Turn(), -1);
}

TEST(PageCorrections, DigitsOutOfRangeAreAsRead) {
    vision::PageCorrections keeper;
    auto corrections = None();
    corrections[3] = 12;
    corrections[5] = -7;
    Turns t = SureReading(Page());
    EXPECT_FALSE(keeper.Apply(corrections, t, 0));
    EXPECT_EQ(corrections, None());
}

}  // namespace
