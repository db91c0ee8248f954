// The session's robust part is made and dropped where its type is known.
#include "pipeline/PipelineSession.h"

#include "vision/RobustEngine.h"

PipelineSession::PipelineSession() : robust_(std::make_unique<vision::RobustSession>()) {}

PipelineSession::~PipelineSession() = default;

void PipelineSession::Clear() {
    classic.Clear();
    corrections.Clear();
    robust_->Reset();
}
