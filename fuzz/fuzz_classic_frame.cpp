// The per-frame pipeline with the classic engine over frames whose size,
// depth, layout, pixels and display switches come from the input; one
// session per input, carried over the input's frames.
#include "FuzzFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return RunFuzzFrames(data, size, Engine::Classic);
}
