#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "GridScenes.h"
#include "vision/GridFinder.h"
#include "vision/LargeOutlines.h"

namespace {

using Outline = std::vector<cv::Point>;

// What the search looks at: the outlines at least minSide both ways, in the order traced.
std::vector<Outline> LargeOnes(const cv::Mat& ink, double minSide, cv::Rect within = {}) {
    std::vector<Outline> all, large;
    if (within.empty()) cv::findContours(ink, all, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    else cv::findContours(ink(within), all, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, within.tl());
    for (Outline& c : all) {
        const cv::Rect box = cv::boundingRect(c);
        if (box.width >= minSide && box.height >= minSide) large.push_back(std::move(c));
    }
    return large;
}

void ExpectSameLargeOutlines(const cv::Mat& ink, double minSide, const std::string& what) {
    cv::Mat kept;
    const cv::Rect inked = vision::KeepLargeOutlines(ink, minSide, kept);
    ASSERT_EQ(kept.size(), ink.size()) << what;
    const std::vector<Outline> expected = LargeOnes(ink, minSide);
    ASSERT_EQ(inked.empty(), cv::countNonZero(kept) == 0) << what;
    const std::vector<Outline> got = inked.empty() ? std::vector<Outline>{} : LargeOnes(kept, minSide, inked);
    // the box holds all of the ink
    if (!inked.empty()) {
        ASSERT_EQ(cv::countNonZero(kept(inked)), cv::countNonZero(kept)) << what;
    }
    ASSERT_EQ(got.size(), expected.size()) << what << ", min side " << minSide;
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], expected[i]) << what << ", outline " << i;
    // in place, the same
    cv::Mat inPlace = ink.clone();
    ASSERT_EQ(vision::KeepLargeOutlines(inPlace, minSide, inPlace), inked) << what;
    if (!ink.empty()) {
        ASSERT_EQ(cv::norm(inPlace, kept, cv::NORM_INF), 0) << what;
    }
}

// Ink of every kind of connection: speckle (touching only at corners, at
// every density), rings within rings and shapes in holes, print on the
// picture's edges, a region of a larger picture, lines one pixel thick.
cv::Mat RandomInk(std::mt19937& rng, int kind, cv::Size size) {
    cv::Mat ink(size, CV_8U, cv::Scalar(0));
    std::uniform_real_distribution<double> u(0, 1);
    if (kind == 0) {
        const double density = 0.05 + 0.8 * u(rng);
        for (int y = 0; y < ink.rows; ++y)
            for (int x = 0; x < ink.cols; ++x) ink.at<uint8_t>(y, x) = u(rng) < density ? 255 : 0;
        return ink;
    }
    const int shapes = 3 + int(u(rng) * 40);
    for (int s = 0; s < shapes; ++s) {
        const cv::Point c(int(u(rng) * size.width), int(u(rng) * size.height));
        const int r = 1 + int(u(rng) * std::max(size.width, size.height) * 0.4);
        const int thick = u(rng) < 0.3 ? 1 : 1 + int(u(rng) * 4);
        const cv::Scalar v = u(rng) < 0.25 ? cv::Scalar(0) : cv::Scalar(kind == 2 ? 1 : 255);
        switch (s % 4) {
            case 0: cv::circle(ink, c, r, v, thick, cv::LINE_8); break;
            case 1: cv::rectangle(ink, cv::Rect(c.x - r, c.y - r / 2, 2 * r, r), v, thick, cv::LINE_4); break;
            case 2: cv::line(ink, c, c + cv::Point(r, int(u(rng) * r) - r / 2), v, thick, cv::LINE_8); break;
            default: cv::rectangle(ink, cv::Rect(c, cv::Size(1 + r / 4, 1 + r / 5)), v, cv::FILLED); break;
        }
    }
    // a sprinkle of specks over it
    for (int k = 0; k < size.area() / 50; ++k)
        ink.at<uint8_t>(int(u(rng) * size.height), int(u(rng) * size.width)) ^= 255;
    return ink;
}

TEST(KeepLargeOutlines, TracesTheLargeOutlinesOfTheInkPointForPoint) {
    std::mt19937 rng(20261222);
    // (widths on and beside the 64-pixel words the runs are found in)
    const cv::Size sizes[] = {{320, 240}, {97, 61}, {40, 40}, {1, 1}, {1, 30}, {30, 1}, {2, 2}, {9, 200}, {64, 20}, {65, 9}, {128, 3}};
    const double minSides[] = {1, 3, 14, 28.8, 60};
    for (int round = 0; round < 8; ++round)
        for (const cv::Size& s : sizes)
            for (int kind = 0; kind < 3; ++kind) {
                const cv::Mat ink = RandomInk(rng, kind, s);
                for (double minSide : minSides) {
                    const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + ", kind " +
                                             std::to_string(kind) + ", round " + std::to_string(round);
                    ExpectSameLargeOutlines(ink, minSide, what);
                }
                // a region of a larger picture
                cv::Mat whole(s.height + 4, s.width + 6, CV_8U, cv::Scalar(255));
                ink.copyTo(whole(cv::Rect(3, 2, s.width, s.height)));
                ExpectSameLargeOutlines(whole(cv::Rect(3, 2, s.width, s.height)), 14, "region");
            }
    ExpectSameLargeOutlines(cv::Mat(0, 0, CV_8U), 14, "empty");
}

// The thresholds the search takes of rendered pages, grids and the prints
// that are none, at several poses: their candidate outlines unchanged.
TEST(KeepLargeOutlines, KeepsEveryCandidateOfRenderedPages) {
    using gridscenes::Print;
    const Print prints[] = {Print::Sudoku, Print::SudokuUnderTitleBar, Print::Text, Print::Chessboard,
                            Print::Calendar, Print::GraphPaper, Print::SixBySix, Print::Desk};
    const gridscenes::Pose poses[] = {{}, {640, 480, 0.9, 33, 0.2}, {320, 240, 0.4, -12}, {1280, 720, 0.95, 3, 0, 0.3}};
    unsigned seed = 1;
    for (Print print : prints)
        for (const gridscenes::Pose& pose : poses) {
            const cv::Mat pic = gridscenes::Render(print, pose, seed++);
            cv::Mat grey, small, ink;
            cv::cvtColor(pic, grey, cv::COLOR_BGR2GRAY);
            const int factor = vision::ReductionFactor(grey.cols, grey.rows, vision::kSearchLongSide);
            cv::resize(grey, small, grey.size() / factor, 0, 0, cv::INTER_AREA);
            vision::SearchInk(small, ink);
            const double minSide = std::max(14.0, 0.12 * std::min(small.rows, small.cols));
            ExpectSameLargeOutlines(ink, minSide, "print " + std::to_string(int(print)) + ", seed " + std::to_string(seed));
        }
}

}  // namespace
