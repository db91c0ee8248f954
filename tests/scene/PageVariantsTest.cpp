// The page's variants: a bent page's crossings, inks, pencil marks, typeface
// variants, what surrounds the puzzle, other prints, the camera's JPEG.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <random>

#include "scene/PuzzleScene.h"
#include "scene/ScenePose.h"

namespace {

// Reading order from the top left, nine characters a row: character 9 * row + col is the cell's
// digit, and '.' means empty. It holds 21 givens and 60 empty cells, which the counts in the tests
// below rest on.
const char* kPuzzle = "8..........36......7..9.2...5...7.......457.....1...3...1....68..85...1..9....4..";

SceneOptions Options() {
    SceneOptions o;
    o.givens = kPuzzle;
    return o;
}

struct Bgr {
    int b, g, r;
    int Luma() const { return (b + g + r) / 3; }
};

// Pixels are stored blue, green, red, with rows packed at width * bpp bytes and no padding. There
// is no bounds check, so callers must pass a point inside the frame.
Bgr At(const RenderedScene& s, int x, int y) {
    const int bpp = s.bitsPerPixel / 8;
    const uint8_t* p = s.pixels.data() + (static_cast<size_t>(y) * s.width + x) * bpp;
    return {p[0], p[1], p[2]};
}

int DarkestNear(const RenderedScene& s, ScenePoint p) {
    const int cx = static_cast<int>(std::lround(p.x)), cy = static_cast<int>(std::lround(p.y));
    // Neighbours outside the frame are skipped. If all nine are outside, the result stays 255, so
    // a test that expects ink there fails instead of reading past the buffer.
    int darkest = 255;
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && y >= 0 && x < s.width && y < s.height) darkest = std::min(darkest, At(s, x, y).Luma());
    return darkest;
}

ScenePoint Mix(ScenePoint a, ScenePoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Pixels of reading-order cell (row, col), sampled over its inner part
// (share `from`..`to` of the cell), through the drawn corners.
template <typename F>
void ForCellSamples(const RenderedScene& s, int row, int col, double from, double to, F f) {
    // Corner rows count from the bottom of the picture while cell rows count from the top, hence 9
    // - row for the upper line. Cell (0, 0) takes corners 90, 91 and 80.
    const ScenePoint tl = s.corners[10 * (9 - row) + col], tr = s.corners[10 * (9 - row) + col + 1];
    const ScenePoint bl = s.corners[10 * (8 - row) + col];
    // The small tolerance keeps the last step when repeated additions of 0.05 land just above
    // `to`; 0.3 to 0.7 gives nine steps each way, 81 samples.
    for (double ty = from; ty <= to + 1e-9; ty += 0.05)
        for (double tx = from; tx <= to + 1e-9; tx += 0.05) {
            // Spans the cell from three corners as a parallelogram. The fourth corner is not used,
            // so on a page in strong perspective the samples drift slightly towards the lower
            // right.
            const double x = tl.x + (tr.x - tl.x) * tx + (bl.x - tl.x) * ty, y = tl.y + (tr.y - tl.y) * tx + (bl.y - tl.y) * ty;
            f(At(s, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        }
}

}  // namespace

// A flat page through the point-by-point mapping lands where the homography puts it.
TEST(PageVariants, PointMappingOfAFlatPageIsThePose) {
    // A fixed seed makes the 50 poses the same on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 50; ++i) {
        SceneOptions o = Options();
        o.width = 320 + static_cast<int>(rng() % 1600);
        o.height = 240 + static_cast<int>(rng() % 840);
        o.rotationDegrees = 180 * u(rng);
        o.tiltX = 35 * u(rng);
        o.tiltY = 35 * u(rng);
        o.offsetX = 0.1 * u(rng);
        o.offsetY = 0.1 * u(rng);
        const QTransform pose = ScenePoseTransform(o);
        for (int k = 0; k < 10; ++k) {
            const QPointF p(300 * u(rng), 300 * u(rng));
            const QPointF a = pose.map(p), b = PageToPicture(o, 200, p);
            // The tolerance grows with the coordinate, since perspective can throw points far
            // outside the picture: at 999 it is 0.001, near 0 it is 0.000001.
            EXPECT_NEAR(a.x(), b.x(), 1e-6 * (1 + std::abs(a.x())));
            EXPECT_NEAR(a.y(), b.y(), 1e-6 * (1 + std::abs(a.y())));
        }
    }
}

// The reported crossings of a bent page lie on its drawn, curved lines, and
// the bend moves the middle lines off the straight chord between the outer ones.
TEST(PageVariants, BentPageCrossingsLieOnTheDrawnLines) {
    struct Bend {
        double degrees;
        bool aboutRows;
        double turn, tilt;
    };
    for (const Bend& b : {Bend{45, false, 0, 0}, Bend{-45, true, 10, 15}, Bend{30, false, -30, -20}, Bend{60, true, 90, 0}}) {
        SCOPED_TRACE(testing::Message() << "bend " << b.degrees << (b.aboutRows ? " about rows" : "") << " turn " << b.turn);
        SceneOptions o = Options();
        o.bendDegrees = b.degrees;
        o.bendAboutRows = b.aboutRows;
        o.rotationDegrees = b.turn;
        o.tiltX = b.tilt;
        o.gridFraction = 0.65;
        const RenderedScene s = RenderPuzzleScene(o);
        // Ink must read below 150 here and paper above 180 further down; the gap between the
        // limits leaves room for smoothed line edges.
        for (int i = 0; i < 100; ++i) EXPECT_LT(DarkestNear(s, s.corners[i]), 150) << "crossing " << i;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                const ScenePoint a = s.corners[10 * r + c];
                // The halfway point is taken on the straight chord between neighbouring crossings.
                // Over one cell the curve strays little from it, and the 3 by 3 search in
                // DarkestNear takes up about a pixel.
                EXPECT_LT(DarkestNear(s, Mix(a, s.corners[10 * r + c + 1], 0.5)), 150);
                EXPECT_LT(DarkestNear(s, Mix(a, s.corners[10 * (r + 1) + c], 0.5)), 150);
                // A point 12% along the cell's diagonal is just inside the lines. Checking that it
                // is light shows that the dark readings come from thin lines and not from a
                // picture that is dark overall.
                const ScenePoint inside = Mix(a, s.corners[10 * (r + 1) + c + 1], 0.12);
                EXPECT_GT(At(s, static_cast<int>(std::lround(inside.x)), static_cast<int>(std::lround(inside.y))).Luma(), 180);
            }
        // Middle crossing of the line that runs across the bend, against the
        // chord between its ends.
        const ScenePoint first = b.aboutRows ? s.corners[5] : s.corners[50], last = b.aboutRows ? s.corners[95] : s.corners[59];
        const ScenePoint mid = b.aboutRows ? s.corners[45] : s.corners[54];
        const double chordX = last.x - first.x, chordY = last.y - first.y;
        // The cross product divided by the chord's length is the distance at right angles to the
        // chord. For a chord of (100, 0) and a point at (40, 3) from its start, that is 300 / 100
        // = 3 pixels.
        const double off = std::abs(chordX * (mid.y - first.y) - chordY * (mid.x - first.x)) / std::hypot(chordX, chordY);
        const double along = std::hypot(mid.x - (first.x + last.x) / 2, mid.y - (first.y + last.y) / 2);
        EXPECT_GT(off + along, 1.0);
    }
}

TEST(PageVariants, GivensInRedAndGreyCellLines) {
    SceneOptions o = Options();
    o.givenInk = 0xC81E1E;
    o.thinLineInk = 0x8C8C8C;
    const RenderedScene s = RenderPuzzleScene(o);
    int red = 0;
    // Cell (0, 0) holds the 8. The ink's channels are 200, 30 and 30, so the limits accept solid
    // strokes and reject both white paper and black ink; more than 4 of the 81 samples must pass.
    ForCellSamples(s, 0, 0, 0.3, 0.7, [&](Bgr p) { red += p.r > 150 && p.g < 90 && p.b < 90; });
    EXPECT_GT(red, 4);
    // A thin line between two cells is grey, not black; a box line stays black.
    const ScenePoint thin = Mix(s.corners[10 * 4 + 1], s.corners[10 * 5 + 1], 0.5);
    const ScenePoint thick = Mix(s.corners[10 * 3 + 3], s.corners[10 * 4 + 3], 0.5);
    // The grey ink is 140 in each channel. The limit of 110 applies to the darkest of nine pixels,
    // so a single black pixel near the thin line fails the test.
    EXPECT_GT(DarkestNear(s, thin), 110);
    EXPECT_LT(DarkestNear(s, thick), 60);
}

TEST(PageVariants, PencilMarksStayInTheCornersOfEmptyCells) {
    SceneOptions o = Options();
    const RenderedScene plain = RenderPuzzleScene(o);
    // One options object serves both renders and only this field changes between them, so any
    // difference in the pictures comes from the pencil marks.
    o.pencilCells = 81;
    const RenderedScene pencil = RenderPuzzleScene(o);
    int markedCells = 0;
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            const bool given = kPuzzle[9 * row + col] != '.';
            int centreInk = 0, outerInk = 0, givenDiff = 0;
            // Steps from 0.42 to 0.57 give a 4 by 4 patch in the middle of the cell. None of its
            // samples may be dark, which is what confines the marks to the outer part.
            ForCellSamples(pencil, row, col, 0.42, 0.58, [&](Bgr p) { centreInk += p.Luma() < 180; });
            ForCellSamples(pencil, row, col, 0.1, 0.9, [&](Bgr p) { outerInk += p.Luma() < 200; });
            if (given) {
                // Both lists are filled in the same sampling order, so comparing them compares the
                // cell point by point. Equality is exact: a change of one level in one sample
                // counts as a mark.
                std::vector<int> a, b;
                ForCellSamples(pencil, row, col, 0.1, 0.9, [&](Bgr p) { a.push_back(p.Luma()); });
                ForCellSamples(plain, row, col, 0.1, 0.9, [&](Bgr p) { b.push_back(p.Luma()); });
                givenDiff = a != b;
                EXPECT_EQ(givenDiff, 0) << "given cell " << row << "," << col << " got pencil marks";
            } else {
                EXPECT_EQ(centreInk, 0) << "cell " << row << "," << col;
                markedCells += outerInk > 0;
            }
        }
    // At most the 60 empty cells can count here, as givens are never added; the limit lets some of
    // them show no sampled mark.
    EXPECT_GT(markedCells, 40);
}

TEST(PageVariants, TypefaceVariantsResolveToInstalledFaces) {
    struct Variant {
        const char* family;
        int weight, stretch;
        bool italic;
        const char* expect;  // a word of the resolved face's name
    };
    for (const Variant& v : {Variant{"DejaVu Sans", 0, 75, false, "Condensed"}, Variant{"DejaVu Sans", 200, 0, false, "Light"},
                             Variant{"Liberation Serif", 0, 0, true, "Italic"}, Variant{"Nimbus Roman", 700, 0, false, "Bold"},
                             Variant{"Noto Sans", 0, 0, false, "Noto Sans"}}) {
        // Bold is cleared below so that the weight alone asks for a heavier or lighter face.
        SceneOptions o = Options();
        o.fontFamily = v.family;
        o.fontWeight = v.weight;
        o.fontStretch = v.stretch;
        o.italic = v.italic;
        o.bold = false;
        // The word must appear in the resolved name, so the test needs these fonts on the machine;
        // a fallback to another face without that word fails it.
        EXPECT_NE(SceneFaceName(o).find(v.expect), std::string::npos) << v.family << ": " << SceneFaceName(o);
    }
}

// Surroundings and other prints put ink where they belong and leave the
// puzzle's cells as they were.
TEST(PageVariants, SurroundingsLeaveThePuzzleAlone) {
    for (bool desk : {false, true}) {
        SceneOptions o = Options();
        o.gridFraction = 0.5;
        o.onDesk = desk;
        // Rendered after onDesk is set, so the desk itself is in both pictures and only the
        // additions can differ.
        const RenderedScene plain = RenderPuzzleScene(o);
        o.neighbourText = !desk;
        o.neighbourPuzzles = desk ? 0 : 2;
        o.deskClutter = desk ? 6 : 0;  // under the page
        const RenderedScene busy = RenderPuzzleScene(o);
        for (int row = 0; row < 9; ++row)
            for (int col = 0; col < 9; ++col) {
                std::vector<int> a, b;
                ForCellSamples(busy, row, col, 0.15, 0.85, [&](Bgr p) { a.push_back(p.Luma()); });
                ForCellSamples(plain, row, col, 0.15, 0.85, [&](Bgr p) { b.push_back(p.Luma()); });
                EXPECT_EQ(a, b) << "cell " << row << "," << col;
            }
        int changed = 0;
        // Counts channel bytes, not pixels: a pixel that changes in all three colours adds 3.
        for (size_t i = 0; i < busy.pixels.size(); ++i) changed += busy.pixels[i] != plain.pixels[i];
        EXPECT_GT(changed, 10000) << "desk " << desk;
    }
}

TEST(PageVariants, OtherPrintsDrawInkAndNoSudokuIsDrawn) {
    SceneOptions blank = Options();
    blank.print = ScenePrint::Blank;
    const RenderedScene paper = RenderPuzzleScene(blank);
    // Steps by three bytes, so only the blue channel of 24-bit pixels is looked at. ASSERT stops
    // at the first dark pixel; EXPECT could report thousands.
    for (size_t i = 0; i + 3 <= paper.pixels.size(); i += 3) ASSERT_GT(paper.pixels[i], 200) << "ink on a blank page";
    for (ScenePrint print : {ScenePrint::Text, ScenePrint::Chessboard, ScenePrint::Calendar, ScenePrint::GraphPaper,
                             ScenePrint::Sudoku6, ScenePrint::BareDesk}) {
        // Each print starts from a fresh copy of the blank options, so nothing carries over from
        // the one before.
        SceneOptions o = blank;
        o.print = print;
        const RenderedScene s = RenderPuzzleScene(o);
        int dark = 0;
        for (size_t i = 0; i + 3 <= s.pixels.size(); i += 3) dark += s.pixels[i] < 160;
        EXPECT_GT(dark, 2000) << static_cast<int>(print);
        EXPECT_EQ(RenderPuzzleScene(o).pixels, s.pixels) << static_cast<int>(print);
    }
}

TEST(PageVariants, JpegAndGlareChangeThePictureMildly) {
    SceneOptions o = Options();
    o.noise = 2;
    const RenderedScene clean = RenderPuzzleScene(o);
    // One effect is on in each round and the other is set back to zero, since `o` is reused.
    for (auto [quality, glare] : {std::pair{50, 0.0}, std::pair{0, 0.7}}) {
        o.jpegQuality = quality;
        o.glare = glare;
        const RenderedScene s = RenderPuzzleScene(o);
        ASSERT_EQ(s.pixels.size(), clean.pixels.size());
        double diff = 0;
        // The bytes are promoted to int before the subtraction, so a darker pixel gives a negative
        // number and does not wrap round.
        for (size_t i = 0; i < s.pixels.size(); ++i) diff += std::abs(s.pixels[i] - clean.pixels[i]);
        diff /= static_cast<double>(s.pixels.size());
        EXPECT_GT(diff, 0.5) << quality << " " << glare;
        EXPECT_LT(diff, 12) << quality << " " << glare;
    }
}

// Coloured print: the grid's lines in its ink on tinted paper, cell lines too
// unless they have their own ink.
TEST(PageVariants, ColouredGridOnTintedPaper) {
    SceneOptions o = Options();
    o.gridInk = 0x1E46B4;
    o.paperTint = 0xF5EBE1;
    const RenderedScene s = RenderPuzzleScene(o);
    const ScenePoint thin = Mix(s.corners[10 * 4 + 1], s.corners[10 * 5 + 1], 0.5);
    const ScenePoint thick = Mix(s.corners[10 * 3 + 3], s.corners[10 * 4 + 3], 0.5);
    // The ink has blue 180 against red 30, while the tinted paper has more red than blue (245
    // against 225). Paper therefore cannot pass this check, even though only a single pixel is
    // read.
    for (ScenePoint at : {thin, thick}) {
        const Bgr p = At(s, static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)));
        EXPECT_GT(p.b, p.r + 60) << at.x << "," << at.y;
    }
    // A point near the bottom left corner of the picture, outside the grid. The exact comparison
    // works only while the options add no noise or uneven light.
    const Bgr paper = At(s, 3, 3);
    EXPECT_EQ(paper.r, 0xF5);
    EXPECT_EQ(paper.b, 0xE1);
    o.thinLineInk = 0x8C8C8C;
    const RenderedScene grey = RenderPuzzleScene(o);
    const Bgr g = At(grey, static_cast<int>(std::lround(thin.x)), static_cast<int>(std::lround(thin.y)));
    EXPECT_LT(std::abs(g.b - g.r), 20);
}

// A shadow edge darkens one side of a straight line across the grid, by its
// share, and leaves the other; a specular spot washes out a round part of the
// grid to white and leaves the picture's corners.
TEST(PageVariants, ShadowEdgeAndSpecularSpotFallOnTheGrid) {
    SceneOptions o = Options();
    const RenderedScene plain = RenderPuzzleScene(o);
    o.shadowEdge = 0.5;
    const RenderedScene shadow = RenderPuzzleScene(o);
    int dark = 0, kept = 0, between = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        // The limit also keeps the division below away from zero.
        if (plain.pixels[i] < 200) continue;  // paper only: ink rounds differently
        const double k = static_cast<double>(shadow.pixels[i]) / plain.pixels[i];
        // Halving a byte of 200 or more and rounding it moves the ratio by at most 0.0025, well
        // within the 0.01 allowed.
        dark += std::abs(k - 0.5) < 0.01;
        kept += k == 1;
        between += k > 0.51 && k < 1;
    }
    EXPECT_GT(dark, 30000);
    EXPECT_GT(kept, 30000);
    EXPECT_LT(between, 0.01 * (dark + kept));  // a hard edge
    // Through the grid: of its crossings, some lie in the shadow and some not.
    int shaded = 0;
    // A crossing counts as shaded when its darkest pixel falls below about three quarters of its
    // old value. From 40 the limit is 31: a halved 20 counts, an unchanged 40 does not.
    for (const ScenePoint& c : plain.corners)
        shaded += DarkestNear(shadow, c) < DarkestNear(plain, c) * 3 / 4 + 1;
    EXPECT_GT(shaded, 5);
    EXPECT_LT(shaded, 95);

    // The shadow must be switched off again, or the comparison with `plain` would measure both
    // effects.
    o.shadowEdge = 0;
    o.glareSpot = 1;
    const RenderedScene spot = RenderPuzzleScene(o);
    int white = 0;
    for (size_t i = 0; i < spot.pixels.size(); ++i) white += spot.pixels[i] == 255 && plain.pixels[i] != 255;
    const double cell = plain.corners[1].x - plain.corners[0].x;
    // The right side is one cell's area in bytes. A disc two cells across covers about 3.14 cell
    // areas, so this leaves a wide margin.
    EXPECT_GT(white, 3 * cell * cell);  // a core about two cells across, three channels
    for (int i : {0, 9, 90, 99}) EXPECT_EQ(DarkestNear(spot, plain.corners[i]), DarkestNear(plain, plain.corners[i])) << i;
}
