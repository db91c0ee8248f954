// The robust engine's per-frame entry over frames whose size, depth, layout,
// pixels and display switches come from the input; one session per input,
// carried over the input's frames.
#include <algorithm>
#include <vector>

#include "FuzzFrame.h"
#include "vision/RobustEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    FuzzFrame f = MakeFuzzFrame(in);
    vision::RobustDisplay display;
    display.blackPixels = f.options.showBlackPixels;
    display.whiteRectangle = f.options.showRect;
    display.gridLines = f.options.showGridLines;
    display.ocr = f.options.showOcr;
    display.recentSolution = f.options.showRecentSolution;
    display.finalSolution = f.options.showFinalSolution;
    vision::RobustSession session;
    const std::vector<uint8_t> original = f.bytes;
    for (int i = 0; i < f.frames; ++i) {
        std::copy(original.begin(), original.end(), f.bytes.begin());
        vision::RunRobustFrame(f.view, display, session);
    }
    return 0;
}
