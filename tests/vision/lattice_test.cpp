#include <gtest/gtest.h>

#include "vision/Lattice.h"

namespace {

vision::Lattice Numbered() {
    vision::Lattice l;
    for (int i = 0; i < 100; ++i) l.points[i] = cv::Point2f(float(i % 10), float(i / 10));
    return l;
}

TEST(RotateLattice, QuarterTurnsMoveThePuzzlesTopLeftCorner) {
    const vision::Lattice l = Numbered();
    // where the puzzle's top-left crossing lies in the picture at each turn
    const cv::Point2f topLeft[4] = {{0, 0}, {0, 9}, {9, 9}, {9, 0}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(vision::RotateLattice(l, k).points[0], topLeft[k]) << k;
        EXPECT_EQ(vision::RotateLattice(l, k + 4).points[0], topLeft[k]) << k;
        EXPECT_EQ(vision::RotateLattice(l, k - 4).points[0], topLeft[k]) << k;
    }
    // a counter-clockwise turn: the puzzle's top-right crossing is the picture's top-left
    EXPECT_EQ(vision::RotateLattice(l, 1).points[9], cv::Point2f(0, 0));
    const vision::Lattice back = vision::RotateLattice(vision::RotateLattice(l, 1), 3);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(back.points[i], l.points[i]);
}

TEST(RotateLattice, OuterCornersTurnWithTheirCrossings) {
    vision::Lattice l = Numbered();
    const int corner[4] = {0, 9, 99, 90};
    // each outer corner a little outside its own crossing, distinct per corner
    const cv::Point2f outward[4] = {{-1, -2}, {3, -4}, {5, 6}, {-7, 8}};
    for (int i = 0; i < 4; ++i) l.outer[size_t(i)] = l.points[size_t(corner[i])] + outward[i];
    l.outerKnown = true;
    for (int k = -1; k < 5; ++k) {
        const vision::Lattice t = vision::RotateLattice(l, k);
        const std::array<cv::Point2f, 4> o = vision::OuterCorners(t);
        for (int i = 0; i < 4; ++i) {
            const cv::Point2f p = t.points[size_t(corner[i])];
            // the same picture corner: its crossing and its own offset
            int src = 0;
            while (l.points[size_t(corner[src])] != p) ++src;
            EXPECT_EQ(o[size_t(i)], p + outward[src]) << k << " " << i;
        }
    }
    l.outerKnown = false;
    EXPECT_EQ(vision::OuterCorners(l)[2], l.points[99]);
}

}  // namespace
