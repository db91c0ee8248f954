// Renders a printed puzzle page with QPainter and hands it over as a capture frame.
#include "scene/PuzzleScene.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

#include "imageio/FrameImage.h"
#include "scene/DeskClutter.h"
#include "scene/DigitShapes.h"
#include "scene/OtherPrints.h"
#include "scene/PageSurface.h"
#include "scene/PageText.h"
#include "scene/PrintedGrid.h"
#include "scene/SceneEffects.h"
#include "scene/ScenePose.h"

namespace {

// Fallbacks for options left negative. The close-up fill in RenderPuzzleScene and the sheet in
// DrawPage must share this paper colour, so that a page looks the same on a desk or off it.
const QColor kPaper(236, 236, 231);
const QColor kInk(28, 28, 32);

// Any negative `rgb` selects `otherwise`; 0 is a real colour, black. The bytes are unpacked from
// the top: 0xC81E1E gives red 200, green 30, blue 30.
QColor Ink(int32_t rgb, const QColor& otherwise) {
    return rgb < 0 ? otherwise : QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255);
}

// `count` distinct cells of 81, seeded, among those `allowed` accepts.
template <typename Allowed>
std::vector<int> PickCells(int count, std::mt19937& rng, Allowed allowed) {
    std::vector<int> cells;
    for (int i = 0; i < 81; ++i)
        if (allowed(i)) cells.push_back(i);
    // Shuffling the whole list and cutting it keeps the picks distinct without retries. A negative
    // count yields no cells, and a count beyond the accepted cells yields all of them.
    std::shuffle(cells.begin(), cells.end(), rng);
    cells.resize(std::min<size_t>(cells.size(), static_cast<size_t>(std::max(0, count))));
    return cells;
}

// A cell past the end of a short string counts as empty, as do '.' and '0', which matches what
// DrawPrintedGrid leaves unprinted.
bool Given(const std::string& givens, int i) {
    return static_cast<size_t>(i) < givens.size() && givens[i] >= '1' && givens[i] <= '9';
}

// Translates the options into what DrawPrintedGrid reads. The centre stays at its default (0, 0),
// so page coordinates have their origin in the middle of the puzzle; DrawPage and the crossings in
// RenderPuzzleScene rely on that.
PrintedGrid PuzzleGrid(const SceneOptions& o, double side) {
    PrintedGrid g;
    g.side = side;
    g.givens = o.givens;
    g.ink = Ink(o.gridInk, kInk);
    // Must follow the line that sets `g.ink`: without a thin-line ink of their own, the cell lines
    // take the colour of the thick ones.
    g.thinInk = Ink(o.thinLineInk, g.ink);
    g.givenInk = Ink(o.givenInk, kInk);
    g.thinWidth = o.thinLineWidth;
    g.thickWidth = o.thickLineWidth;
    // An invalid colour is how DrawPrintedGrid is told to shade no boxes, so a negative option
    // must not fall back to an ink here.
    g.boxShade = o.boxShade < 0 ? QColor() : Ink(o.boxShade, kInk);
    // Patches and pencil marks draw from this one generator in turn, so switching patches on also
    // changes which cells get pencilled for the same seed.
    std::mt19937 rng(o.seed * 3266489917u + 5);
    if (o.patchCells > 0) {
        g.patches.assign(81, '.');
        for (int i : PickCells(o.patchCells, rng, [](int) { return true; }))
            g.patches[static_cast<size_t>(i)] = static_cast<char>('1' + rng() % 3);
    }
    if (o.pencilCells > 0) {
        g.pencil.assign(81, "");
        for (int i : PickCells(o.pencilCells, rng, [&](int i) { return !Given(o.givens, i); })) {
            // One to three draws per cell. A repeated digit is dropped below, so a cell can end up
            // with fewer candidates than `n`, but has at least one.
            const int n = 1 + static_cast<int>(rng() % 3);
            for (int k = 0; k < n; ++k) {
                const char d = "12346789"[rng() % 8];  // the keypad's middle stays clear
                if (g.pencil[static_cast<size_t>(i)].find(d) == std::string::npos) g.pencil[static_cast<size_t>(i)] += d;
            }
        }
    }
    return g;
}

// Sparse random givens for a neighbouring grid, unless it has its own.
std::string NeighbourGivens(const SceneOptions& o, int which) {
    // The caller's givens serve both neighbours alike; the random ones differ because `which`
    // enters the seed.
    if (!o.neighbourGivens.empty()) return o.neighbourGivens;
    std::mt19937 rng(o.seed * 1103515245u + 97 * which);
    std::string g(81, '.');
    // Draws may hit the same cell again and overwrite it, so 26 is an upper limit on the givens.
    // Nothing checks them against Sudoku rules.
    for (int k = 0; k < 26; ++k) g[rng() % 81] = static_cast<char>('1' + rng() % 9);
    return g;
}

// The visible part of the page, in page coordinates: the picture's corners
// taken back through the flat pose, with room for a bend, within four grid
// sides of the grid and on the paper.
QRectF VisiblePage(const SceneOptions& o, const QTransform& pose, double side) {
    // Reaches four sides each way from the grid's centre. This square stays the limit if the pose
    // has no inverse, since the picture's corners cannot then be taken back to the page.
    QRectF r(-4 * side, -4 * side, 8 * side, 8 * side);
    bool invertible = false;
    const QTransform back = pose.inverted(&invertible);
    if (invertible) {
        const QPolygonF frame = back.map(QPolygonF(QRectF(0, 0, o.width, o.height)));
        const QRectF b = frame.boundingRect();
        // A fifth of the frame's extent is added on each side because `pose` is flat, while a bent
        // page may show parts that the flat pose puts just outside the picture.
        r = r.intersected(b.adjusted(-0.2 * b.width(), -0.2 * b.height(), 0.2 * b.width(), 0.2 * b.height()));
    }
    if (o.onDesk) {
        const double m = o.paperMargin * side, half = side / 2;
        r = r.intersected(QRectF(-half - m, -half - m, side + 2 * m, side + 2 * m));
    }
    return r;
}

// Draws in page units through whichever surface it is given, so flat and bent pages share this
// code. Paper goes first, and the text last, once `keepOut` holds every grid.
void DrawPage(PageSurface& surface, const SceneOptions& o, double side, const QRectF& visible) {
    const double half = side / 2;
    if (o.onDesk && o.print != ScenePrint::BareDesk) {
        const double m = o.paperMargin * side;
        surface.FillRect(QRectF(-half - m, -half - m, side + 2 * m, side + 2 * m), Ink(o.paperTint, kPaper));
    }

    const QFont font = GivensFont(o);
    const DigitShapes shapes = MakeDigitShapes(font);
    std::vector<QRectF> keepOut;
    const double gap = 0.08 * side;
    // The clearance is larger above the grid, 2.2 gaps against one on the other sides, to leave
    // room for the headline, whose baseline lies one gap above the grid.
    keepOut.push_back(QRectF(-half - gap, -half - 2.2 * gap, side + 2 * gap, side + 3.2 * gap));

    if (o.print == ScenePrint::Sudoku) {
        QFont pencilFont = font;
        pencilFont.setWeight(QFont::Normal);
        pencilFont.setItalic(false);
        // An empty set of shapes is enough without pencilled cells, because PuzzleGrid then leaves
        // the candidate list empty and DrawPrintedGrid looks up no pencil shape.
        const DigitShapes pencil = o.pencilCells > 0 ? MakeDigitShapes(pencilFont) : DigitShapes();
        DrawPrintedGrid(surface, PuzzleGrid(o, side), shapes, pencil);
    } else {
        DrawOtherPrint(surface, o, side, visible, shapes);
    }

    // Neighbouring grids: a smaller one to the right, level with the top,
    // and one to the left, level with the bottom.
    const double nside = std::clamp(o.neighbourScale, 0.1, 2.0) * side, ngap = 0.12 * side;
    // Counts above 2 draw two grids, and zero or less draws none.
    for (int k = 0; k < std::min(o.neighbourPuzzles, 2); ++k) {
        PrintedGrid g;
        g.side = nside;
        // With side 100 and scale 0.8, `nside` is 80 and `ngap` 12: the right grid is centred at
        // (102, -10) with its top at -50, the left one at (-102, 10) with its bottom at 50. Page y
        // grows downwards.
        g.centre = k == 0 ? QPointF(half + ngap + nside / 2, -half + nside / 2) : QPointF(-half - ngap - nside / 2, half - nside / 2);
        g.givens = NeighbourGivens(o, k);
        g.ink = g.givenInk = kInk;
        g.thinInk = Ink(o.thinLineInk, kInk);
        g.thinWidth = o.thinLineWidth;
        g.thickWidth = o.thickLineWidth;
        // The second set of shapes is just a required argument here, as a neighbour has no pencil
        // marks.
        DrawPrintedGrid(surface, g, shapes, shapes);
        keepOut.push_back(QRectF(g.centre.x() - nside / 2 - gap, g.centre.y() - nside / 2 - gap, nside + 2 * gap, nside + 2 * gap));
    }
    if (o.neighbourText) {
        DrawHeadline(surface, "SUDOKU", -half, -half - gap, 0.6 * gap);
        DrawTextColumns(surface, visible, keepOut, 0.9 * side, side / 24, o.seed);
    }
}

// The shadow edge and the specular spot, placed by the seed near the grid's
// centre (picture coordinates) so that they fall on the cells.
void AddLightOverGrid(QImage& image, const SceneOptions& o, QPointF centre, double side) {
    // Past this point both places are drawn even if one effect is off, so enabling the shadow does
    // not move the highlight. An effect of strength 0 returns without touching the image.
    if (o.shadowEdge <= 0 && o.glareSpot <= 0) return;
    std::mt19937 rng(o.seed * 2246822519u + 61);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const QPointF through = centre + QPointF(0.3 * side * unit(rng), 0.3 * side * unit(rng));
    const double angle = 3.14159265358979 * unit(rng);
    CastShadowEdge(image, o.shadowEdge, through, angle);
    const QPointF spot = centre + QPointF(0.3 * side * unit(rng), 0.3 * side * unit(rng));
    // The core radius lies between 0.07 and 0.13 of the grid's side; the highlight fades to
    // nothing at twice that.
    AddSpecularSpot(image, o.glareSpot, spot, (0.1 + 0.03 * unit(rng)) * side);
}

}  // namespace

// Draws the page, applies the light and camera effects in order, then converts the pixels and
// records the crossings. An empty size or a failed image allocation returns a default scene, so
// callers must check for one.
RenderedScene RenderPuzzleScene(const SceneOptions& o) {
    RenderedScene scene;
    const int bits = o.bitsPerPixel == 32 ? 32 : 24;
    if (o.width <= 0 || o.height <= 0) return scene;
    // The effects read rows as 32-bit QRgb values, so the working image keeps this format whatever
    // depth the frame is to have.
    QImage image(o.width, o.height, QImage::Format_RGB32);
    if (image.isNull()) return scene;

    const bool desk = o.onDesk || o.print == ScenePrint::BareDesk;
    if (desk) {
        PaintDeskTexture(image, o.seed);
        PaintDeskClutter(image, o.deskClutter, o.seed);
    } else {
        image.fill(Ink(o.paperTint, kPaper));  // close up: the paper fills the picture
    }

    const QTransform pose = ScenePoseTransform(o);
    const double side = o.gridFraction * o.height;
    // Picks the page-to-picture mapping. Drawing, the light's centre and the crossings must all
    // use the same one, or the reported corners would not match the drawn lines.
    const bool bent = o.bendDegrees != 0;
    {
        // The enclosing block ends the painter before the effects below write to the pixels
        // directly.
        QPainter painter(&image);
        const QRectF visible = VisiblePage(o, pose, side);
        if (bent) {
            WarpedSurface surface(painter, [&o, side](QPointF p) { return PageToPicture(o, side, p); });
            DrawPage(surface, o, side, visible);
        } else {
            FlatSurface surface(painter, pose);
            DrawPage(surface, o, side, visible);
        }
    }
    // Order matters from here: the light belongs to the scene and is blurred with it, noise comes
    // after the blur so that it is not smoothed away, and JPEG coding comes last so that it acts
    // on the noise too.
    DarkenTowardsCorner(image, o.unevenLight);
    AddLightOverGrid(image, o, bent ? PageToPicture(o, side, QPointF(0, 0)) : pose.map(QPointF(0, 0)), side);
    AddGlare(image, o.glare, o.seed);
    GaussianBlur(image, o.blur);
    AddSensorNoise(image, o.noise, o.seed);
    if (o.jpegQuality > 0) image = JpegRoundTrip(image, o.jpegQuality);

    scene.width = o.width;
    scene.height = o.height;
    scene.bitsPerPixel = bits;
    scene.pixels = ImageToFrameBytes(image, bits);

    // Line r from the bottom of the page, column c from its left.
    for (int r = 0; r <= 9; ++r)
        for (int c = 0; c <= 9; ++c) {
            // Page y grows downwards, so r = 0 starts at +side / 2, the grid's bottom line.
            const QPointF at(-side / 2 + c * side / 9, side / 2 - r * side / 9);
            const QPointF p = bent ? PageToPicture(o, side, at) : pose.map(at);
            // Painter coordinates put pixel centres at halves and count from the top. In a picture
            // 480 high, painter point (0.5, 479.5), the centre of the bottom-left pixel, becomes
            // (0, 0).
            scene.corners[10 * r + c] = {p.x() - 0.5, o.height - 0.5 - p.y()};
        }
    return scene;
}

std::string SceneFaceName(const SceneOptions& o) {
    // QFontInfo describes the font that was matched, whereas the QFont itself would repeat the
    // requested family.
    const QFontInfo info(GivensFont(o));
    return (info.family() + ' ' + info.styleName()).toStdString();
}
