// Reading the 81 cells: extraction, classification, repair.
#include "ocr/CellReader.h"

#include "ocr/CellExtraction.h"
#include "ocr/DigitClassifier.h"

// Cuts each cell out of the monochrome image and classifies it straight into the board; ReadCells
// does this for all 81 cells and then repairs clashes. Without a monochrome image the board stays
// as it was.
void ReadCell(const CAnalysisFrame& frame, CSudokuSolver& board, int row, int col) {
    if (!frame.monoImage) return;
    const MonoView mono{frame.monoImage, frame.width, frame.height};
    const GridPoints& grid = frame.gridPoints;
    const CellQuad cell{grid.at(row, col), grid.at(row, col + 1), grid.at(row + 1, col), grid.at(row + 1, col + 1)};
    CellImage image;
    CellPoint low;
    CellPoint high;
    // A cell that is too small or nearly empty keeps the value and distances already on the board,
    // so the board must be reset before a frame is read.
    if (ExtractCellDigit(mono, cell, image, low, high))
        DigitClassifier::Classify(image, low, high, board.cells[9 * row + col]);
}

void ReadCells(const CAnalysisFrame& frame, CSudokuSolver& board) {
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) ReadCell(frame, board, r, c);
    // Runs after the loops because a clash can only be judged once every cell has its digit and
    // distances.
    board.ResolveConflicts();
}
