// All the state that outlives a frame, for both engines. The view owns one
// from before its first frame to its end; the command-line tool makes one per
// image; tests make their own.
#pragma once

#include <memory>

#include "pipeline/ClassicSession.h"

namespace vision {
class RobustSession;
}

class PipelineSession {
public:
    PipelineSession();
    ~PipelineSession();
    PipelineSession(const PipelineSession&) = delete;
    PipelineSession& operator=(const PipelineSession&) = delete;

    ClassicSession classic;
    vision::RobustSession& Robust() { return *robust_; }

    // Back to the state before the first frame, for both engines.
    void Clear();

private:
    // Behind a pointer: OpenCV's headers stay out of everything that holds a session.
    std::unique_ptr<vision::RobustSession> robust_;
};
