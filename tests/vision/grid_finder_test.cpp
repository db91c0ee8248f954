#include <gtest/gtest.h>

#include <cmath>

#include "GridScenes.h"
#include "vision/GridFinder.h"

namespace {

using gridscenes::Pose;
using gridscenes::Print;

// Crossings match up to the lattice's own order (the page may lie at any quarter turn).
double WorstCrossingError(const vision::Lattice& l, const std::array<cv::Point2f, 100>& truth) {
    double best = 1e30;
    for (int k = 0; k < 4; ++k) {
        const vision::Lattice t = vision::RotateLattice(l, k);
        double worst = 0;
        for (int i = 0; i < 100; ++i) worst = std::max(worst, double(cv::norm(t.points[i] - truth[i])));
        best = std::min(best, worst);
    }
    return best;
}

TEST(FindLattice, PutsEveryCrossingOnTheDrawnOne) {
    const struct {
        const char* name;
        Pose pose;
    } cases[] = {
        {"upright", {}},
        {"turned 20", {640, 480, 0.7, 20}},
        {"turned -38", {640, 480, 0.6, -38}},
        {"tilted", {640, 480, 0.75, 8, 0.15}},
        {"large frame", {1280, 720, 0.8, -12, 0.15}},
        {"small frame", {320, 240, 0.8, 3}},
        {"odd frame", {333, 251, 0.7, 10}},
    };
    for (const auto& c : cases) {
        std::array<cv::Point2f, 100> truth;
        const cv::Mat pic = gridscenes::Render(Print::Sudoku, c.pose, 7, &truth);
        const std::optional<vision::Lattice> l = vision::FindLattice(pic);
        EXPECT_TRUE(l.has_value()) << c.name;
        if (!l) continue;
        const double cell = cv::norm(truth[99] - truth[0]) / (9 * std::sqrt(2.0));
        EXPECT_LE(WorstCrossingError(*l, truth), std::max(2.0, 0.08 * cell)) << c.name;
    }
}

// No contour outlines the grid alone: its border runs into a title bar and a fold.
TEST(FindLattice, FindsTheGridMergedWithPrintBesideIt) {
    const Pose poses[] = {{}, {1280, 720, 0.6, 5}};
    for (const Pose& pose : poses) {
        std::array<cv::Point2f, 100> truth;
        const cv::Mat pic = gridscenes::Render(Print::SudokuUnderTitleBar, pose, 3, &truth);
        const std::optional<vision::Lattice> l = vision::FindLattice(pic);
        EXPECT_TRUE(l.has_value()) << "turn " << pose.turn;
        if (!l) continue;
        const double cell = cv::norm(truth[99] - truth[0]) / (9 * std::sqrt(2.0));
        // the border under the bar shows only as the bar's edge
        EXPECT_LE(WorstCrossingError(*l, truth), std::max(2.0, 0.15 * cell)) << "turn " << pose.turn;
    }
}

// Cell lines a pixel thin, squeezed by perspective, fade in the reduced
// picture the search starts from while the box lines stay: the full
// picture shows them.
TEST(FindLattice, FindsAGridWhoseCellLinesFadeWhenReduced) {
    std::array<cv::Point2f, 100> truth;
    const cv::Mat pic = gridscenes::Render(Print::Sudoku, {640, 480, 0.75, 8, 0.15}, 5, &truth);
    const std::optional<vision::Lattice> l = vision::FindLattice(pic);
    ASSERT_TRUE(l.has_value());
    const double cell = cv::norm(truth[99] - truth[0]) / (9 * std::sqrt(2.0));
    EXPECT_LE(WorstCrossingError(*l, truth), std::max(2.0, 0.08 * cell));
}

TEST(FindLattice, TakesNothingElseForASudoku) {
    const Print prints[] = {Print::Blank, Print::Text,     Print::Chessboard, Print::Calendar,
                            Print::GraphPaper, Print::SixBySix, Print::Desk};
    const Pose poses[] = {{}, {640, 480, 0.8, 15, 0.2}, {1280, 720, 0.5, -30}};
    for (Print p : prints)
        for (const Pose& pose : poses)
            for (unsigned seed : {1u, 2u})
                EXPECT_FALSE(vision::FindLattice(gridscenes::Render(p, pose, seed)).has_value())
                    << int(p) << " turn " << pose.turn << " seed " << seed;
}

TEST(FindLattice, RefusesWhatIsNoPicture) {
    EXPECT_FALSE(vision::FindLattice(cv::Mat()).has_value());
    EXPECT_FALSE(vision::FindLattice(cv::Mat(100, 100, CV_8UC1, cv::Scalar(0))).has_value());
    EXPECT_FALSE(vision::FindLattice(cv::Mat(100, 100, CV_32FC3, cv::Scalar(0))).has_value());
    for (auto [w, h] : {std::pair{1, 1}, {1, 50}, {50, 1}, {3, 3}, {17, 9}})
        EXPECT_FALSE(vision::FindLattice(cv::Mat(h, w, CV_8UC3, cv::Scalar::all(128))).has_value());
}

}  // namespace
