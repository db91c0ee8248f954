// The zone-density classifier: box limits, aspect rules for 1, ties, empty zones.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "ocr/DigitClassifier.h"
#include "ocr/DigitTemplates.h"

namespace {

// Paints template t's zone densities into the box [low, high) with an
// ordered dither, so the box reads close to that template.
CellImage PaintTemplate(int t, CellPoint low, CellPoint high) {
    CellImage image;
    image.Clear();
    const int dx = high.column - low.column;
    const int dy = high.row - low.row;
    for (int n = low.row; n < high.row; ++n) {
        for (int m = low.column; m < high.column; ++m) {
            const int zone = 5 * ((n - low.row) * 5 / dy) + (m - low.column) * 5 / dx;
            const int threshold = ((n * 7 + m * 13) % 32) * 32 + 16;
            if (threshold < TemplateDensities(t)[zone]) image.pixels[n][m] = 0;
        }
    }
    return image;
}

SolverCell EmptyCell() {
    SolverCell cell{};
    return cell;
}

TEST(DigitClassifier, BoxesBelowTwoWideOrFiveHighLeaveTheCellUntouched) {
    CellImage black;
    std::memset(black.pixels, 0, sizeof black.pixels);
    struct Case {
        CellPoint low, high;
        bool classified;
    } cases[] = {
        {{10, 10}, {11, 30}, false},  // dx 1
        {{10, 10}, {12, 30}, true},   // dx 2
        {{10, 10}, {30, 14}, false},  // dy 4
        {{10, 10}, {30, 15}, true},   // dy 5
        {{10, 10}, {10, 30}, false},  // dx 0
        {{30, 30}, {10, 10}, false},  // corners swapped
    };
    for (const Case& c : cases) {
        SolverCell cell = EmptyCell();
        DigitClassifier::Classify(black, c.low, c.high, cell);
        SCOPED_TRACE(testing::Message() << c.high.column - c.low.column << " x " << c.high.row - c.low.row);
        if (c.classified) {
            EXPECT_GE(cell.value, 1);
            EXPECT_LE(cell.value, 9);
            EXPECT_GT(cell.distance[9], 0);
        } else {
            const SolverCell empty = EmptyCell();
            EXPECT_EQ(0, std::memcmp(&cell, &empty, sizeof cell));
        }
    }
}

TEST(DigitClassifier, BoxReachingOutsideTheImageIsNotRead) {
    CellImage black;
    std::memset(black.pixels, 0, sizeof black.pixels);
    for (auto [low, high] : {std::pair<CellPoint, CellPoint>{{-1, 0}, {20, 40}}, {{0, -1}, {20, 40}},
                             {{80, 0}, {101, 40}}, {{0, 60}, {20, 101}}}) {
        SolverCell cell = EmptyCell();
        DigitClassifier::Classify(black, low, high, cell);
        EXPECT_EQ(0, cell.value);
        EXPECT_EQ(0, cell.distance[5]);
    }
    // The high corner itself is in no zone, so 100 is still inside.
    SolverCell cell = EmptyCell();
    DigitClassifier::Classify(black, {0, 0}, {100, 100}, cell);
    EXPECT_NE(0, cell.value);
}

TEST(DigitClassifier, AspectBelow37IsAOneWhateverTheZonesShow) {
    // A painted 7 in a box of aspect 36 is nearer to 7 than to 1, yet read as 1.
    SolverCell narrow = EmptyCell();
    DigitClassifier::Classify(PaintTemplate(7, {0, 0}, {36, 100}), {0, 0}, {36, 100}, narrow);
    EXPECT_EQ(1, narrow.value);
    EXPECT_EQ(0, narrow.distance[1]);
    EXPECT_LT(narrow.distance[7], narrow.distance[2]);

    SolverCell normal = EmptyCell();
    DigitClassifier::Classify(PaintTemplate(7, {0, 0}, {37, 100}), {0, 0}, {37, 100}, normal);
    EXPECT_EQ(7, normal.value);
    EXPECT_GT(normal.distance[1], normal.distance[7]);
}

TEST(DigitClassifier, AOneWiderThanAspect53TakesTheNearestOtherDigit) {
    SolverCell at53 = EmptyCell();
    DigitClassifier::Classify(PaintTemplate(1, {0, 0}, {53, 100}), {0, 0}, {53, 100}, at53);
    EXPECT_EQ(1, at53.value);
    EXPECT_LT(at53.distance[1], kRuledOut);

    SolverCell at54 = EmptyCell();
    DigitClassifier::Classify(PaintTemplate(1, {0, 0}, {54, 100}), {0, 0}, {54, 100}, at54);
    EXPECT_EQ(kRuledOut, at54.distance[1]);
    int nearest = 2;
    for (int t = 3; t <= 9; ++t)
        if (at54.distance[t] < at54.distance[nearest]) nearest = t;
    EXPECT_EQ(nearest, at54.value);
}

TEST(DigitClassifier, BoxWithInkOnlyInItsHighRowAndColumnComparesAllZeroDensities) {
    CellImage image;
    image.Clear();
    for (int n = 0; n <= 20; ++n) image.pixels[n][10] = 0;  // high column
    for (int m = 0; m <= 10; ++m) image.pixels[20][m] = 0;  // high row
    SolverCell cell = EmptyCell();
    DigitClassifier::Classify(image, {0, 0}, {10, 20}, cell);
    // Sum of each template plus 300 * |50 - its aspect|.
    const int expected[10] = {0, 17314, 19731, 19274, 17967, 21075, 22316, 16961, 23468, 21909};
    for (int t = 1; t <= 9; ++t) EXPECT_EQ(expected[t], cell.distance[t]) << t;
    EXPECT_EQ(7, cell.value);
}

TEST(DigitClassifier, ZonesShareTheirBoundariesAndAreScaledToTheDensest) {
    // Box (2, 3) to (14, 13): column bounds 2 4 6 9 11 13, row bounds 3 5 7 9 11 12.
    CellImage image;
    image.Clear();
    image.pixels[5][4] = 0;    // a corner shared by four zones
    image.pixels[12][13] = 0;  // the last bound, in zone (4, 4)
    image.pixels[8][14] = 0;   // high column: in no zone
    image.pixels[13][8] = 0;   // high row: in no zone
    for (int n = 7; n <= 9; ++n) image.pixels[n][6] = image.pixels[n][7] = 0;  // half of zone (2, 2), the densest
    SolverCell cell = EmptyCell();
    DigitClassifier::Classify(image, {2, 3}, {14, 13}, cell);
    // Densities 226 226 0 0 0 / 226 454 340 0 0 / 0 682 1024 0 0 / 0 226 340 0 0 / 0 0 0 0 340, aspect 120.
    const int expected[10] = {0, 35916, 30351, 29664, 26711, 30437, 30786, 29129, 31450, 30343};
    for (int t = 1; t <= 9; ++t) EXPECT_EQ(expected[t], cell.distance[t]) << t;
    EXPECT_EQ(4, cell.value);
}

TEST(DigitClassifier, PaintedTemplatesReadAsThemselves) {
    for (int t = 2; t <= 9; ++t) {
        SolverCell cell = EmptyCell();
        DigitClassifier::Classify(PaintTemplate(t, {0, 0}, {53, 100}), {0, 0}, {53, 100}, cell);
        EXPECT_EQ(t, cell.value);
    }
}

TEST(DigitClassifier, ChoiceTakesTheFirstNearestAndAppliesTheRulesForOne) {
    struct Case {
        int distance[10];
        int aspect;
        int digit;
        int distanceOne;  // distance[1] afterwards
    } cases[] = {
        {{0, 900, 400, 400, 500, 500, 500, 500, 500, 500}, 60, 2, 900},  // tie: lower digit
        {{0, 400, 400, 900, 500, 500, 500, 500, 500, 500}, 50, 1, 400},  // tie with 1 keeps 1
        {{0, 900, 500, 500, 500, 500, 500, 500, 500, 300}, 60, 9, 900},
        {{0, 100, 300, 200, 200, 900, 900, 900, 900, 900}, 54, 3, kRuledOut},  // wide 1, tie among 2..9
        {{0, 100, 300, 200, 200, 900, 900, 900, 900, 900}, 53, 1, 100},
        {{0, 900, 300, 200, 200, 900, 900, 900, 900, 900}, 36, 1, 0},  // narrow: always 1
        {{0, 900, 300, 200, 200, 900, 900, 900, 900, 900}, 37, 3, 900},
        {{0, 100, 300, 200, 200, 900, 900, 900, 900, 900}, 20, 1, 100},  // narrow and nearest 1
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        EXPECT_EQ(c.digit, DigitClassifier::ChooseDigit(c.distance, c.aspect));
        EXPECT_EQ(c.distanceOne, c.distance[1]);
    }
}

}  // namespace
