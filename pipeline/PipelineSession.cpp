// The session's robust part is made and dropped where its type is known.
#include "pipeline/PipelineSession.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "vision/RobustEngine.h"
#include "vision/RobustSessionState.h"

namespace {

// NINELIGHT_MODEL names another digit model than the one built in (a
// retrained one, or a copy where the sources are not).
void ChooseModel(vision::RobustSession& robust) {
    const char* path = std::getenv("NINELIGHT_MODEL");
    if (path && *path) robust.State().modelPath = path;
}

}  // namespace

PipelineSession::PipelineSession() : robust_(std::make_unique<vision::RobustSession>()) { ChooseModel(*robust_); }

PipelineSession::~PipelineSession() = default;

void PipelineSession::Clear() {
    classic.Clear();
    corrections.Clear();
    // Afresh, but with the model it was given.
    std::string model = std::move(robust_->State().modelPath);
    robust_->Reset();
    robust_->State().modelPath = std::move(model);
}
