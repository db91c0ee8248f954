#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "vision/GridFromBoxes.h"

namespace {

// A grid in perspective: grid units (0..3 boxes each way) to the picture.
const cv::Point2f kUnit[4] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};
const cv::Point2f kGrid[4] = {{120, 60}, {470, 80}, {500, 430}, {100, 410}};

cv::Point2f Map(const cv::Matx33d& h, float u, float v) {
    const cv::Vec3d p = h * cv::Vec3d(u, v, 1);
    return {float(p[0] / p[2]), float(p[1] / p[2])};
}

vision::Quad Box(const cv::Matx33d& h, int row, int col) {
    const float c = float(col), r = float(row);
    return {Map(h, c, r), Map(h, c + 1, r), Map(h, c + 1, r + 1), Map(h, c, r + 1)};
}

double Worst(const vision::Quad& a, const cv::Point2f (&b)[4]) {
    double w = 0;
    for (int i = 0; i < 4; ++i) w = std::max(w, double(cv::norm(a[size_t(i)] - b[i])));
    return w;
}

TEST(QuadsOfBoxes, TheGridTheBoxesAgreeOnComesFirst) {
    const cv::Matx33d h(cv::getPerspectiveTransform(kUnit, kGrid));
    // three of its boxes, in any order, among print of other sizes and places
    const std::vector<vision::Quad> quads = {
        {cv::Point2f(10, 10), {60, 12}, {58, 40}, {12, 38}},
        Box(h, 1, 2),
        {cv::Point2f(300, 300), {420, 300}, {420, 420}, {300, 420}},
        Box(h, 0, 0),
        Box(h, 2, 1),
    };
    const std::vector<vision::Quad> grids = vision::QuadsOfBoxes(quads, {640, 480}, 4);
    ASSERT_FALSE(grids.empty());
    EXPECT_LE(Worst(grids[0], kGrid), 0.5);
    EXPECT_LE(grids.size(), 4u);
}

TEST(QuadsOfBoxes, ALoneBoxOrAGridFarOutOfThePictureGivesNothing) {
    const cv::Matx33d h(cv::getPerspectiveTransform(kUnit, kGrid));
    EXPECT_TRUE(vision::QuadsOfBoxes({Box(h, 1, 1)}, {640, 480}, 4).empty());
    EXPECT_TRUE(vision::QuadsOfBoxes({}, {640, 480}, 4).empty());
    // two boxes agree, but the grid they make reaches a box beyond the picture
    EXPECT_TRUE(vision::QuadsOfBoxes({Box(h, 0, 0), Box(h, 0, 1)}, {300, 300}, 4).empty());
    // a degenerate quad is no box
    const vision::Quad flat = {cv::Point2f(5, 5), {5, 5}, {5, 5}, {5, 5}};
    EXPECT_TRUE(vision::QuadsOfBoxes({flat, flat}, {640, 480}, 4).empty());
}

}  // namespace
