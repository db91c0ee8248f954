#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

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

// Yesterday's solution printed beside today's puzzle, the solution larger
// and so tried first: the puzzle, with its empty cells, is the grid.
TEST(FindLattice, TakesThePuzzleBeforeAGridPrintedInEveryCell) {
    cv::Mat pic(480, 640, CV_8UC3, cv::Scalar(235, 240, 242));
    std::mt19937 rng(4);
    std::uniform_int_distribution<int> digit(1, 9), coin(0, 2);
    auto grid = [&](int x0, int y0, int cell, bool everyCell) {
        for (int i = 0; i <= 9; ++i) {
            const int t = i % 3 == 0 ? 3 : 1;
            cv::line(pic, {x0, y0 + i * cell}, {x0 + 9 * cell, y0 + i * cell}, cv::Scalar::all(20), t);
            cv::line(pic, {x0 + i * cell, y0}, {x0 + i * cell, y0 + 9 * cell}, cv::Scalar::all(20), t);
        }
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                if (everyCell || coin(rng) == 0)
                    cv::putText(pic, std::to_string(digit(rng)), {x0 + c * cell + cell / 4, y0 + r * cell + 3 * cell / 4},
                                cv::FONT_HERSHEY_SIMPLEX, cell / 40.0, cv::Scalar::all(30), 2, cv::LINE_AA);
    };
    grid(20, 60, 36, true);   // the solution, 324 pixels
    grid(360, 100, 30, false);  // the puzzle, 270 pixels
    const std::optional<vision::Lattice> l = vision::FindLattice(pic);
    ASSERT_TRUE(l.has_value());
    EXPECT_NEAR(l->points[0].x, 360, 3);
    EXPECT_NEAR(l->points[99].x, 630, 3);

    // a grid printed in every cell alone is still a grid (the reading refuses to claim it)
    cv::rectangle(pic, {350, 0}, {640, 480}, cv::Scalar(235, 240, 242), cv::FILLED);
    const std::optional<vision::Lattice> alone = vision::FindLattice(pic);
    ASSERT_TRUE(alone.has_value());
    EXPECT_NEAR(alone->points[0].x, 20, 3);
}

// A fold's shadow: the page on one side of the fold in shade, its edge just
// beside a cell line, so the line is dark only against the paper on its
// light side.
TEST(FindLattice, FindsTheLineBesideAShadowsEdge) {
    const struct {
        const char* name;
        bool vertical;
        int line;
        bool shadeAfter;  // the page below (right of) the line in shade, else above (left)
    } cases[] = {{"shade above row line 5", false, 5, false},
                 {"shade below row line 4", false, 4, true},
                 {"shade left of column line 7", true, 7, false}};
    constexpr int x0 = 140, y0 = 50, cell = 40;
    for (const auto& c : cases) {
        cv::Mat pic(480, 640, CV_8UC3, cv::Scalar(175, 178, 180));
        std::mt19937 rng(6);
        std::uniform_int_distribution<int> digit(1, 9), coin(0, 2);
        for (int i = 0; i <= 9; ++i) {
            const int t = i % 3 == 0 ? 3 : 1;
            cv::line(pic, {x0, y0 + i * cell}, {x0 + 9 * cell, y0 + i * cell}, cv::Scalar::all(40), t);
            cv::line(pic, {x0 + i * cell, y0}, {x0 + i * cell, y0 + 9 * cell}, cv::Scalar::all(40), t);
        }
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 9; ++col)
                if (coin(rng) == 0)
                    cv::putText(pic, std::to_string(digit(rng)), {x0 + col * cell + 11, y0 + r * cell + 32},
                                cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar::all(40), 2, cv::LINE_AA);
        const int at = (c.vertical ? x0 : y0) + c.line * cell, end = c.vertical ? pic.cols : pic.rows;
        const int from = c.shadeAfter ? at + 4 : 0, to = c.shadeAfter ? end : at - 4;
        const cv::Rect shade = c.vertical ? cv::Rect(from, 0, to - from, pic.rows) : cv::Rect(0, from, pic.cols, to - from);
        pic(shade) *= 0.65;
        cv::GaussianBlur(pic, pic, {5, 5}, 1.5);
        const std::optional<vision::Lattice> l = vision::FindLattice(pic);
        EXPECT_TRUE(l.has_value()) << c.name;
        if (!l) continue;
        std::array<cv::Point2f, 100> truth;
        for (int r = 0; r < 10; ++r)
            for (int col = 0; col < 10; ++col) truth[size_t(10 * r + col)] = cv::Point2f(float(x0 + col * cell), float(y0 + r * cell));
        EXPECT_LE(WorstCrossingError(*l, truth), 0.08 * cell) << c.name;
    }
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
