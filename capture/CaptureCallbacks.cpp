// The three capture callbacks: the facility calls them with the capture
// window that installed them.
#include "capture/AviCap.h"
#include "capture/CaptureClock.h"

// Handles each delivered frame with the capture window as context: the header is remembered for
// painting, then the frame is forwarded or its arrival timed.
CaptureDeviceSummary g_deviceSummary{};

int CAviCap::SkippingFrameCallback(void* capture, CaptureWindowHandle window, VIDEOHDR* header) {
    CAviCap& cap = *static_cast<CAviCap*>(capture);
    cap.lastFrameHeader = header;
    if (!cap.frameCallback) return 1;
    const int n = cap.forwardedFrames++;
    // With framesToSkip at 2, frames 0 and 1 are withheld and frame 2 is forwarded.
    if (n >= cap.framesToSkip) cap.frameCallback(window, header);
    return 1;
}

int CAviCap::ForwardingFrameCallback(void* capture, CaptureWindowHandle window, VIDEOHDR* header) {
    CAviCap& cap = *static_cast<CAviCap*>(capture);
    cap.lastFrameHeader = header;
    if (cap.frameCallback) cap.frameCallback(window, header);
    return 1;
}

int CAviCap::TimingFrameCallback(void* capture, CaptureWindowHandle /*window*/, VIDEOHDR* header) {
    CAviCap& cap = *static_cast<CAviCap*>(capture);
    cap.lastFrameHeader = header;
    // Unsigned subtraction stays right across a wrap: 0x10 - 0xFFFFFFF0 is 32 ms.
    cap.grabLatencyMs = timeGetTime() - cap.grabStartTime;
    return 1;
}
