// The robust engine's frame as a pipeline outcome.
#include "pipeline/RobustFrame.h"

#include "pipeline/FramePipeline.h"

FrameOutcome RunRobustFrame(const FrameView&, const DisplayOptions&, PipelineSession&) {
    FrameOutcome outcome;
    outcome.engine = Engine::Robust;
    outcome.reason = "no grid";
    return outcome;
}
