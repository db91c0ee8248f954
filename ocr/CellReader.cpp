// Reading the 81 cells: classification, repair, the recognised-digits display, the givens check.
#include "analysis/FrameAnalyzer.h"
#include "ocr/CellExtraction.h"
#include "ocr/DigitClassifier.h"

namespace {
constexpr int kOcrColour = 0x00320A;
}  // namespace

void CFrameAnalyzer::ReadCell(int row, int col) {
    if (!monoImage) return;
    const MonoView mono{monoImage, width, height};
    const CellQuad cell{gridPoints.at(row, col), gridPoints.at(row, col + 1), gridPoints.at(row + 1, col),
                        gridPoints.at(row + 1, col + 1)};
    CellImage image;
    CellPoint low;
    CellPoint high;
    if (ExtractCellDigit(mono, cell, image, low, high))
        DigitClassifier::Classify(image, low, high, solver.cells[9 * row + col]);
}

int CFrameAnalyzer::ReadAllCells() {
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) ReadCell(r, c);

    solver.ResolveConflicts();

    // Shown before the check, so a rejected board is still seen.
    if (options->showOcr) {
        for (int r = 8; r >= 0; --r)
            for (int c = 0; c < 9; ++c)
                if (const int value = solver.cells[9 * r + c].value) DrawDigit(r, c, kOcrColour, value);
    }
    return solver.HasEnoughGivens();
}
