// All the state that outlives a frame, for both engines. The view owns one
// from before its first frame to its end; the command-line tool makes one per
// image; tests make their own.
#pragma once

#include <memory>

#include "pipeline/CellCorrections.h"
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
    // What a person corrected; the robust engine drops them once another
    // page comes into view, the view clears them for the classic one.
    CellCorrections corrections;
    vision::RobustSession& Robust() { return *robust_; }

    // Back to the state before the first frame, for both engines.
    void Clear();

private:
    // Behind a pointer: OpenCV's headers stay out of everything that holds a session.
    std::unique_ptr<vision::RobustSession> robust_;
};
