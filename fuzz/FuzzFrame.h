// Frames whose size, depth, layout and options come from a fuzzer's input:
// any size (zero, negative, 1 x N, up to 1024 on a side), any depth, short or
// padded buffers, and pixels that are the input's bytes, one value, or a
// drawn puzzle grid with digits.
#pragma once

#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "analysis/DisplayOptions.h"
#include "frame/Frame.h"
#include "pipeline/FramePipeline.h"

struct FuzzFrame {
    std::vector<uint8_t> bytes;  // exactly view.byteCount bytes: any read past them is caught
    FrameView view;
    DisplayOptions options;
    int frames = 1;              // how many times the frame is run, on fresh copies
};

FuzzFrame MakeFuzzFrame(FuzzInput& in);

// Runs the input's frame through `engine` its number of times, each on a
// fresh copy, one session per input (so a finding replays alone).
int RunFuzzFrames(const uint8_t* data, size_t size, Engine engine);
