// Accepted sizes of the demo camera and the nearest-size rule.
#include "capture/demo/DemoFormats.h"

#include <algorithm>
#include <cstdint>

namespace {

// Picks the accepted size nearest to a request by scanning every candidate for the least area
// outside the overlap.
constexpr int kMinWidth = 60;
constexpr int kMaxWidth = 1280;

// For a request of 320 x 200, 320 x 240 scores 12800 but 280 x 210 scores 10800 and wins.
uint64_t Distance(int w, int h, int rw, int rh) {
    const uint64_t overlap = uint64_t(std::min(w, rw)) * uint64_t(std::min(h, rh));
    return uint64_t(w) * uint64_t(h) + uint64_t(rw) * uint64_t(rh) - 2 * overlap;
}

}  // namespace

CaptureFormat NearestDemoFormat(const CaptureFormat& requested) {
    CaptureFormat f;
    f.bitsPerPixel = requested.bitsPerPixel == 32 ? 32 : 24;
    f.compression = 0;
    // Keeps a negative size from wrapping to a huge unsigned area.
    const int rw = std::max(requested.width, 1), rh = std::max(requested.height, 1);
    uint64_t best = UINT64_MAX;
    auto consider = [&](int w, int h) {
        const uint64_t d = Distance(w, h, rw, rh);
        if (d < best) {
            best = d;
            f.width = w;
            f.height = h;
        }
    };
    for (int w = kMinWidth; w <= kMaxWidth; w += 20) consider(w, w * 3 / 4);
    consider(384, 288);
    consider(768, 576);
    return f;
}
