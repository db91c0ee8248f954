// Whether a lattice spans the whole grid. A Sudoku's box lines repeat every
// third line, so a lattice a box off (three rows of the grid and three of the
// print beyond it, or the other way round) can pass the line structure; but
// a grid's lines end at its border, and such a lattice's cell lines run on
// beyond one of its borders into the rows it left out.
#pragma once

#include "vision/Lattice.h"
#include "vision/PictureSource.h"

namespace vision {

// False when on some side of the lattice most of its cell and box lines run
// on beyond the border, a cell's length, as clearly as they run inside.
// Sides beyond the picture's edge say nothing.
bool LinesEndAtBorder(const PictureSource& src, const Lattice& l);

}  // namespace vision
