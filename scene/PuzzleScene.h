// Renders a printed puzzle page as a camera would see it: white paper with
// the 9 x 9 grid and its givens, at any pose, close up or lying on a desk,
// with optional noise, blur and uneven light. The frame comes out as the
// capture layer delivers it (bottom-up BGR, 24 or 32 bits), with the exact
// grid crossings it drew.
#pragma once

#include <cstdint>
#include <string>

#include "frame/Frame.h"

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
    ScenePoint corners[100];
};

// Needs a QGuiApplication (fonts).
RenderedScene RenderPuzzleScene(const SceneOptions& options);
