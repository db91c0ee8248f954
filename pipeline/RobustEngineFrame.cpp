// The robust engine's frame as a pipeline outcome.
#include "pipeline/RobustEngineFrame.h"

#include "pipeline/FramePipeline.h"
#include "vision/RobustEngine.h"
#include "vision/RobustSessionState.h"

namespace {

// Runs the robust engine for the pipeline: display switches become booleans by comparison with
// zero, the engine works on the frame with the session's state and corrections, and its result is
// copied into a FrameOutcome. Fields filled by the classic stages, such as analysed, givens and
// gridPoints, keep their defaults.
vision::RobustDisplay RobustDisplayOf(const DisplayOptions& o) {
    vision::RobustDisplay d;
    d.blackPixels = o.showBlackPixels != 0;
    d.whiteRectangle = o.showRect != 0;
    d.gridLines = o.showGridLines != 0;
    d.ocr = o.showOcr != 0;
    d.recentSolution = o.showRecentSolution != 0;
    d.finalSolution = o.showFinalSolution != 0;
    return d;
}

}  // namespace

FrameOutcome RunRobustEngine(const FrameView& frame, const DisplayOptions& options, PipelineSession& session) {
    // The engine takes the corrections over its reading and drops them when another page comes into view.
    const vision::RobustOutcome robust =
        vision::RunRobustFrame(frame, RobustDisplayOf(options), session.Robust(), &session.corrections.digits);
    FrameOutcome outcome;
    outcome.engine = Engine::Robust;
    outcome.gridFound = robust.gridFound;
    // An empty givens string means that no cells were read, so the flag is derived from the text.
    outcome.cellsRead = !robust.givens.empty();
    outcome.solved = robust.solved;
    outcome.givensRead = robust.givens;
    outcome.solutionShown = robust.solution;
    for (const cv::Point2f& p : robust.corners) outcome.corners.push_back({p.x, p.y});
    outcome.rotationDegrees = robust.rotationDegrees;
    outcome.reason = robust.reason;
    const vision::RobustSessionState& state = session.Robust().State();
    // Checked after the run, since the run may be what loads the network.
    if (!state.network) outcome.readerError = state.networkError;
    return outcome;
}
