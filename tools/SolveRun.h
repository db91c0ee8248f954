// Runs the per-frame pipeline over an image's frames or a camera's, as the view would.
#pragma once

#include <string>

#include "analysis/DisplayOptions.h"
#include "frame/Frame.h"
#include "pipeline/Engine.h"
#include "pipeline/FramePipeline.h"

struct FrameRun {
    FrameOutcome last;     // outcome of the last frame
    double lastMs = 0;     // its time in milliseconds
    Frame lastFrame;  // the last frame with everything painted into it
    int framesRun = 0;
};

// Runs `frames` frames, each a fresh copy of the image, in a session of their
// own: every image starts afresh, the history carries over from frame to frame.
FrameRun RunImageFrames(const Frame& image, int frames, const DisplayOptions& options, Engine engine);

// Runs every frame the camera source delivers (up to `frames`), `bitsPerPixel`
// deep. False with a reason in `error` when the source cannot be opened,
// refuses the depth or delivers nothing.
bool RunCameraSourceFrames(const std::string& source, int frames, int bitsPerPixel, const DisplayOptions& options,
                           Engine engine, FrameRun& run, std::string& error);
