// The page's pose as one projective transform from page to picture coordinates.
#pragma once

#include <QTransform>

#include "scene/PuzzleScene.h"

// Page coordinates: pixels of the untilted picture, origin at the grid's
// centre, y down. Picture coordinates: QPainter's, y down, (0, 0) the top-left
// corner of the top-left pixel. The page is turned in its plane, tilted about
// the camera's vertical and horizontal axes, seen through a pinhole whose focal
// length keeps the scale at the grid's centre, and moved by the offset.
QTransform ScenePoseTransform(const SceneOptions& options);
