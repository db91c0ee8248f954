// The classic engine's per-frame pipeline over frames whose size, depth,
// layout, pixels and display switches come from the input.
#include <algorithm>
#include <vector>

#include "FuzzFrame.h"
#include "analysis/FramePipeline.h"
#include "overlay/FinalSolution.h"
#include "solver/SolutionHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzFrame f = MakeFuzzFrame(in);
    // Each input starts from an empty history, so a finding replays alone.
    g_solutionHistory.Clear();
    std::fill(std::begin(FinalSolution), std::end(FinalSolution), 0);
    const std::vector<uint8_t> original = f.bytes;
    for (int i = 0; i < f.frames; ++i) {
        std::copy(original.begin(), original.end(), f.bytes.begin());
        RunFramePipeline(f.view, f.options);
    }
    return 0;
}
