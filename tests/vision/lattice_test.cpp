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

}  // namespace
