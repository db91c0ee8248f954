// Whether a rectified candidate shows a Sudoku's line structure: ten lines
// each way at the ninths, box lines every third heavier than the cell
// lines, nothing line-like halfway between them. So a calendar, a
// chessboard, graph paper, a page of text or a 6 x 6 puzzle is never taken
// for one.
#pragma once

#include "vision/Lattice.h"
#include "vision/LatticeFit.h"

namespace vision {

// The line evidence alone: every line there (one side of the border may
// fade) and few line pieces halfway between lines.
bool LooksLikeSudoku(const LineEvidence& ev);

// All four sides of the border and the box lines clear, each on at least
// seven of its nine pieces.
bool FrameWhole(const LineEvidence& ev);

// The same, but with more pieces halfway between lines than LooksLikeSudoku
// allows, still far fewer than a finer grid's: bold digits' strokes beside
// faint cell lines look like such pieces. Only for a candidate whose border
// and box lines all show clearly; NoLinesHalfway must then decide.
bool LooksLikeSudokuBesideStrokes(const LineEvidence& ev);

// No line runs halfway between two lines of the grid: on at most three of
// the nine segments of any such line is the picture darker along most of
// the segment than a quarter of a cell to either side. A digit's stroke
// darkens one cell, and a row or column holds each digit once; a finer
// grid's line (graph paper, a 6 x 6 puzzle) darkens them all.
bool NoLinesHalfway(const RectifiedGrid& grid, const LineEvidence& ev);

// The same where one or both sides of the border lie within a quarter of a
// cell of the picture's edge, or beyond it (a grid filling the frame, or cut
// by it): there the border may not show at all (the rectification repeats
// the edge row), so each such side is excused when the cell and box lines
// run clear up to it: the line beside it whole, every crossing line's piece
// next to it there. The other sides as LooksLikeSudoku asks.
bool LooksLikeSudokuAtEdges(const RectifiedGrid& grid, const LineEvidence& ev, cv::Size picture);

// How many of the 81 cells hold print in their middle (a digit): the grey
// there varies well beyond the paper's noise, against the lines' darkness.
int FilledCells(const RectifiedGrid& grid, const LineEvidence& ev);

// Border and box lines all there, only cell lines missing: what lines a
// pixel thin look like in the reduced picture (their contrast halved, or
// gone with the rows the reduction skips), worth a look in the full one.
bool ThinLinesLost(const LineEvidence& ev);

// Worth measuring the lines again against the paper beside them (and then
// taken only with the frame whole): the frame whole with the cell lines
// faint (the box lines and digits darken the mean a faint line is measured
// against), or most of the structure there with a few lines short of their
// pieces (a light step along a line, a fold's shadow or a shadow's edge,
// lifts that mean).
bool WorthMeasuringBesideLines(const LineEvidence& ev);

// Whether a fitted lattice's cells are even along every line: seen square
// through its own four corners, no cell narrower than 0.7 of the median
// cell along the same line. A corner fitted onto the cell line beside the
// border, a row or column off, squeezes the lattice's other lines into the
// cells there while they still run smoothly; a tilted page's cells are even
// so seen, and a bent page's narrow to about 0.8 at most.
bool CellsEvenAlongLines(const Lattice& l);

}  // namespace vision
