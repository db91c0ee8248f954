// Reading the cells of a fitted grid into the board: each cell cut out and
// classified, then clashing givens repaired.
#pragma once

#include "analysis/AnalysisFrame.h"
#include "solver/SudokuSolver.h"

// Cell (row, col), counted from the bottom-left, into board cell 9 * row + col.
void ReadCell(const CAnalysisFrame& frame, CSudokuSolver& board, int row, int col);

// Every cell, then one pass of conflict repair.
void ReadCells(const CAnalysisFrame& frame, CSudokuSolver& board);
