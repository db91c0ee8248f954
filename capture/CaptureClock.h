// The capture layer's millisecond clock and sleep, behind a seam for tests.
#pragma once

#include <cstdint>
#include <functional>

// Milliseconds of a steady clock (wraps around like a 32-bit counter).
uint32_t timeGetTime();
// Waits the given milliseconds.
void SleepMs(uint32_t milliseconds);

// Replaces the clock and the sleep; empty functions put the real ones back.
struct CaptureClock {
    std::function<uint32_t()> now;
    std::function<void(uint32_t)> sleep;
};
void SetCaptureClock(CaptureClock clock);
