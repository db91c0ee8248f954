#include "vision/RobustEngine.h"

#include "vision/RobustSessionState.h"

namespace vision {

RobustSession::RobustSession() : state_(std::make_unique<RobustSessionState>()) {}
RobustSession::~RobustSession() = default;
RobustSession::RobustSession(RobustSession&&) noexcept = default;
RobustSession& RobustSession::operator=(RobustSession&&) noexcept = default;

void RobustSession::Reset() { *state_ = RobustSessionState{}; }

RobustOutcome RunRobustFrame(const FrameView& frame, const RobustDisplay& display,
                             RobustSession& session) {
    (void)frame;
    (void)display;
    (void)session;
    RobustOutcome out;
    out.reason = "no grid";
    return out;
}

}  // namespace vision
