// Renders a printed puzzle page as a camera would see it: white paper with
// the 9 x 9 grid and its givens, at any pose, flat or bent, close up or lying
// on a desk, with what surrounds a puzzle in a newspaper and what a camera
// adds. The frame comes out as the capture layer delivers it (bottom-up BGR,
// 24 or 32 bits), with the exact grid crossings it drew. Every option at its
// default draws the page exactly as before it existed.
#pragma once

#include <cstdint>
#include <string>

#include "frame/Frame.h"

// What is printed where the puzzle would be: the puzzle, or a page that must
// not be taken for one.
enum class ScenePrint {
    Sudoku,      // the 9 x 9 grid and its givens
    Blank,       // paper only
    Text,        // a page of text columns
    Chessboard,  // 8 x 8 squares in a frame
    Calendar,    // a month table: weekday header, 7 columns, 6 weeks
    GraphPaper,  // fine lines, a bolder one every fifth
    Sudoku6,     // a 6 x 6 puzzle (boxes of 2 x 3)
    BareDesk,    // no paper at all (implies onDesk)
};

struct SceneOptions {
    int width = 640;
    int height = 480;
    int bitsPerPixel = 24;             // 24 or 32
    std::string givens;                // 81 chars, reading order (top row first), '.' or '0' = empty
    std::string fontFamily = "URW Gothic";
    bool bold = true;
    bool onDesk = false;               // false: paper fills the picture; true: smaller page on a darker desk
    double gridFraction = 0.7;         // grid height as a share of the frame height
    double rotationDegrees = 0;        // in-plane, positive = counter-clockwise on screen
    double tiltX = 0;                  // perspective tilt about the vertical axis, degrees
    double tiltY = 0;                  // perspective tilt about the horizontal axis, degrees
    double offsetX = 0;                // grid centre offset from the frame centre, share of width
    double offsetY = 0;                // share of height, positive = up on screen
    double noise = 0;                  // standard deviation of pixel noise, grey levels
    double blur = 0;                   // blur radius in pixels
    double unevenLight = 0;            // 0..1: darkening towards one corner
    uint32_t seed = 1;                 // noise seed (also the desk's texture)
    double paperMargin = 0.25;         // on a desk: paper beyond the grid, share of the grid side
    int deskClutter = 0;               // on a desk: other sheets, ruled or with a table, pens, a phone

    ScenePrint print = ScenePrint::Sudoku;
    // The page curls round a cylinder whose axis is the page's vertical (or,
    // bendAboutRows, its horizontal): the arc the grid's side spans, degrees.
    // Positive: the middle bulges towards the camera.
    double bendDegrees = 0;
    bool bendAboutRows = false;
    // Typeface variant of the givens: weight 100..900 (0: bold ? 700 : 400),
    // italic, stretch (0: the face's own; 75 condensed, 62 extra-condensed).
    int fontWeight = 0;
    bool italic = false;
    int fontStretch = 0;
    // Inks as 0xRRGGBB; -1: the page's black ink.
    int32_t givenInk = -1;             // e.g. 0xC81E1E: red givens
    int32_t thinLineInk = -1;          // e.g. 0x8C8C8C: grey cell lines
    double thinLineWidth = 0.03;       // line widths, shares of a cell
    double thickLineWidth = 0.085;
    int32_t boxShade = -1;             // fills the four corner boxes and the centre one
    int patchCells = 0;                // cells (seeded) with a pale coloured patch
    int pencilCells = 0;               // empty cells (seeded) with pencilled candidates in their corners
    bool neighbourText = false;        // text columns around the puzzle and a title above it
    int neighbourPuzzles = 0;          // 1: a smaller grid to the right; 2: and one to the left
    std::string neighbourGivens;       // their givens; "" random sparse ones (81 digits: a solution grid)
    double neighbourScale = 0.8;       // their side, share of the puzzle's
    int jpegQuality = 0;               // 1..100: the frame goes through Qt's JPEG encoder and back
    double glare = 0;                  // 0..1: a soft bright reflection over part of the page
    // A lamp's specular highlight on glossy paper, seeded over the grid: its
    // core, a fifth of the grid across, goes this share (0..1) of the way to
    // white, fading out over as much again.
    double glareSpot = 0;
    // A hard shadow edge (a hand, the camera) across the grid at a seeded
    // place and angle: the shadowed side keeps (1 - shadowEdge) of its light.
    double shadowEdge = 0;
    // Coloured print: the grid's lines (and its cell lines unless
    // thinLineInk says otherwise) and the paper's tint; -1: black, plain paper.
    int32_t gridInk = -1;
    int32_t paperTint = -1;
};

struct ScenePoint {
    double x = 0;
    double y = 0;
};

// The frame as the capture layer delivers it, with the grid it drew.
struct RenderedScene : Frame {
    // Grid crossings (centres of the drawn lines) in frame coordinates, y
    // growing upwards as in GridPoints: corners[10 * r + c], r counted from
    // the lowest line on screen, c from the left. Integer coordinates are
    // pixel centres: the crossing lies in pixel (round(x), round(y)) of the
    // bottom-up frame, i.e. x = xPainter - 0.5, y = height - 0.5 - yPainter.
    // On a bent page the lines curve between crossings; for prints other than
    // a Sudoku, where its crossings would be.
    ScenePoint corners[100];
};

// Needs a QGuiApplication (fonts).
RenderedScene RenderPuzzleScene(const SceneOptions& options);

// The installed face the givens are drawn in, as fontconfig resolved the
// options' family and variant: "Family Style". Needs a QGuiApplication.
std::string SceneFaceName(const SceneOptions& options);
