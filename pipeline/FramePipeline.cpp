// The per-frame pipeline: checks a frame, then runs the engine's stages on it in order.
#include "pipeline/FramePipeline.h"

#include <climits>
#include <new>

#include "pipeline/FrameAnalyzer.h"
#include "pipeline/ReadingOrder.h"
#include "pipeline/RobustEngineFrame.h"

namespace {

// Stages index pixels and their 4-byte work entries with 32-bit integers.
constexpr size_t kMaxPixels = INT_MAX / 4;

bool FitForAnalysis(const FrameView& frame) {
    if (frame.bitsPerPixel != 24 && frame.bitsPerPixel != 32) return false;
    if (frame.width < 0 || frame.height < 0 || frame.data == nullptr) return false;
    const size_t bytesPerPixel = static_cast<size_t>(frame.bitsPerPixel / 8);
    const size_t w = static_cast<size_t>(frame.width), h = static_cast<size_t>(frame.height);
    if (h != 0 && w > kMaxPixels / h) return false;
    if (frame.rowBytes != 0 && frame.rowBytes != w * bytesPerPixel) return false;  // padded rows
    return frame.byteCount >= w * h * bytesPerPixel;
}

// The corrected cells replace what was read; the board is then accepted as
// a read one is: more than 11 givens, none in conflict.
bool ApplyCorrections(const CellCorrections& corrections, CSudokuSolver& solver) {
    for (int cell = 0; cell < 81; ++cell) {
        const int digit = corrections.digits[static_cast<size_t>(cell)];
        if (digit < 0 || digit > 9) continue;
        // Reading order counts rows from the top; boards from the bottom.
        solver.cells[9 * (8 - cell / 9) + cell % 9].value = digit;
    }
    return solver.HasEnoughGivens() != 0;
}

// The classic stages, each a call into its folder through the analyzer:
// black and white, rotation and grid (analysis/), the cells (ocr/, repaired
// by solver/), solving and the history (solver/), the chosen solution
// painted (overlay/).
void RunClassicStages(const FrameView& frame, const DisplayOptions& options, ClassicSession& session,
                      const CellCorrections& corrections, FrameOutcome& outcome) {
    if (!FitForAnalysis(frame)) return;
    CFrameAnalyzer analyzer(frame.bitsPerPixel, frame.data, frame.width, frame.height, &options, session);
    if (analyzer.monoImage == nullptr) return;
    try {
        // The first stage allocates before it paints, so a frame too large for
        // its work buffers stays as it was.
        analyzer.ConvertToMono();
    } catch (const std::bad_alloc&) {
        return;
    }
    outcome.analysed = true;

    // A later stage that runs out of memory fails like any other: the chain
    // ends there (a grid search failing so counts as a rejection), and the
    // chosen solution is still drawn.
    try {
        outcome.rotationFound = analyzer.DetectRotation(outcome.rotation);
    } catch (const std::bad_alloc&) {
        outcome.rotationFound = false;
    }
    if (outcome.rotationFound) {
        try {
            outcome.gridFound = analyzer.LocateGrid(outcome.rotation.angle);
        } catch (const std::bad_alloc&) {
            session.solutionHistory.Decay();
            outcome.gridFound = false;
        }
    }
    if (outcome.gridFound) {
        outcome.givensAccepted = analyzer.ReadAllCells() != 0;
        if (corrections.Any()) outcome.givensAccepted = ApplyCorrections(corrections, analyzer.solver);
        analyzer.solver.CopyValues(outcome.givens);
        outcome.cellsRead = true;
        if (outcome.givensAccepted) outcome.solved = analyzer.SolvePuzzle() != 0;
    }
    analyzer.DrawFinalSolution();
    outcome.gridPoints = analyzer.gridPoints;
}

// What a person reads of the classic outcome: boards in reading order, the
// outer grid points in picture coordinates, the reason in words.
void DescribeClassicOutcome(const FrameView& frame, const ClassicSession& session, FrameOutcome& outcome) {
    if (outcome.rotationFound) outcome.rotationDegrees = outcome.rotation.angle;
    if (outcome.cellsRead) outcome.givensRead = BoardInReadingOrder(outcome.givens, '.');
    for (int v : session.FinalSolution)
        if (v != 0) {
            outcome.solutionShown = BoardInReadingOrder(session.FinalSolution, '.');
            break;
        }
    if (outcome.gridFound) {
        // Grid line 9 is the top of the picture; frame rows count from the bottom.
        const GridPoints& g = outcome.gridPoints;
        for (const FramePoint& p : {g.at(9, 0), g.at(9, 9), g.at(0, 9), g.at(0, 0)})
            outcome.corners.push_back(
                {static_cast<float>(p.x), static_cast<float>(static_cast<double>(frame.height) - 1 - p.y)});
    }
    outcome.reason = !outcome.gridFound       ? "no grid"
                     : !outcome.givensAccepted ? "too few givens"
                     : !outcome.solved         ? "no solution"
                                               : "";
}

FrameOutcome RunClassicFrame(const FrameView& frame, const DisplayOptions& options, ClassicSession& session,
                             const CellCorrections& corrections) {
    FrameOutcome outcome;
    outcome.engine = Engine::Classic;
    RunClassicStages(frame, options, session, corrections, outcome);
    DescribeClassicOutcome(frame, session, outcome);
    return outcome;
}

}  // namespace

FrameOutcome RunFramePipeline(const FrameView& frame, const DisplayOptions& options, Engine engine,
                              PipelineSession& session) {
    // The robust engine's own road is vision::RunRobustFrame.
    if (engine == Engine::Robust) return RunRobustEngine(frame, options, session);
    return RunClassicFrame(frame, options, session.classic, session.corrections);
}
