// The per-frame pipeline: checks a frame, then runs every stage on it in order.
#include "analysis/FramePipeline.h"

#include <climits>
#include <new>

#include "analysis/FrameAnalyzer.h"
#include "solver/SolutionHistory.h"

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

}  // namespace

FrameOutcome RunFramePipeline(const FrameView& frame, const DisplayOptions& options) {
    FrameOutcome outcome;
    if (!FitForAnalysis(frame)) return outcome;
    CFrameAnalyzer analyzer(frame.bitsPerPixel, frame.data, frame.width, frame.height, &options);
    if (analyzer.monoImage == nullptr) return outcome;
    try {
        // The first stage allocates before it paints, so a frame too large for
        // its work buffers stays as it was.
        analyzer.ConvertToMono();
    } catch (const std::bad_alloc&) {
        return outcome;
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
            g_solutionHistory.Decay();
            outcome.gridFound = false;
        }
    }
    if (outcome.gridFound) {
        outcome.givensAccepted = analyzer.ReadAllCells() != 0;
        analyzer.solver.CopyValues(outcome.givens);
        outcome.cellsRead = true;
        if (outcome.givensAccepted) outcome.solved = analyzer.SolvePuzzle() != 0;
    }
    analyzer.DrawFinalSolution();
    outcome.gridPoints = analyzer.gridPoints;
    return outcome;
}
