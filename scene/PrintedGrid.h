// A printed Sudoku-style grid on a page: shaded boxes, coloured patches, cell
// and box lines, the givens and pencilled candidates.
#pragma once

#include <QColor>
#include <QPointF>
#include <string>
#include <vector>

#include "scene/DigitShapes.h"
#include "scene/PageSurface.h"

struct PrintedGrid {
    QPointF centre;          // page coordinates
    double side = 0;
    int cells = 9;           // cells along a side
    int boxColumns = 3;      // a box's width and height, in cells
    int boxRows = 3;
    std::string givens;      // cells * cells chars, reading order, '1'..'9' printed
    QColor ink, thinInk, givenInk;
    double thinWidth = 0.03, thickWidth = 0.085;  // shares of a cell
    double digitHeight = 0.6;                     // share of a cell
    QColor boxShade;         // invalid: none
    std::string patches;     // per cell: a patch colour index '1'..'3', other: none
    std::vector<std::string> pencil;  // per cell: the candidates pencilled in, e.g. "37"
};

void DrawPrintedGrid(PageSurface& surface, const PrintedGrid& grid, const DigitShapes& givenShapes,
                     const DigitShapes& pencilShapes);
