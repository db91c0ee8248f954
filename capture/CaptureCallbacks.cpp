// The process-wide capture state and the three capture callbacks.
#include "capture/AviCap.h"
#include "capture/CaptureClock.h"

FrameCallback g_frameCallback = nullptr;
VIDEOHDR* g_lastFrameHeader = nullptr;
uint32_t g_grabStartTime = 0;
uint32_t g_grabLatencyMs = 0;
int g_forwardedFrames = 0;
int g_framesToSkip = 0;
CaptureDeviceSummary g_deviceSummary{};

int SkippingFrameCallback(CaptureWindowHandle window, VIDEOHDR* header) {
    g_lastFrameHeader = header;
    if (!g_frameCallback) return 1;
    const int n = g_forwardedFrames++;
    if (n >= g_framesToSkip) g_frameCallback(window, header);
    return 1;
}

int ForwardingFrameCallback(CaptureWindowHandle window, VIDEOHDR* header) {
    g_lastFrameHeader = header;
    if (g_frameCallback) g_frameCallback(window, header);
    return 1;
}

int TimingFrameCallback(CaptureWindowHandle /*window*/, VIDEOHDR* header) {
    g_lastFrameHeader = header;
    g_grabLatencyMs = timeGetTime() - g_grabStartTime;
    return 1;
}
