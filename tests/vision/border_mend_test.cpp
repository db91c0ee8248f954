#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <opencv2/imgproc.hpp>

#include "vision/BorderMend.h"

namespace {

// Crossings of a 9 x 9 grid of unit cells, `moved` placing each (col, row)
// in grid units, seen through a steep perspective; `truth` the unmoved ones.
vision::Lattice Seen(const std::function<cv::Point2f(float, float)>& moved, vision::Lattice* truth = nullptr) {
    const cv::Point2f square[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    const cv::Point2f picture[4] = {{240, 140}, {480, 50}, {490, 365}, {200, 405}};
    const cv::Mat h = cv::getPerspectiveTransform(square, picture);
    std::vector<cv::Point2f> grid, plain, pic, plainPic;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) {
            grid.push_back(moved(float(c), float(r)));
            plain.emplace_back(float(c), float(r));
        }
    cv::perspectiveTransform(grid, pic, h);
    cv::perspectiveTransform(plain, plainPic, h);
    vision::Lattice l;
    for (size_t i = 0; i < 100; ++i) l.points[i] = pic[i];
    if (truth)
        for (size_t i = 0; i < 100; ++i) truth->points[i] = plainPic[i];
    return l;
}

}  // namespace

// The prior puts a squeezed border back within a few hundredths of a cell of
// the printed one (its lines are then searched around it); anything else is
// no border's fault.
TEST(BorderMendPrior, PutsASqueezedBorderWhereTheInnerLinesSpacingSaysOnly) {
    struct Case {
        const char* name;
        std::function<cv::Point2f(float, float)> moved;
        bool mended;
    };
    const Case cases[] = {
        {"top border fitted 0.45 cell low", [](float c, float r) { return cv::Point2f(c, r == 0 ? 0.45f : r); }, true},
        {"right border 0.4 cell in, bottom 0.5 cell up",
         [](float c, float r) { return cv::Point2f(c == 9 ? 8.6f : c, r == 9 ? 8.5f : r); }, true},
        {"even lattice", [](float c, float r) { return cv::Point2f(c, r); }, false},
        // a corner a row off squeezes cells away from the border too
        {"top right a row off", [](float c, float r) { return cv::Point2f(c, r < 3 ? r + c / 9 * (1 - r / 3) : r); },
         false},
        {"an inner line off", [](float c, float r) { return cv::Point2f(c, r == 4 ? 4.6f : r); }, false},
        {"all crossings on one point", [](float, float) { return cv::Point2f(1, 1); }, false},
    };
    for (const Case& c : cases) {
        vision::Lattice truth;
        const std::optional<vision::Lattice> prior = vision::BorderMendPrior(Seen(c.moved, &truth));
        EXPECT_EQ(prior.has_value(), c.mended) << c.name;
        if (!prior) continue;
        const float cell = float(cv::norm(truth.points[9] - truth.points[0])) / 9;
        for (size_t i = 0; i < 100; ++i) EXPECT_LE(cv::norm(prior->points[i] - truth.points[i]), 0.08 * cell) << c.name << " " << i;
        EXPECT_FALSE(prior->outerKnown);
    }
}

// A border put back where the inner lines say, but bent out into print beside
// the grid on part of its length, is no mend.
TEST(MendedEvenly, TakesAWholeGridRefusesABorderBentOutBesideIt) {
    struct Case {
        const char* name;
        std::function<cv::Point2f(float, float)> moved;
        bool even;
    };
    const Case cases[] = {
        {"flat page, steep perspective", [](float c, float r) { return cv::Point2f(c, r); }, true},
        {"bent page", [](float c, float r) {
             return cv::Point2f(4.5f + 4.5f * std::sin(0.6f * (c - 4.5f) / 4.5f) / std::sin(0.6f), r);
         }, true},
        {"left border bent out two cells at the top",
         [](float c, float r) { return cv::Point2f(c == 0 ? -std::max(0.0f, 2 - r / 2) : c, r); }, false},
        {"bottom border a row off", [](float c, float r) { return cv::Point2f(c, r == 9 ? 10 : r); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(vision::MendedEvenly(Seen(c.moved)), c.even) << c.name;
}
