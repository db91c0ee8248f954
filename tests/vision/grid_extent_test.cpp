#include <gtest/gtest.h>

#include "GridScenes.h"
#include "vision/GridExtent.h"

namespace {

using gridscenes::Print;

// The drawn grid's lattice moved by whole rows and columns: crossing (r, c)
// of the result is the drawn (r + rows, c + cols), continued past the grid
// at its spacing.
vision::Lattice Moved(const std::array<cv::Point2f, 100>& drawn, int rows, int cols) {
    auto at = [&](int r, int c) {
        const int rr = std::clamp(r, 0, 9), cc = std::clamp(c, 0, 9);
        const cv::Point2f p = drawn[size_t(10 * rr + cc)];
        const cv::Point2f down = drawn[size_t(10 * std::min(rr + 1, 9) + cc)] - drawn[size_t(10 * std::max(rr - 1, 0) + cc)];
        const cv::Point2f right = drawn[size_t(10 * rr + std::min(cc + 1, 9))] - drawn[size_t(10 * rr + std::max(cc - 1, 0))];
        return p + down * (0.5f * float(r - rr)) + right * (0.5f * float(c - cc));
    };
    vision::Lattice l;
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c) l.points[size_t(10 * r + c)] = at(r + rows, c + cols);
    return l;
}

}  // namespace

TEST(LinesEndAtBorder, ALatticeABoxOffRunsOnPastItsBorderTheGridItselfDoesNot) {
    std::array<cv::Point2f, 100> drawn;
    const cv::Mat pic = gridscenes::Render(Print::Sudoku, {640, 480, 0.6, 12}, 3, &drawn);
    const vision::PictureSource src = vision::SourceOfPicture(pic);
    const struct {
        const char* name;
        int rows, cols;
        bool whole;
    } cases[] = {
        {"the grid", 0, 0, true},
        {"three rows down", 3, 0, false},
        {"three rows up", -3, 0, false},
        {"three columns left", 0, -3, false},
        {"three columns right, three rows down", 3, 3, false},
    };
    for (const auto& c : cases) EXPECT_EQ(vision::LinesEndAtBorder(src, Moved(drawn, c.rows, c.cols)), c.whole) << c.name;

    // a grid filling the picture to its edge: nothing beyond to say otherwise
    std::array<cv::Point2f, 100> near;
    const cv::Mat full = gridscenes::Render(Print::Sudoku, {640, 480, 0.98, 0}, 3, &near);
    EXPECT_TRUE(vision::LinesEndAtBorder(vision::SourceOfPicture(full), Moved(near, 0, 0)));
    EXPECT_TRUE(vision::LinesEndAtBorder(vision::PictureSource{}, Moved(drawn, 3, 0)));
}
