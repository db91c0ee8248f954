// Prints that share a Sudoku's look but are none: each drawn in the square
// the puzzle would take (centre at the page origin, `side` wide).
#pragma once

#include <QRectF>
#include <cstdint>

#include "scene/DigitShapes.h"
#include "scene/PageSurface.h"
#include "scene/PuzzleScene.h"

// Draws options.print unless it is a Sudoku, blank or a bare desk. `page` is
// the part of the page that can be seen, for prints that cover it all.
void DrawOtherPrint(PageSurface& surface, const SceneOptions& options, double side, const QRectF& page,
                    const DigitShapes& digits);
