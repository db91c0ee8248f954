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

// A page point through the same turn, tilt and pinhole as ScenePoseTransform,
// with the page first curled round its cylinder (SceneOptions::bendDegrees,
// grid side `side`). Far from the grid, beyond 80 degrees round the cylinder,
// the page leaves it along the tangent rather than curling behind.
QPointF PageToPicture(const SceneOptions& options, double side, QPointF page);
