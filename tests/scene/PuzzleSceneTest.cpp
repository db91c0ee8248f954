// The scene renderer: frame layout, orientation, drawn corners, givens, determinism.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/PuzzleScene.h"

namespace {

const char* kPuzzle = "8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..";

SceneOptions Options(int w, int h, int bits = 24) {
    SceneOptions o;
    o.width = w;
    o.height = h;
    o.bitsPerPixel = bits;
    o.givens = kPuzzle;
    return o;
}

// Plain mean of the three colour bytes; the fourth byte of a 32-bit pixel is ignored. The point
// must lie inside the frame, as nothing checks it, and y counts up from the bottom row.
int Luma(const RenderedScene& s, int x, int y) {
    const int bpp = s.bitsPerPixel / 8;
    const uint8_t* p = s.pixels.data() + (static_cast<size_t>(y) * s.width + x) * bpp;
    return (p[0] + p[1] + p[2]) / 3;
}

// Darkest pixel within one pixel of the point, in frame coordinates.
int DarkestNear(const RenderedScene& s, ScenePoint p) {
    const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
    // White is the starting value, so a point wholly outside the frame reads as paper and fails
    // any check for ink.
    int darkest = 255;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && y >= 0 && x < s.width && y < s.height) darkest = std::min(darkest, Luma(s, x, y));
    return darkest;
}

ScenePoint Mix(ScenePoint a, ScenePoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

TEST(PuzzleScene, FrameHasCaptureLayoutAtBothDepths) {
    const RenderedScene s24 = RenderPuzzleScene(Options(321, 240, 24));
    const RenderedScene s32 = RenderPuzzleScene(Options(321, 240, 32));
    // The odd width matters: 321 * 3 = 963 is not a multiple of 4, so a row padded to four bytes
    // would be 964 long and the size would not match.
    ASSERT_EQ(s24.pixels.size(), 321u * 240 * 3);
    ASSERT_EQ(s32.pixels.size(), 321u * 240 * 4);
    EXPECT_EQ(s24.bitsPerPixel, 24);
    EXPECT_EQ(s32.bitsPerPixel, 32);
    for (size_t i = 0; i < 321u * 240; ++i) {
        // The fourth byte must be zero and the three colours must equal the 24-bit render, so
        // depth changes the layout only. ASSERT ends the test at the first wrong pixel.
        ASSERT_EQ(s32.pixels[4 * i + 3], 0) << "pixel " << i;
        for (int k = 0; k < 3; ++k) ASSERT_EQ(s32.pixels[4 * i + k], s24.pixels[3 * i + k]) << "pixel " << i;
    }
}

TEST(PuzzleScene, RowZeroIsTheBottomOfThePicture) {
    SceneOptions o = Options(320, 240);
    o.onDesk = true;
    o.gridFraction = 0.3;
    o.offsetY = 0.25;  // page moved up on screen: the desk shows at the bottom
    const RenderedScene s = RenderPuzzleScene(o);
    // Were the rows stored top first, y = 5 would hit the upper part of the picture, and this pair
    // of checks would see paper and desk exchanged.
    EXPECT_LT(Luma(s, 160, 5), 150);    // desk, bottom rows
    EXPECT_GT(Luma(s, 160, 225), 200);  // paper margin above the grid
    // Corner 90 starts the top line and corner 0 the bottom one, so y must grow upwards just as
    // the pixel rows do.
    EXPECT_GT(s.corners[90].y, s.corners[0].y);
    EXPECT_GT(s.corners[9].x, s.corners[0].x);
}

TEST(PuzzleScene, CornersLieOnDrawnLinesAtEveryPose) {
    struct Pose {
        double rotation, tiltX, tiltY, offsetX;
        bool desk;
    };
    for (const Pose& pose : {Pose{0, 0, 0, 0, false}, Pose{12, 0, 0, 0.05, false}, Pose{-20, 10, -8, 0, true},
                             Pose{5, -12, 12, -0.05, false}}) {
        SceneOptions o = Options(640, 480);
        o.rotationDegrees = pose.rotation;
        o.tiltX = pose.tiltX;
        o.tiltY = pose.tiltY;
        o.offsetX = pose.offsetX;
        o.onDesk = pose.desk;
        o.gridFraction = pose.desk ? 0.5 : 0.75;
        const RenderedScene s = RenderPuzzleScene(o);
        SCOPED_TRACE(testing::Message() << "rotation " << pose.rotation << " tilt " << pose.tiltX << "/" << pose.tiltY);
        for (int i = 0; i < 100; ++i) EXPECT_LT(DarkestNear(s, s.corners[i]), 150) << "corner " << i;
        // Halfway along every cell edge is still on a line; an eighth of the way
        // across a cell from its corner is paper.
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                // For r = 2 and c = 3, a is crossing 23, its neighbour along the line is 24 and d,
                // diagonally opposite, is 34.
                const ScenePoint a = s.corners[10 * r + c], d = s.corners[10 * (r + 1) + c + 1];
                EXPECT_LT(DarkestNear(s, Mix(a, s.corners[10 * r + c + 1], 0.5)), 150);
                EXPECT_GT(Luma(s, static_cast<int>(std::lround(Mix(a, d, 0.12).x)),
                               static_cast<int>(std::lround(Mix(a, d, 0.12).y))), 180);
            }
    }
}

TEST(PuzzleScene, GivensStandInTheirCellsInReadingOrder) {
    SceneOptions o = Options(640, 480);
    o.rotationDegrees = 7;
    const RenderedScene s = RenderPuzzleScene(o);
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            // Reading row 0 is the top of the picture: bottom-up line 9 - row.
            const ScenePoint top = s.corners[10 * (9 - row) + col], low = s.corners[10 * (8 - row) + col + 1];
            int ink = 0;
            // Samples fill an upright box between the two corners, which at 7 degrees is not quite
            // the turned cell. Keeping to the middle 40% stays clear of the lines all the same, so
            // an empty cell can be held to exactly zero ink.
            for (double ty = 0.3; ty <= 0.7; ty += 0.05)
                for (double tx = 0.3; tx <= 0.7; tx += 0.05) {
                    const ScenePoint p{top.x + (low.x - top.x) * tx, top.y + (low.y - top.y) * ty};
                    ink += Luma(s, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))) < 100;
                }
            const bool given = kPuzzle[9 * row + col] != '.';
            if (given)
                EXPECT_GT(ink, 4) << "cell " << row << "," << col;
            else
                EXPECT_EQ(ink, 0) << "cell " << row << "," << col;
        }
}

TEST(PuzzleScene, SameOptionsGiveTheSameFrame) {
    // Noise, blur, uneven light and tilt are all switched on, so the byte-for-byte comparison
    // covers those steps as well as the plain drawing.
    SceneOptions o = Options(400, 300, 32);
    o.onDesk = true;
    o.gridFraction = 0.5;
    o.noise = 6;
    o.blur = 0.8;
    o.unevenLight = 0.4;
    o.tiltY = 9;
    const RenderedScene a = RenderPuzzleScene(o), b = RenderPuzzleScene(o);
    EXPECT_EQ(a.pixels, b.pixels);
    // The first two renders used the default seed; changing only the seed must change the picture,
    // which shows that the noise really depends on it.
    o.seed = 2;
    EXPECT_NE(RenderPuzzleScene(o).pixels, a.pixels);
}

TEST(PuzzleScene, UnusableSizeGivesAnEmptyScene) {
    // One case has a zero width and the other a negative height, so each dimension is tried alone
    // with the other one usable.
    for (auto [w, h] : {std::pair{0, 480}, std::pair{640, -1}}) {
        const RenderedScene s = RenderPuzzleScene(Options(w, h));
        EXPECT_EQ(s.width, 0);
        EXPECT_TRUE(s.pixels.empty());
    }
}

TEST(PuzzleScene, TiltIsAPerspectiveNotAShear) {
    // Length in pixels between two crossings, whatever the direction of the edge.
    auto edge = [](const RenderedScene& s, int a, int b) {
        return std::hypot(s.corners[b].x - s.corners[a].x, s.corners[b].y - s.corners[a].y);
    };
    SceneOptions o = Options(640, 480);
    const RenderedScene flat = RenderPuzzleScene(o);
    EXPECT_NEAR(edge(flat, 0, 9), edge(flat, 90, 99), 1e-6);
    o.tiltY = 12;  // about the horizontal axis: the top and bottom edges differ
    const RenderedScene tilted = RenderPuzzleScene(o);
    // A shear or any other affine map keeps parallel edges of equal length equal, so a difference
    // of more than 5 pixels can only come from perspective.
    EXPECT_GT(std::abs(edge(tilted, 0, 9) - edge(tilted, 90, 99)), 5);
    // The grid keeps its scale at its centre.
    EXPECT_NEAR(tilted.corners[55].x - tilted.corners[44].x, flat.corners[55].x - flat.corners[44].x, 1.5);
}
