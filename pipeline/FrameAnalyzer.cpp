// The analyzer's members: each a call into the stage's folder, with the
// session's part where state outlives the frame.
#include "pipeline/FrameAnalyzer.h"

#include <cstring>

#include "ocr/CellReader.h"
#include "overlay/DigitOverlay.h"

// Takes one frame from finding the grid through reading the cells to solving and painting, with
// the board in solver and whatever outlives the frame in session. LocateGrid comes first, since
// reading and drawing both use the fitted grid points; ReadAllCells then fills the board that
// SolvePuzzle works on. DrawFinalSolution paints from the session, so it can show a solution found
// in an earlier frame.
CFrameAnalyzer::CFrameAnalyzer(int32_t bits, uint8_t* data, int32_t w, int32_t h, const DisplayOptions* opts,
                               ClassicSession& s)
    : CAnalysisFrame(bits, data, w, h, opts), session(s) {
    solver.Reset();
}

// Without a caller's session the analyzer makes a fresh one, so its history and search state start
// empty.
CFrameAnalyzer::CFrameAnalyzer(int32_t bits, uint8_t* data, int32_t w, int32_t h, const DisplayOptions* opts)
    : CAnalysisFrame(bits, data, w, h, opts),
      session(*new ClassicSession),
      ownSession_(&session) {
    solver.Reset();
}

bool CFrameAnalyzer::LocateGrid(int32_t angle) {
    if (FindGrid(angle)) return true;
    // Only a frame without a grid decays the history here; a found grid returns before this.
    session.solutionHistory.Decay();
    return false;
}

void CFrameAnalyzer::ReadCell(int row, int col) { ::ReadCell(*this, solver, row, col); }

int CFrameAnalyzer::ReadAllCells() {
    ReadCells(*this, solver);
    // Shown before the check, so a rejected board is still seen.
    if (options->showOcr) {
        // Cells with value 0 are skipped, as no digit was read there.
        for (int r = 8; r >= 0; --r)
            for (int c = 0; c < 9; ++c)
                if (const int value = solver.cells[9 * r + c].value) DrawDigit(r, c, kOcrColour, value);
    }
    return solver.HasEnoughGivens();
}

void CFrameAnalyzer::DrawDigit(int row, int col, int colour, int digit) {
    ::DrawDigit(*this, row, col, colour, digit);
}

int CFrameAnalyzer::SolvePuzzle() {
    // Stays all 0 when the solve fails, and DrawDigit paints nothing for 0, so the recent solution
    // display then adds no digits.
    int solution[81] = {};
    int result = 0;
    // Any result other than 1 leaves the session's solution and history as they were, so the last
    // shown solution survives a badly read frame.
    if (solver.Solve(session.search) == 1) {
        solver.CopyValues(solution);
        std::memcpy(session.FinalSolution, solution, sizeof solution);
        // The history works on the session's array and not on the local one, so the recent display
        // below still paints this frame's own solution even if the history chooses another.
        session.solutionHistory.AddAndChoose(session.FinalSolution);
        result = 1;
    }
    if (options->showRecentSolution) {
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) DrawDigit(r, c, kSolutionColour, solution[9 * r + c]);
    }
    return result;
}

void CFrameAnalyzer::DrawFinalSolution() {
    if (!options->showFinalSolution) return;
    // Before the first solve the array is all 0, so these calls paint nothing.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) DrawDigit(r, c, kSolutionColour, session.FinalSolution[9 * r + c]);
}
