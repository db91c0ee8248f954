// The capture facility: capture windows, their drivers and the requests the
// capture window makes of them, one method per request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "capture/CaptureDriver.h"
#include "capture/CaptureTypes.h"

class QPainter;
class QWidget;

// Every request answers 0 when it is refused, when the window is not a live
// capture window, or (unless noted) when no driver is connected or the
// connected driver has vanished. Everything runs on the user-interface thread.
class CaptureFacility {
public:
    virtual ~CaptureFacility() = default;

    // capCreateCaptureWindowA. `window` is the widget that becomes the
    // capture window (it is given the name, parent, geometry and, with
    // WS_VISIBLE, shown). The handle ends with DestroyCaptureWindow or with
    // the widget. Returns kNoCaptureWindow on failure.
    virtual CaptureWindowHandle CreateCaptureWindow(const char* windowName, uint32_t style, int x, int y,
                                                    int width, int height, QWidget* parent, int id,
                                                    QWidget* window) = 0;
    // The window's end: disconnects its driver and forgets the handle.
    virtual void DestroyCaptureWindow(CaptureWindowHandle window) = 0;
    virtual bool IsWindow(CaptureWindowHandle window) const = 0;

    // capGetDriverDescriptionA: index 0..9; nonzero while a driver exists
    // there, with its name and version (zero-terminated, cut to the buffers).
    virtual int GetDriverDescription(int index, char* name, int nameSize, char* version, int versionSize) = 0;

    virtual int DriverConnect(CaptureWindowHandle window, int index) = 0;
    // Nonzero when a driver was connected (also one that vanished) and is
    // now released; needs no live driver.
    virtual int DriverDisconnect(CaptureWindowHandle window) = 0;
    virtual int DriverGetCaps(CaptureWindowHandle window, uint32_t size, CAPDRIVERCAPS* caps) = 0;
    virtual int GetStatus(CaptureWindowHandle window, uint32_t size, CAPSTATUS* status) = 0;
    virtual int GetSequenceSetup(CaptureWindowHandle window, uint32_t size, CAPTUREPARMS* parms) = 0;
    virtual int SetSequenceSetup(CaptureWindowHandle window, uint32_t size, const CAPTUREPARMS* parms) = 0;

    // With size 0 and no buffer: the byte size of the current format
    // description. Otherwise copies up to `size` bytes of it and answers
    // nonzero (0 when `size` cannot hold a header).
    virtual int GetVideoFormat(CaptureWindowHandle window, uint16_t size, BITMAPINFO* format) = 0;
    // Asks the driver for the format; nonzero when it accepted. It may settle
    // on another size or depth: read it back.
    virtual int SetVideoFormat(CaptureWindowHandle window, uint16_t size, const BITMAPINFO* format) = 0;

    virtual int SetPreview(CaptureWindowHandle window, int on) = 0;
    virtual int SetPreviewRate(CaptureWindowHandle window, int milliseconds) = 0;
    // The callbacks need a live window only; null removes them. Each is
    // called with its `context`.
    virtual int SetCallbackFrame(CaptureWindowHandle window, CaptureCallback callback, void* context) = 0;
    virtual int SetCallbackVideoStream(CaptureWindowHandle window, CaptureCallback callback, void* context) = 0;
    // Grabs one frame; the frame callback has run when this answers nonzero.
    virtual int GrabFrame(CaptureWindowHandle window) = 0;

    // The driver's own modal dialogs.
    virtual int DlgVideoFormat(CaptureWindowHandle window) = 0;
    virtual int DlgVideoSource(CaptureWindowHandle window) = 0;
    virtual int DlgVideoDisplay(CaptureWindowHandle window) = 0;

    // The facility's own handling of a paint of the window: shows the newest
    // frame at its own size at the window's top-left corner.
    virtual void PaintCaptureWindow(CaptureWindowHandle window, QPainter& painter) = 0;

    // Why the window's driver is dropping frames now; "" when it is not (or
    // when there is no live driver).
    virtual std::string FrameProblem(CaptureWindowHandle /*window*/) { return {}; }
};

// The standard facility over a list of drivers (at most the first ten are
// offered as drivers 0..9).
std::unique_ptr<CaptureFacility> CreateDriverFacility(CaptureDriverList drivers);

// The process-wide facility, as the system's would be. Until one is
// installed it is a facility without drivers. Installing replaces (and
// destroys) the previous one; its windows stop being live windows.
void InstallCaptureFacility(std::unique_ptr<CaptureFacility> facility);
CaptureFacility& InstalledCaptureFacility();
