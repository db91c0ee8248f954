#include <gtest/gtest.h>

#include <cmath>

#include "GridScenes.h"
#include "vision/CornerRefinement.h"
#include "vision/GridFinder.h"

namespace {

using gridscenes::Pose;
using gridscenes::Print;

constexpr int kCorner[4] = {0, 9, 99, 90};

vision::Lattice LatticeOf(const std::array<cv::Point2f, 100>& crossings) {
    vision::Lattice l;
    for (size_t i = 0; i < 100; ++i) l.points[i] = crossings[i];
    return l;
}

const Pose kPoses[] = {{}, {640, 480, 0.7, 20}, {640, 480, 0.75, 8, 0.15}, {1280, 720, 0.8, -12, 0.1}, {320, 240, 0.8, 3}};

// A fresh search gives the border's outer corners, in the lattice's order.
TEST(RefineCorners, FreshSearchMeetsTheBordersOuterEdge) {
    for (const Pose& pose : kPoses) {
        std::array<cv::Point2f, 100> truth;
        const cv::Mat pic = gridscenes::Render(Print::Sudoku, pose, 7, &truth);
        const std::optional<vision::Lattice> l = vision::FindLattice(pic);
        ASSERT_TRUE(l.has_value()) << pose.width << " turn " << pose.turn;
        EXPECT_TRUE(l->outerKnown);
        const std::array<cv::Point2f, 4> drawn = gridscenes::DrawnOuterCorners(truth);
        for (int i = 0; i < 4; ++i) {
            // the drawn corner nearest to this crossing: the lattice may come in another order
            const cv::Point2f p = l->points[size_t(kCorner[i])];
            int near = 0;
            for (int k = 1; k < 4; ++k)
                if (cv::norm(drawn[size_t(k)] - p) < cv::norm(drawn[size_t(near)] - p)) near = k;
            EXPECT_LE(cv::norm(l->outer[size_t(i)] - drawn[size_t(near)]), 1.0)
                << pose.width << " turn " << pose.turn << " corner " << i;
        }
    }
}

// Print against the border near a corner pulls the reduced picture's corner
// crossing off the line (the reduced search extrapolates its border there):
// the full picture puts it back, and leaves crossings it found right alone.
TEST(RefineCorners, PutsACornerPulledOffBackOnItsLines) {
    for (const Pose& pose : kPoses) {
        std::array<cv::Point2f, 100> truth;
        const cv::Mat pic = gridscenes::Render(Print::Sudoku, pose, 2, &truth);
        vision::Lattice l = LatticeOf(truth);
        const float cell = float(cv::norm(truth[1] - truth[0]));
        // the top-left a third of a cell up the left line, the bottom-right a quarter
        // of a cell out along the bottom line: what a title bar or a fold does
        l.points[0] += (truth[0] - truth[10]) * (1.0f / 3.0f);
        l.points[99] += (truth[99] - truth[98]) * 0.25f;
        // one crossing a pixel off: closer than the lattice's own accuracy
        l.points[9] += cv::Point2f(0.7f, -0.7f);
        vision::RefineCorners(vision::SourceOfPicture(pic), l);
        const std::string at = std::to_string(pose.width) + " turn " + std::to_string(pose.turn);
        EXPECT_LE(cv::norm(l.points[0] - truth[0]), std::max(1.0, 0.03 * cell)) << at;
        EXPECT_LE(cv::norm(l.points[99] - truth[99]), std::max(1.0, 0.03 * cell)) << at;
        EXPECT_EQ(l.points[9], truth[9] + cv::Point2f(0.7f, -0.7f)) << at;
        EXPECT_EQ(l.points[90], truth[90]) << at;
        for (int i = 1; i < 99; ++i) {
            if (i == 9 || i == 90) continue;
            ASSERT_EQ(l.points[size_t(i)], truth[size_t(i)]) << at << " crossing " << i;
        }
        const std::array<cv::Point2f, 4> drawn = gridscenes::DrawnOuterCorners(truth);
        for (size_t i = 0; i < 4; ++i) EXPECT_LE(cv::norm(l.outer[i] - drawn[i]), 1.0) << at << " corner " << i;
    }
}

// A title bar on the top border hides its outer edge: the top corners take
// the side borders' thickness.
TEST(RefineCorners, BorderUnderATitleBarTakesTheThicknessAcrossTheCorner) {
    std::array<cv::Point2f, 100> truth;
    const Pose pose{640, 480, 0.7, 4};
    const cv::Mat pic = gridscenes::Render(Print::SudokuUnderTitleBar, pose, 3, &truth);
    vision::Lattice l = LatticeOf(truth);
    l.points[0] += (truth[0] - truth[10]) * 0.3f;  // up into the bar
    vision::RefineCorners(vision::SourceOfPicture(pic), l);
    EXPECT_LE(cv::norm(l.points[0] - truth[0]), 1.0);
    const std::array<cv::Point2f, 4> drawn = gridscenes::DrawnOuterCorners(truth);
    for (size_t i = 0; i < 4; ++i) EXPECT_LE(cv::norm(l.outer[i] - drawn[i]), 1.0) << "corner " << i;
}

// Where no border shows (a blank page, the grid leaving the picture, no
// picture at all) every crossing stays, and the outer corners are the crossings.
TEST(RefineCorners, KeepsWhatItCannotMeasure) {
    std::array<cv::Point2f, 100> truth;
    const cv::Mat grid = gridscenes::Render(Print::Sudoku, {}, 1, &truth);
    const cv::Mat blank = gridscenes::Render(Print::Blank, {}, 1);
    // the grid's left half beyond the picture's left edge
    std::array<cv::Point2f, 100> shifted;
    const cv::Mat cut = gridscenes::Render(Print::Sudoku, {640, 480, 0.9, 0, 0, -0.38}, 1, &shifted);
    const struct {
        const char* name;
        cv::Mat pic;
        std::array<cv::Point2f, 100> crossings;
    } cases[] = {{"blank page", blank, truth}, {"no picture", cv::Mat(), truth}, {"grid cut by the edge", cut, shifted}};
    for (const auto& c : cases) {
        vision::Lattice l = LatticeOf(c.crossings);
        vision::RefineCorners(vision::SourceOfPicture(c.pic), l);
        const bool leftOut = std::string(c.name) == "grid cut by the edge";
        for (int i = 0; i < 4; ++i) {
            const size_t k = size_t(kCorner[i]);
            // corners left of the picture keep their crossing; the others may be measured
            if (!leftOut || c.crossings[k].x < 0) {
                EXPECT_EQ(l.points[k], c.crossings[k]) << c.name << " corner " << i;
                EXPECT_EQ(l.outer[size_t(i)], c.crossings[k]) << c.name << " corner " << i;
            }
        }
    }
}

}  // namespace
