// The capture layer's millisecond clock and sleep, and their test seam.
#include "capture/CaptureClock.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {
// Keeps one replaceable clock for the process; timeGetTime and SleepMs look in it on each call and
// use the standard library where its function is empty.
CaptureClock& Installed() {
    static CaptureClock clock;
    return clock;
}
}  // namespace

uint32_t timeGetTime() {
    if (Installed().now) return Installed().now();
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so only differences between readings are meaningful.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMs(uint32_t milliseconds) {
    if (Installed().sleep) {
        Installed().sleep(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetCaptureClock(CaptureClock clock) { Installed() = std::move(clock); }
