// The lattice on rendered pages it once missed or put off the lines: thin
// cell lines the reduced picture blurs away, a page bent hard enough that the
// lines leave the regular grid, grey cell lines, pale ones beside heavy
// print, a shadow's edge across the grid, an outline's corner on the line
// beside the border, and a large frame's page
// followed as it moves either way.
#include <gtest/gtest.h>

#include <cstring>

#include "RobustSceneRun.h"
#include "vision/GridTracker.h"

namespace {

SceneOptions Page(int width, int height, double grid) { return PlainScenePage(width, height, grid, 11); }

TEST(LatticeScenes, EveryCrossingOnTheDrawnLines) {
    struct Case {
        const char* name;
        SceneOptions options;
    };
    std::vector<Case> cases;
    {
        // cells of 15 pixels in the reduced picture: the thin lines fade there
        SceneOptions o = Page(640, 480, 0.57);
        o.rotationDegrees = -2.3, o.tiltX = 8.8, o.tiltY = -4.4, o.fontFamily = "Nimbus Sans";
        cases.push_back({"thin lines at the reduced level", o});
    }
    {
        SceneOptions o = Page(640, 480, 0.69);
        o.rotationDegrees = -2, o.bendDegrees = 50, o.bendAboutRows = true, o.fontFamily = "DejaVu Sans";
        cases.push_back({"bent 50 degrees about the rows", o});
    }
    {
        SceneOptions o = Page(640, 480, 0.69);
        o.rotationDegrees = -4, o.tiltX = 4, o.tiltY = 3, o.bendDegrees = -47, o.fontFamily = "DejaVu Sans";
        cases.push_back({"bent 47 degrees the other way", o});
    }
    {
        SceneOptions o = Page(640, 480, 0.64);
        o.rotationDegrees = 4, o.tiltX = 2.9, o.tiltY = 3.1, o.thinLineInk = 0x909090, o.thinLineWidth = 0.02;
        o.patchCells = 1, o.fontFamily = "DejaVu Sans", o.bold = false;
        cases.push_back({"grey cell lines", o});
    }
    {
        // pale cell lines a fortieth of a cell wide between heavy box lines
        // and bold digits, in a small grid: measured against the mean, that
        // heavy print hides them
        SceneOptions o = Page(640, 480, 0.36);
        o.rotationDegrees = -3.2, o.tiltX = -4.2, o.tiltY = -2.1, o.thinLineInk = 0xB4B4B4, o.thinLineWidth = 0.017;
        o.boxShade = 0xDCDCC8, o.fontFamily = "Liberation Sans", o.bold = true;
        cases.push_back({"pale thin cell lines, shaded boxes", o});
    }
    {
        SceneOptions o = Page(640, 480, 0.37);
        o.rotationDegrees = 1.7, o.tiltX = -1.4, o.tiltY = 2.5, o.thinLineInk = 0xB4B4B4, o.thinLineWidth = 0.018;
        o.boxShade = 0xDCDCC8, o.patchCells = 2, o.fontFamily = "Nimbus Roman", o.bold = false;
        cases.push_back({"pale thin cell lines, a serif face", o});
    }
    {
        // a hard shadow's edge across the page from edge to edge, through the
        // grid: its dark side joins the border's outline to the picture's edge
        SceneOptions o = Page(640, 480, 0.71);
        o.rotationDegrees = 4.61, o.tiltX = 0.58, o.tiltY = -1, o.offsetX = -0.035, o.offsetY = -0.014, o.noise = 4.67;
        o.seed = 3705284607u, o.patchCells = 6;
        o.shadowEdge = 0.61, o.fontFamily = "Liberation Serif", o.bold = true;
        o.givens = "..51..4.9.2.39...6693.48.522..83..9.9.........76.5.814....2..4..4.57....567.8....";
        cases.push_back({"a shadow's edge across the grid", o});
    }
    {
        // a steep tilt with a shadow's edge across the top right: the first
        // outline that verifies has its top right corner on the cell line
        // below the border, the lattice a row off there
        SceneOptions o = Page(640, 480, 0.660903);
        o.rotationDegrees = -4.26323, o.tiltX = 34.6827, o.tiltY = -29.9586, o.offsetX = 0.0324099;
        o.offsetY = 0.0188017, o.noise = 2.47387, o.seed = 2788850623u, o.jpegQuality = 86, o.shadowEdge = 0.395554;
        o.fontFamily = "Nimbus Roman", o.bold = true;
        o.givens = "..2.758.64.3..2.5..68......93781.4.5.....31..2..5....3.4.2...18.81.64..26.91....4";
        cases.push_back({"steep tilt, a corner on the line beside the border", o});
    }
    {
        SceneOptions o = Page(1920, 1080, 0.56);
        o.rotationDegrees = 3, o.tiltX = -8, o.tiltY = 12;
        cases.push_back({"large frame, large cells", o});
    }
    for (const Case& c : cases) {
        const RobustVerdict v = RunRobustScene(c.options, "");
        EXPECT_TRUE(v.gridFound) << c.name << ": " << v.missed;
        EXPECT_TRUE(v.crossingsRight) << c.name << ": worst crossing " << v.worstCrossing << " px";
    }
}

// A page a seventh of a cell to the right of where it was, then back: each
// frame is fitted again from the last lattice, never searched afresh, and
// every crossing stays within max(2 px, 0.08 cell) of the drawn one.
TEST(LatticeScenes, FollowsALargePageMovingEitherWay) {
    // cells of 72 pixels: fitted from the picture around the page, not the reduced one
    const RenderedScene a = RenderPuzzleScene(Page(1920, 1080, 0.6));
    RenderedScene b = a;
    const size_t bpp = size_t(b.bitsPerPixel / 8), row = size_t(b.width) * bpp, shift = 12 * bpp;
    for (int y = 0; y < b.height; ++y) {
        uint8_t* p = b.pixels.data() + size_t(y) * row;
        std::memmove(p + shift, p, row - shift);
    }
    Frame fa = a, fb = b;
    const vision::PictureSource src[2] = {vision::SourceOfFrame(fa.View()), vision::SourceOfFrame(fb.View())};
    vision::GridTracker tracker;
    ASSERT_TRUE(tracker.Next(src[0], nullptr).lattice);
    const vision::Lattice drawn = DrawnLattice(a);
    const double tolerance = std::max(2.0, 0.08 * cv::norm(drawn.points[9] - drawn.points[0]) / 9);
    for (int i = 1; i <= 4; ++i) {
        const vision::GridTracker::Result r = tracker.Next(src[i % 2], nullptr);
        ASSERT_TRUE(r.lattice) << "frame " << i;
        EXPECT_TRUE(r.followed && !r.still) << "frame " << i;
        const float dx = i % 2 ? 12.0f : 0.0f;
        double worst = 0;
        for (int k = 0; k < 100; ++k)
            worst = std::max(worst, double(cv::norm(r.lattice->points[k] - drawn.points[k] - cv::Point2f(dx, 0))));
        EXPECT_LE(worst, tolerance) << "frame " << i;
    }
}

}  // namespace
