#include <gtest/gtest.h>

#include "GridScenes.h"
#include "vision/GridTracker.h"
#include "vision/GridVerification.h"

namespace {

using gridscenes::Pose;
using gridscenes::Print;

double WorstError(const vision::Lattice& l, const std::array<cv::Point2f, 100>& truth) {
    double worst = 0;
    for (int i = 0; i < 100; ++i) worst = std::max(worst, double(cv::norm(l.points[i] - truth[i])));
    return worst;
}

TEST(GridTracker, FollowsAStillAndAMovingPageAndLetsGo) {
    std::array<cv::Point2f, 100> t0, t1;
    const Frame still = gridscenes::ToFrame(gridscenes::Render(Print::Sudoku, {640, 480, 0.7, 20}, 7, &t0), 24);
    // the page moved a tenth of a cell and turned a little; then a third of a cell
    const Frame moved = gridscenes::ToFrame(gridscenes::Render(Print::Sudoku, {640, 480, 0.7, 20.3, 0, 0.005, 0.004}, 7, &t1), 24);
    std::array<cv::Point2f, 100> t2;
    const Frame far = gridscenes::ToFrame(gridscenes::Render(Print::Sudoku, {640, 480, 0.7, 21, 0, 0.02, 0.01}, 7, &t2), 24);
    const Frame blank = gridscenes::ToFrame(gridscenes::Render(Print::Blank, {}, 5), 24);
    Frame s = still, m = moved, f = far, b = blank;
    vision::GridTracker tracker;

    vision::GridTracker::Result r = tracker.Next(vision::SourceOfFrame(s.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_FALSE(r.followed);
    EXPECT_LE(WorstError(*r.lattice, t0), 2.0);

    r = tracker.Next(vision::SourceOfFrame(s.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_TRUE(r.followed && r.still);

    r = tracker.Next(vision::SourceOfFrame(m.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_TRUE(r.followed);
    EXPECT_FALSE(r.still);
    // followed frames keep the order the page was first read in
    EXPECT_LE(WorstError(*r.lattice, t1), 2.0);
    // and the border's outer corners measured when it was found move with it
    ASSERT_TRUE(r.lattice->outerKnown);
    const std::array<cv::Point2f, 4> outer = gridscenes::DrawnOuterCorners(t1);
    for (const cv::Point2f& p : r.lattice->outer) {
        double nearest = 1e30;
        for (const cv::Point2f& q : outer) nearest = std::min(nearest, double(cv::norm(p - q)));
        EXPECT_LE(nearest, 1.5);
    }

    // moved further than the lines are searched around: found afresh, and right
    r = tracker.Next(vision::SourceOfFrame(f.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_FALSE(r.followed);
    EXPECT_LE(WorstError(*r.lattice, t2), 2.0);
    // searched in the reduction made for following it: as a search of its own finds it
    {
        vision::ReducedGrey scratch;
        const std::optional<vision::Lattice> own = vision::SearchGrid(vision::SourceOfFrame(f.View()), scratch, nullptr);
        ASSERT_TRUE(own);
        EXPECT_EQ(own->points, r.lattice->points);
    }

    r = tracker.Next(vision::SourceOfFrame(b.View()), nullptr);
    EXPECT_FALSE(r.lattice);
    EXPECT_FALSE(tracker.Last());

    r = tracker.Next(vision::SourceOfFrame(m.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_FALSE(r.followed);
}

// The border lost between two frames (a hand over it, a fold's shadow) and a
// crease a third of a cell inside the first row: a follow would fit the
// border onto the crease and squeeze the row; the page is searched afresh.
TEST(GridTracker, DoesNotFollowAPageSqueezedOntoACrease) {
    std::array<cv::Point2f, 100> t;
    const cv::Mat page = gridscenes::Render(Print::Sudoku, {640, 480, 0.7, 20}, 7, &t);
    cv::Mat creased = page.clone();
    const cv::Scalar paper = creased.at<cv::Vec3b>(cv::Point(t[44] * 0.5f + t[55] * 0.5f));
    cv::line(creased, t[0] + 0.2f * (t[0] - t[9]), t[9] + 0.2f * (t[9] - t[0]), paper, 9);
    cv::line(creased, t[0] + 0.33f * (t[10] - t[0]), t[9] + 0.33f * (t[19] - t[9]), cv::Scalar::all(30), 3);
    Frame a = gridscenes::ToFrame(page, 24), b = gridscenes::ToFrame(creased, 24);
    vision::GridTracker tracker;
    ASSERT_TRUE(tracker.Next(vision::SourceOfFrame(a.View()), nullptr).lattice);
    const vision::GridTracker::Result r = tracker.Next(vision::SourceOfFrame(b.View()), nullptr);
    EXPECT_FALSE(r.followed);
    if (r.lattice) {
        EXPECT_TRUE(vision::CellsEvenAlongLines(*r.lattice));
    }
}

TEST(GridTracker, AFrameOfAnotherSizeIsSearchedAfresh) {
    vision::GridTracker tracker;
    Frame a = gridscenes::ToFrame(gridscenes::Render(Print::Sudoku, {640, 480, 0.7, 20}, 7), 32);
    Frame b = gridscenes::ToFrame(gridscenes::Render(Print::Sudoku, {320, 240, 0.8, 3}, 7), 32);
    ASSERT_TRUE(tracker.Next(vision::SourceOfFrame(a.View()), nullptr).lattice);
    const vision::GridTracker::Result r = tracker.Next(vision::SourceOfFrame(b.View()), nullptr);
    ASSERT_TRUE(r.lattice);
    EXPECT_FALSE(r.still);
    for (const cv::Point2f& p : r.lattice->points) {
        EXPECT_LT(p.x, 320.0f);
        EXPECT_LT(p.y, 240.0f);
    }
    Frame empty(0, 0, 24);
    EXPECT_FALSE(tracker.Next(vision::SourceOfFrame(empty.View()), nullptr).lattice);
}

}  // namespace
