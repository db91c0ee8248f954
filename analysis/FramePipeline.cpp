// Placeholder until the pipeline lands: frames pass unchanged.
#include "analysis/FramePipeline.h"

FrameOutcome RunFramePipeline(const FrameBuffer&, const DisplayOptions&) { return FrameOutcome{}; }
