// Frames from a camera source for `ninelight-solve --camera SOURCE`.
#pragma once

#include <functional>
#include <string>

#include "pipeline/FramePipeline.h"

// Connects driver 0 of the source (auto, demo, none, /dev/videoN,
// image:FILE) as the application does, sets its frames' depth to
// `bitsPerPixel` (24 or 32), takes `frames` preview frames through the frame
// callback and calls onFrame with each (the frame may be changed in place;
// it is valid during the call). False with a message in `error` when the
// source cannot be opened, refuses the depth or delivers no frame.
bool RunCameraFrames(const std::string& source, int frames, int bitsPerPixel,
                     const std::function<void(const FrameView&)>& onFrame, std::string& error);
