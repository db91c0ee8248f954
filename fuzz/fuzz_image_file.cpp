// The image loader over a file's bytes: whatever the bytes, a frame of the
// stated size or a refusal with a reason.
#include <QGuiApplication>

#include <cstdlib>

#include "imageio/ImageFile.h"

namespace {
// Large pictures are the same code at a size that only costs memory.
constexpr long long kFuzzMaxPixels = 4'000'000;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);  // image plugins and painting need one
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int bits : {24, 32}) {
        Frame frame;
        std::string error;
        if (DecodeImageFrame(data, size, bits, frame, error, kFuzzMaxPixels)) {
            const size_t expected = size_t(frame.width) * size_t(frame.height) * size_t(bits / 8);
            if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() != expected) std::abort();
        } else if (error.empty()) {
            std::abort();  // every refusal says why
        }
        if (size > 0 && data[0] & 1) break;  // both depths for half the inputs
    }
    return 0;
}
