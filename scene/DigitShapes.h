// Digit and text outlines of the scene's typeface.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <array>

#include "scene/PuzzleScene.h"

// The face of the givens with the options' weight, slant and stretch.
QFont GivensFont(const SceneOptions& options);

// The nine digit outlines at a common scale: every digit as tall as the face
// draws it, each centred on its own bounding box.
struct DigitShapes {
    std::array<QPainterPath, 10> paths;
    double referenceHeight = 1;  // the height of the 8
};

DigitShapes MakeDigitShapes(const QFont& font);
