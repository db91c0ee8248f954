// The per-frame pipeline with the robust engine over frames whose size,
// depth, layout, pixels and display switches come from the input; one
// session per input, carried over the input's frames.
#include <algorithm>
#include <vector>

#include "FuzzFrame.h"
#include "pipeline/FramePipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzFrame f = MakeFuzzFrame(in);
    PipelineSession session;  // each input from a fresh history, so a finding replays alone
    const std::vector<uint8_t> original = f.bytes;
    for (int i = 0; i < f.frames; ++i) {
        std::copy(original.begin(), original.end(), f.bytes.begin());
        RunFramePipeline(f.view, f.options, Engine::Robust, session);
    }
    return 0;
}
