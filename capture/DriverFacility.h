// The standard capture facility: capture windows over a list of drivers,
// each window's preview on a timer of the user-interface thread.
#pragma once

#include <map>
#include <memory>

#include "capture/CaptureFacility.h"

class DriverFacility : public CaptureFacility {
public:
    explicit DriverFacility(CaptureDriverList drivers);
    ~DriverFacility() override;

    CaptureWindowHandle CreateCaptureWindow(const char* windowName, uint32_t style, int x, int y, int width,
                                            int height, QWidget* parent, int id, QWidget* window) override;
    void DestroyCaptureWindow(CaptureWindowHandle window) override;
    bool IsWindow(CaptureWindowHandle window) const override;
    int GetDriverDescription(int index, char* name, int nameSize, char* version, int versionSize) override;
    int DriverConnect(CaptureWindowHandle window, int index) override;
    int DriverDisconnect(CaptureWindowHandle window) override;
    int DriverGetCaps(CaptureWindowHandle window, uint32_t size, CAPDRIVERCAPS* caps) override;
    int GetStatus(CaptureWindowHandle window, uint32_t size, CAPSTATUS* status) override;
    int GetSequenceSetup(CaptureWindowHandle window, uint32_t size, CAPTUREPARMS* parms) override;
    int SetSequenceSetup(CaptureWindowHandle window, uint32_t size, const CAPTUREPARMS* parms) override;
    int GetVideoFormat(CaptureWindowHandle window, uint16_t size, BITMAPINFO* format) override;
    int SetVideoFormat(CaptureWindowHandle window, uint16_t size, const BITMAPINFO* format) override;
    int SetPreview(CaptureWindowHandle window, int on) override;
    int SetPreviewRate(CaptureWindowHandle window, int milliseconds) override;
    int SetCallbackFrame(CaptureWindowHandle window, CaptureCallback callback, void* context) override;
    int SetCallbackVideoStream(CaptureWindowHandle window, CaptureCallback callback, void* context) override;
    int GrabFrame(CaptureWindowHandle window) override;
    int DlgVideoFormat(CaptureWindowHandle window) override;
    int DlgVideoSource(CaptureWindowHandle window) override;
    int DlgVideoDisplay(CaptureWindowHandle window) override;
    void PaintCaptureWindow(CaptureWindowHandle window, QPainter& painter) override;
    std::string FrameProblem(CaptureWindowHandle window) override;

    // One preview tick now, as the timer would run it (also when the preview
    // is off); for tests and tools that drive frames without waiting.
    void PreviewTick(CaptureWindowHandle window);
    // Whether the window's preview timer runs, and at which interval.
    bool PreviewRunning(CaptureWindowHandle window) const;
    int PreviewInterval(CaptureWindowHandle window) const;
    // How long GrabFrame waits for a frame before it gives up: long enough
    // for a camera's first frame after it starts streaming, short enough that
    // the ten grabs of the buffer search on a silent camera end in seconds.
    static constexpr uint32_t kGrabTimeoutMs = 500;

    // A driver listed after the facility was made (a camera plugged in
    // since); false when ten are listed already.
    bool AddDriver(std::unique_ptr<CaptureDriver> driver);
    // The drivers as listed: index = driver index.
    int DriverCount() const { return static_cast<int>(drivers_.size()); }
    const CaptureDriver* Driver(int index) const;

    struct Window;

private:
    Window* Find(CaptureWindowHandle window) const;
    // The window when its driver is connected and has not vanished.
    Window* Live(CaptureWindowHandle window);
    void ReleaseConnection(Window& w);
    void UpdatePreviewTimer(Window& w);
    bool TakeFrame(Window& w);
    int ShowDialog(CaptureWindowHandle window, int which);

    CaptureDriverList drivers_;
    std::map<CaptureWindowHandle, std::unique_ptr<Window>> windows_;
};
