// The per-frame analysis object of the classic engine: the frame under
// analysis with its board, and the state that outlives the frame borrowed
// from a session. Each member is a short call into the stage's folder. One
// exists per frame.
#pragma once

#include <memory>

#include "analysis/AnalysisFrame.h"
#include "pipeline/ClassicSession.h"
#include "solver/SudokuSolver.h"

class CFrameAnalyzer : public CAnalysisFrame {
public:
    // Frame: width x height pixels of 24 or 32 bits, rows bottom-up with no
    // padding, blue first. The frame, options and session are borrowed.
    CFrameAnalyzer(int32_t bitsPerPixel, uint8_t* frameData, int32_t width, int32_t height,
                   const DisplayOptions* options, ClassicSession& session);
    // With a session of its own that ends with the analyzer (tests and
    // benchmarks of single stages).
    CFrameAnalyzer(int32_t bitsPerPixel, uint8_t* frameData, int32_t width, int32_t height,
                   const DisplayOptions* options);

    // White rectangle, then grid fitting; false (after decaying the solution
    // history) when the grid is rejected.
    bool LocateGrid(int32_t angle);

    // Digit recognition.
    void ReadCell(int row, int col);
    // Every cell read and repaired, the digits shown when OCR is on; 1 when
    // the givens are conflict-free and more than 11.
    int ReadAllCells();

    // Overlay and the solving step.
    void DrawDigit(int row, int col, int colour, int digit);
    // Solves the board; a solution becomes FinalSolution after it has been
    // counted in the history, which hands back the most frequent one.
    int SolvePuzzle();
    void DrawFinalSolution();

    CSudokuSolver solver;
    ClassicSession& session;

private:
    std::unique_ptr<ClassicSession> ownSession_;
};
