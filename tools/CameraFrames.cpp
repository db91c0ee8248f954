// Camera frames for ninelight-solve: connects driver 0 of the --camera source
// through the capture window, as the application does, and collects preview
// frames from the frame callback.
#include "tools/CameraFrames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "capture/AviCap.h"
#include "capture/CaptureFacility.h"
#include "capture/DriverFacility.h"
#include "capture/DriverFactory.h"

namespace {

// A camera that delivers nothing for this long is given up on.
constexpr int kNoFrameTimeoutMs = 5000;
// How often the wait looks at the camera (gone?) and the clock between frames.
constexpr int kCheckIntervalMs = 100;

// What one run has taken so far.
struct CameraRun {
    CAviCap* capture = nullptr;
    const std::function<void(const FrameView&)>* onFrame = nullptr;
    int wanted = 0;
    int taken = 0;
    QEventLoop* loop = nullptr;

    int OnCameraFrame(VIDEOHDR* header) {
        FrameView frame;
        // As the view does for every frame: the format is read afresh.
        if (taken >= wanted || !capture->DeliveredFrame(header, frame)) return 1;
        ++taken;
        (*onFrame)(frame);
        if (taken >= wanted && loop) loop->quit();
        return 1;
    }
};

// The connected camera's frames made `bits` deep, at the size it delivers;
// false when it does not take that depth.
bool SetDepth(CAviCap& capture, int bits) {
    if (!capture.format) return false;
    const BITMAPINFOHEADER& now = capture.format->bmiHeader;
    if (now.biBitCount == bits) return true;
    const FormatBlock wanted = capture.MakeFormatHeader(bits, now.biWidth, now.biHeight);
    return capture.SetVideoFormat(wanted.get()) && capture.format && capture.format->bmiHeader.biBitCount == bits;
}

}  // namespace

bool RunCameraFrames(const std::string& source, int frames, int bitsPerPixel,
                     const std::function<void(const FrameView&)>& onFrame, std::string& error) {
    error.clear();
    if (frames < 1) {
        error = "the number of frames must be at least 1";
        return false;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        error = "the frame depth must be 24 or 32 bits";
        return false;
    }
    if (!QCoreApplication::instance()) {
        error = "camera sources need an application object";
        return false;
    }
    std::string why;
    CaptureDriverList drivers = MakeCaptureDrivers(source, &why);
    if (!why.empty()) {
        error = why;
        return false;
    }
    if (drivers.empty()) {
        error = "no camera: the source '" + source + "' lists no driver";
        return false;
    }
    CaptureDriver* first = drivers[0].get();
    const std::string name = first->Name();
    InstallCaptureFacility(CreateDriverFacility(std::move(drivers)));

    bool ok = false;
    {
        QWidget host;  // never shown: the tool has no window
        host.resize(640, 480);
        CAviCap capture;
        CameraRun run{&capture, &onFrame, frames, 0};
        if (!capture.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, QRect(0, 0, 640, 480), &host, 1)) {
            error = "cannot create the capture window";
        } else if (!capture.ConnectDriver(-1)) {
            const std::string reason = CaptureDriverError(*first);
            error = reason.empty() ? "cannot connect to " + name : reason;
        } else if (!SetDepth(capture, bitsPerPixel)) {
            const std::string reason = CaptureDriverError(*first);
            error = name + " does not deliver " + std::to_string(bitsPerPixel) + "-bit frames" +
                    (reason.empty() ? "" : " (" + reason + ")");
            capture.Disconnect();
        } else {
            capture.SetPreviewRate(100);
            capture.SetPreview(true);
            capture.SetFrameCallback([&run](CaptureWindowHandle, VIDEOHDR* header) { return run.OnCameraFrame(header); });
            // The loop sleeps until the preview timer or the check wakes it:
            // waiting is blocking, not asking for events again and again.
            QEventLoop loop;
            run.loop = &loop;
            QElapsedTimer sinceFrame;
            sinceFrame.start();
            int seen = 0;
            QTimer check;
            check.setInterval(kCheckIntervalMs);
            QObject::connect(&check, &QTimer::timeout, [&] {
                if (run.taken != seen) {
                    seen = run.taken;
                    sinceFrame.restart();
                }
                if (run.taken >= frames || first->IsGone() || sinceFrame.elapsed() >= kNoFrameTimeoutMs) loop.quit();
            });
            check.start();
            if (run.taken < frames) loop.exec();
            check.stop();
            run.loop = nullptr;
            capture.SetFrameCallback(nullptr);
            capture.SetPreview(false);
            if (run.taken >= frames) {
                ok = true;
            } else {
                // Also says why frames were dropped by a camera that is still there.
                const std::string reason = CaptureDriverError(*first);
                error = name + (reason.empty() ? "" : " (" + reason + ")") + ": " + std::to_string(run.taken) +
                        " of " + std::to_string(frames) + " frames arrived";
            }
            capture.Disconnect();
        }
    }
    // Releases the camera now rather than at exit.
    InstallCaptureFacility(CreateDriverFacility({}));
    return ok;
}
