// Frame delivery of the V4L2 driver: dequeue from the fake camera, convert
// YUYV, copy bottom-up, hand the frame to a callback.
#include <benchmark/benchmark.h>

#include <functional>

#include "../tests/capture/FakeV4l2Device.h"
#include "capture/v4l2/V4l2DriverList.h"

namespace {

// Times one frame's way from the fake camera through the V4L2 driver to a callback. The driver is
// probed, opened and set to 24 bits outside the timed loop; each iteration then makes one frame
// available, reads it into a buffer reused throughout and passes it on. A failed setup or read
// ends the benchmark with an error instead of a time.
void BM_DeliverFrame(benchmark::State& state, int width, int height) {
    auto camera = std::make_shared<FakeCamera>();
    camera->sizes = {{uint32_t(width), uint32_t(height)}};
    camera->fillFrames = false;
    auto driver = ProbeV4l2Node("/dev/video0", [camera](const std::string&) {
        return std::make_unique<FakeV4l2Device>(camera);
    });
    if (!driver || !driver->Open() || !driver->SetFormat({width, height, 24, 0})) {
        state.SkipWithError("fake camera did not open");
        return;
    }
    std::vector<uint8_t> frame(driver->Format().FrameBytes());
    int64_t sum = 0;
    const std::function<void(const uint8_t*)> callback = [&sum](const uint8_t* p) { sum += p[0]; };
    for (auto _ : state) {
        // Inside the timed part, one delivery for each read, so ReadFrame has a frame to take.
        camera->DeliverFrames(1);
        if (!driver->ReadFrame(frame.data(), frame.size())) {
            state.SkipWithError("no frame");
            break;
        }
        callback(frame.data());
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_DeliverFrame, 640x480, 640, 480)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeliverFrame, 1920x1080, 1920, 1080)->Unit(benchmark::kMillisecond);
