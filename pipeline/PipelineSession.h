// All the state that outlives a frame, for both engines. The view owns one
// from before its first frame to its end; the command-line tool makes one per
// image; tests make their own.
#pragma once

#include "pipeline/ClassicSession.h"

class PipelineSession {
public:
    ClassicSession classic;

    // Back to the state before the first frame.
    void Clear() { classic.Clear(); }
};
