// The robust engine behind the pipeline's seam: the view's display switches
// turned into the engine's, its outcome into the pipeline's.
#pragma once

#include "analysis/DisplayOptions.h"
#include "frame/Frame.h"
#include "pipeline/PipelineSession.h"

struct FrameOutcome;

FrameOutcome RunRobustEngine(const FrameView& frame, const DisplayOptions& options, PipelineSession& session);
