// CAviCap: the application's capture window over the capture facility, its
// frame callbacks, preview painting and format discovery.
#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/CaptureTypes.h"
#include "frame/Frame.h"

// What GetDeviceSummary reports of the connected device.
struct CaptureDeviceSummary {
    char driverName[128];
    int32_t bufferCount;
    int32_t bitDepth;
    int32_t supportedBitsMask;
    int32_t isNtsc;
    int32_t compression;
    int32_t width;
    int32_t height;
    int32_t hasFormatDialog;
    int32_t hasSourceDialog;
    int32_t hasDisplayDialog;
};

// The application's one device summary: filled at start-up and by the
// driver report, read by the menu's update handlers.
extern CaptureDeviceSummary g_deviceSummary;

// Bit-depth flags of supportedBitsMask.
constexpr int kBits1 = 0x01, kBits4 = 0x02, kBits8 = 0x04, kBits16 = 0x08, kBits24 = 0x10, kBits32 = 0x20;

// Frame sizes are packed as (width << 16) | (height & 0xFFFF).
constexpr uint32_t PackFrameSize(int width, int height) {
    return (static_cast<uint32_t>(width) << 16) | (static_cast<uint32_t>(height) & 0xFFFF);
}

class CAviCap : public QWidget {
public:
    CAviCap();
    ~CAviCap() override;

    CAviCap(const CAviCap&) = delete;
    CAviCap& operator=(const CAviCap&) = delete;

    // --- the capture window and its driver ---
    virtual bool Create(uint32_t style, const QRect& rect, QWidget* parent, int autoSize);
    int ConnectDriver(int index);
    bool Disconnect();
    bool SetPreview(bool on);
    bool SetPreviewRate(int ms);
    // The owner's frame handler: every preview frame is handed to it before
    // it is shown. Empty: frames are only shown.
    bool SetFrameCallback(FrameCallback callback);
    bool GetDeviceSummary(CaptureDeviceSummary* summary);
    int RefreshFormat();
    void FitToParent();
    QSize GetFrameSize() const;
    bool RefreshCaps();
    int RefreshStatus();
    bool SetVideoFormat(const BITMAPINFO* description);
    bool SetFrameSize(int width, int height);
    bool SetBitDepth(int bits);
    FormatBlock MakeFormatHeader(int bits, int width, int height) const;
    static uint32_t FormatByteSize(const BITMAPINFO* description);
    void EnumerateDrivers();
    int GetDriverList(std::vector<std::string>* names, std::vector<std::string>* versions);

    // --- format discovery ---
    int SearchBuffers();
    bool TestBitDepth(int bits);
    int TestBitDepths();
    bool TestFrameSize(int width, int height);
    int SearchFrameSizes();
    bool IsBitDepthSupported(int bits);
    bool GetSupportedFrameSize(int index, int& width, int& height);

    // The driver dialogs (WM_CAP_DLG_VIDEOFORMAT, _VIDEOSOURCE, _VIDEODISPLAY):
    // sent only while a driver is connected and the window is live.
    bool ShowFormatDialog();
    bool ShowSourceDialog();
    bool ShowDisplayDialog();

    // The frame a callback was handed, described by the format read afresh
    // (the geometry is the window's, never the header's): false when there
    // is no frame or no format.
    bool DeliveredFrame(const VIDEOHDR* header, FrameView& frame);

    // The capture callbacks the facility calls with this window as context;
    // each records the frame header and returns 1.
    static int SkippingFrameCallback(void* capture, CaptureWindowHandle window, VIDEOHDR* header);
    static int ForwardingFrameCallback(void* capture, CaptureWindowHandle window, VIDEOHDR* header);
    static int TimingFrameCallback(void* capture, CaptureWindowHandle window, VIDEOHDR* header);

    // True while the facility still knows the window.
    bool IsLiveWindow() const;
    // Why the connected driver is dropping frames now; "" when it is not.
    std::string FrameProblem() const;

    // --- state, in the order of the capture window's record ---
    CAPDRIVERCAPS driverCaps{};
    CAPSTATUS captureStatus{};
    CAPTUREPARMS captureParms{};
    FormatBlock format;
    std::vector<std::string> driverNames;
    std::vector<std::string> driverVersions;
    int driverIndex = -1;
    int previewOn = 0;
    int supportedBitsMask = 0;
    std::vector<uint32_t> frameSizes;
    int bufferCount = 0;
    int paintEnabled = 1;
    int autoSize = 0;
    // 1: a stretched frame is drawn smoothly (the view's Fit to Window);
    // 0: pixel by pixel, as the zoom has it.
    int smoothStretch = 0;
    ProgressCallback progressCallback;
    // The facility's handle of the window; kNoCaptureWindow before Create.
    CaptureWindowHandle windowHandle = kNoCaptureWindow;

    // --- what the capture callbacks share ---
    // Receives the frames; set by SetFrameCallback.
    FrameCallback frameCallback;
    // The newest frame seen by any capture callback; the paint handler draws
    // it when the window is stretched. Valid while the driver is connected.
    VIDEOHDR* lastFrameHeader = nullptr;
    // The buffer search's grabs: when the last one started, and how long its
    // frame took to arrive.
    uint32_t grabStartTime = 0;
    uint32_t grabLatencyMs = 0;
    // Frames counted by SkippingFrameCallback while a frame callback is set,
    // and how many of the first it does not forward.
    int forwardedFrames = 0;
    int framesToSkip = 0;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool HasDriver() const { return windowHandle != kNoCaptureWindow && driverIndex != -1; }
    void PlaceInParent(int width, int height, bool resize);
    void Progress(const char* text, int position);
    int RestoreFormat();

    size_t formatBlockBytes = 0;  // allocated size of `format`
};
