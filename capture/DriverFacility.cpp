// The standard capture facility: capture windows over a list of drivers.
#include "capture/DriverFacility.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>
#include <vector>

#include "capture/CaptureClock.h"
#include "capture/FramePainting.h"

namespace {
// Bounds the driver indexes a window can name to 0..9. The constructor accepts a longer list, so
// the methods that take an index check against the smaller of the list size and this limit.
constexpr int kMaxDrivers = 10;
// Larger requests are refused before they reach a driver: a frame buffer of
// that size is never reasonable.
constexpr int kMaxFrameSide = 8192;
// The pause between two reads in GrabFrame, which keeps the wait for a slow driver from spinning.
constexpr uint32_t kGrabPollMs = 5;

// The counter is shared by the whole process, so a handle from a replaced facility cannot match a
// window of the next one. Counting starts at 1 because 0 is kNoCaptureWindow.
CaptureWindowHandle NextHandle() {
    static CaptureWindowHandle next = 0;
    return ++next;
}

// Cuts the text to leave room for the terminator: "Camera" into 5 bytes copies min(6, 4) = 4
// characters and gives "Came". A null buffer or a size of 0 or less writes nothing, so a caller
// may ask for the name without the version.
void CopyText(const std::string& text, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A frame callback may destroy its window while the timer's own timeout signal is still being
// delivered. Deleting the timer there would pull it from under Qt, so it is stopped, cut from its
// handlers and left for the event loop to delete.
struct TimerDeleter {
    void operator()(QTimer* timer) const {
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        timer->deleteLater();
    }
};
}  // namespace

// All that is kept for one handle. The preview wish, rate, callback and parms belong to the window
// and outlive a connection; the fields from `driver` on describe one connection and are reset by
// DriverConnect or ReleaseConnection.
struct DriverFacility::Window {
    CaptureWindowHandle handle = kNoCaptureWindow;
    // Turns null by itself when the widget is destroyed, which is how Find recognises a dead
    // window.
    QPointer<QWidget> widget;
    QMetaObject::Connection destroyedConnection;
    int id = 0;
    std::unique_ptr<QTimer, TimerDeleter> timer;
    // What the owner asked for, not whether the timer runs: that also takes a connected driver
    // that has not vanished.
    bool preview = false;
    int previewRate = 66;
    CaptureCallback frameCallback = nullptr;
    void* frameContext = nullptr;
    CAPTUREPARMS parms{};

    // The connection: driver index (-1 none), whether the driver vanished,
    // and the frame buffer the callbacks see.
    int driver = -1;
    // Set once the driver is found to have vanished. `driver` keeps its index meanwhile, so
    // DriverDisconnect still has something to release and the last frame can still be painted.
    bool gone = false;
    uint32_t connectTime = 0;
    uint32_t framesTaken = 0;
    std::vector<uint8_t> frame;
    // lpData points into `frame`, so the two must be changed together.
    VIDEOHDR header{};
    CaptureFormat frameFormat;  // what the newest frame in `frame` was taken at
    bool hasFrame = false;
};

DriverFacility::DriverFacility(CaptureDriverList drivers) : drivers_(std::move(drivers)) {}

// The widgets can outlive the facility, and their destroyed handlers capture `this`, so each is
// disconnected before the windows go. Drivers still in use are closed on the way.
DriverFacility::~DriverFacility() {
    for (auto& [handle, w] : windows_) {
        QObject::disconnect(w->destroyedConnection);
        ReleaseConnection(*w);
    }
    windows_.clear();
}

// Finds a window whether or not a driver is connected. Requests that must work without a live
// driver start here, the others with Live.
DriverFacility::Window* DriverFacility::Find(CaptureWindowHandle window) const {
    auto it = windows_.find(window);
    if (it == windows_.end() || !it->second->widget) return nullptr;
    return it->second.get();
}

// Asks the driver on each call, so a vanished one is noticed at the next request or preview tick.
// Noticing it also stops the preview timer; the connection itself stays until it is released.
DriverFacility::Window* DriverFacility::Live(CaptureWindowHandle window) {
    Window* w = Find(window);
    if (!w || w->driver < 0 || w->gone) return nullptr;
    if (drivers_[w->driver]->IsGone()) {
        w->gone = true;
        UpdatePreviewTimer(*w);
        return nullptr;
    }
    return w;
}

CaptureWindowHandle DriverFacility::CreateCaptureWindow(const char* windowName, uint32_t style, int x, int y,
                                                        int width, int height, QWidget* parent, int id,
                                                        QWidget* window) {
    if (!window) return kNoCaptureWindow;
    for (const auto& [handle, w] : windows_)
        if (w->widget == window) return kNoCaptureWindow;  // already a capture window

    // The parent comes first because the geometry is relative to it. Qt also hides a widget when
    // it is reparented, so visibility has to be set last.
    if (window->parentWidget() != parent) window->setParent(parent);
    window->setObjectName(QString::fromLatin1(windowName ? windowName : ""));
    window->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    window->setVisible((style & WS_VISIBLE) != 0);

    auto w = std::make_unique<Window>();
    w->handle = NextHandle();
    w->widget = window;
    w->id = id;
    // About 15 frames a second (1,000,000 / 66,667), in step with the default preview interval of
    // 66 ms.
    w->parms.dwRequestMicroSecPerFrame = 66667;
    w->parms.wPercentDropForError = 10;
    const CaptureWindowHandle handle = w->handle;
    // Looks the handle up in the map directly instead of through Find: Qt clears QPointers before
    // it emits destroyed, so Find would already answer null and the driver would stay open.
    w->destroyedConnection = QObject::connect(window, &QObject::destroyed, [this, handle] {
        auto it = windows_.find(handle);
        if (it == windows_.end()) return;
        ReleaseConnection(*it->second);
        windows_.erase(it);
    });
    windows_[handle] = std::move(w);
    return handle;
}

// Ends only the facility's record; the widget itself is left to its owner. The destroyed handler
// is disconnected first, since the widget may live on after the facility.
void DriverFacility::DestroyCaptureWindow(CaptureWindowHandle window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    QObject::disconnect(it->second->destroyedConnection);
    ReleaseConnection(*it->second);
    windows_.erase(it);
}

// Appends only, so the driver indexes held by connected windows keep their meaning.
bool DriverFacility::AddDriver(std::unique_ptr<CaptureDriver> driver) {
    if (!driver || static_cast<int>(drivers_.size()) >= kMaxDrivers) return false;
    drivers_.push_back(std::move(driver));
    return true;
}

// The pointer is borrowed: the facility keeps ownership of the driver.
const CaptureDriver* DriverFacility::Driver(int index) const {
    if (index < 0 || index >= static_cast<int>(drivers_.size())) return nullptr;
    return drivers_[static_cast<size_t>(index)].get();
}

bool DriverFacility::IsWindow(CaptureWindowHandle window) const { return Find(window) != nullptr; }

int DriverFacility::GetDriverDescription(int index, char* name, int nameSize, char* version, int versionSize) {
    const int listed = std::min(static_cast<int>(drivers_.size()), kMaxDrivers);
    if (index < 0 || index >= listed) return 0;
    CopyText(drivers_[index]->Name(), name, nameSize);
    CopyText(drivers_[index]->Version(), version, versionSize);
    return 1;
}

int DriverFacility::DriverConnect(CaptureWindowHandle window, int index) {
    Window* w = Find(window);
    const int listed = std::min(static_cast<int>(drivers_.size()), kMaxDrivers);
    if (!w || index < 0 || index >= listed) return 0;
    // Connecting again to the same driver changes nothing: the frame count and the connection time
    // run on.
    if (w->driver == index && !w->gone) return 1;
    // The old connection goes before the new driver is tried, so a failed attempt leaves the
    // window with no driver at all. It also closes a vanished driver, letting the same index be
    // opened afresh.
    ReleaseConnection(*w);
    CaptureDriver& d = *drivers_[index];
    if (d.IsOpen() || !d.Open()) return 0;  // busy with another window, or refused
    w->driver = index;
    w->gone = false;
    w->connectTime = timeGetTime();
    w->framesTaken = 0;
    // Restarts the preview if it was left on during an earlier connection.
    UpdatePreviewTimer(*w);
    return 1;
}

int DriverFacility::DriverDisconnect(CaptureWindowHandle window) {
    Window* w = Find(window);
    if (!w || w->driver < 0) return 0;
    ReleaseConnection(*w);
    return 1;
}

// Does nothing without a connection, so callers need not check first. The index is set to -1
// before UpdatePreviewTimer runs, which makes that call stop the timer.
void DriverFacility::ReleaseConnection(Window& w) {
    if (w.driver < 0) return;
    drivers_[w.driver]->Close();
    w.driver = -1;
    w.gone = false;
    w.frame.clear();
    w.frame.shrink_to_fit();
    w.header = VIDEOHDR{};
    w.hasFrame = false;
    UpdatePreviewTimer(w);
}

int DriverFacility::DriverGetCaps(CaptureWindowHandle window, uint32_t size, CAPDRIVERCAPS* caps) {
    Window* w = Live(window);
    if (!w || !caps || size < sizeof(CAPDRIVERCAPS)) return 0;
    const CaptureDriver& d = *drivers_[w->driver];
    *caps = CAPDRIVERCAPS{};
    caps->wDeviceIndex = static_cast<uint32_t>(w->driver);
    caps->fHasDlgVideoSource = d.HasSourceDialog() ? 1 : 0;
    caps->fHasDlgVideoFormat = d.HasFormatDialog() ? 1 : 0;
    caps->fHasDlgVideoDisplay = d.HasDisplayDialog() ? 1 : 0;
    caps->fCaptureInitialized = 1;
    return 1;
}

int DriverFacility::GetStatus(CaptureWindowHandle window, uint32_t size, CAPSTATUS* status) {
    Window* w = Live(window);
    if (!w || !status || size < sizeof(CAPSTATUS)) return 0;
    const CaptureFormat f = drivers_[w->driver]->Format();
    *status = CAPSTATUS{};
    status->uiImageWidth = static_cast<uint32_t>(std::max(f.width, 0));
    status->uiImageHeight = static_cast<uint32_t>(std::max(f.height, 0));
    status->fLiveWindow = PreviewRunning(window) ? 1 : 0;
    status->dwCurrentVideoFrame = w->framesTaken;
    return 1;
}

int DriverFacility::GetSequenceSetup(CaptureWindowHandle window, uint32_t size, CAPTUREPARMS* parms) {
    Window* w = Live(window);
    if (!w || !parms || size < sizeof(CAPTUREPARMS)) return 0;
    *parms = w->parms;
    return 1;
}

// The parameters are only stored for GetSequenceSetup to hand back; the preview timer follows
// SetPreviewRate instead.
int DriverFacility::SetSequenceSetup(CaptureWindowHandle window, uint32_t size, const CAPTUREPARMS* parms) {
    Window* w = Live(window);
    if (!w || !parms || size < sizeof(CAPTUREPARMS)) return 0;
    w->parms = *parms;
    return 1;
}

int DriverFacility::GetVideoFormat(CaptureWindowHandle window, uint16_t size, BITMAPINFO* format) {
    Window* w = Live(window);
    if (!w) return 0;
    const CaptureFormat f = drivers_[w->driver]->Format();
    // For 8 bits this is 40 + 1024 = 1064 bytes; for 24 bits just the 40 of the header.
    const uint32_t bytes = sizeof(BITMAPINFOHEADER) + ColourTableBytes(f.bitsPerPixel);
    if (size == 0 || !format) return static_cast<int>(bytes);
    if (size < sizeof(BITMAPINFOHEADER)) return 0;

    // The description is built whole in a block of its own, so a smaller caller's buffer can
    // receive any leading part of it, even one that ends inside the colour table.
    std::vector<uint8_t> block(bytes, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = f.width;
    h.biHeight = f.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(f.bitsPerPixel);
    h.biCompression = f.compression;
    h.biSizeImage = static_cast<uint32_t>(f.FrameBytes());
    std::memcpy(block.data(), &h, sizeof h);
    // Palette formats get a grey ramp: the drivers deliver no palette.
    const uint32_t colours = ColourTableBytes(f.bitsPerPixel) / 4;
    // Spreads the entries evenly from black to white: with 16 colours the step is 255 / 15 = 17,
    // so entry 1 is 17 and entry 15 is 255.
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t v = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
        uint8_t* entry = block.data() + sizeof h + 4 * i;
        entry[0] = entry[1] = entry[2] = v;
    }
    const size_t copied = std::min<size_t>(size, bytes);
    std::memcpy(format, block.data(), copied);
    return static_cast<int>(copied);
}

// Reads only the header, so a colour table in the caller's block is ignored. A frame already taken
// is still painted at its old format, which is kept in frameFormat.
int DriverFacility::SetVideoFormat(CaptureWindowHandle window, uint16_t size, const BITMAPINFO* format) {
    Window* w = Live(window);
    if (!w || !format || size < sizeof(BITMAPINFOHEADER)) return 0;
    const BITMAPINFOHEADER& h = format->bmiHeader;
    // Frames are bottom-up only (a negative height would be top-down).
    if (h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > kMaxFrameSide || h.biHeight > kMaxFrameSide) return 0;
    CaptureFormat requested;
    requested.width = h.biWidth;
    requested.height = h.biHeight;
    requested.bitsPerPixel = h.biBitCount;
    requested.compression = h.biCompression;
    return drivers_[w->driver]->SetFormat(requested) ? 1 : 0;
}

int DriverFacility::SetPreview(CaptureWindowHandle window, int on) {
    Window* w = Live(window);
    if (!w) return 0;
    w->preview = on != 0;
    UpdatePreviewTimer(*w);
    return 1;
}

int DriverFacility::SetPreviewRate(CaptureWindowHandle window, int milliseconds) {
    Window* w = Live(window);
    if (!w || milliseconds < 0) return 0;
    w->previewRate = milliseconds;
    UpdatePreviewTimer(*w);
    return 1;
}

int DriverFacility::SetCallbackFrame(CaptureWindowHandle window, CaptureCallback callback, void* context) {
    Window* w = Find(window);
    if (!w) return 0;
    w->frameCallback = callback;
    // Drops the context along with the callback, so no stale pointer to the owner is kept.
    w->frameContext = callback ? context : nullptr;
    return 1;
}

int DriverFacility::SetCallbackVideoStream(CaptureWindowHandle window, CaptureCallback /*callback*/,
                                           void* /*context*/) {
    // No streaming capture is ever started: there is nothing to call it for.
    return Find(window) ? 1 : 0;
}

// The one place that starts or stops the timer. It must be called after each change to preview,
// rate, driver or gone.
void DriverFacility::UpdatePreviewTimer(Window& w) {
    const bool run = w.preview && w.driver >= 0 && !w.gone;
    if (!run) {
        if (w.timer) w.timer->stop();
        return;
    }
    if (!w.timer) {
        w.timer.reset(new QTimer);
        const CaptureWindowHandle handle = w.handle;
        // Captures the handle, not the Window, so a tick looks the window up again.
        QObject::connect(w.timer.get(), &QTimer::timeout, [this, handle] { PreviewTick(handle); });
    }
    w.timer->setInterval(w.previewRate);
    if (!w.timer->isActive()) w.timer->start();
}

bool DriverFacility::PreviewRunning(CaptureWindowHandle window) const {
    Window* w = Find(window);
    return w && w->timer && w->timer->isActive();
}

int DriverFacility::PreviewInterval(CaptureWindowHandle window) const {
    Window* w = Find(window);
    return w ? w->previewRate : 0;
}

// Reads one frame into the window's buffer and needs a connected driver. The header, frameFormat
// and count change only after a successful read. A failed read also checks for a vanished driver,
// which tells GrabFrame to stop trying.
bool DriverFacility::TakeFrame(Window& w) {
    CaptureDriver& d = *drivers_[w.driver];
    const CaptureFormat f = d.Format();
    const size_t bytes = f.FrameBytes();
    // The header's byte counts are 32 bits wide, so a larger frame could not be described.
    if (bytes == 0 || bytes > UINT32_MAX) return false;
    // The buffer only grows, so the header of the last frame stays valid
    // across format changes (it may then describe fewer bytes than needed).
    if (w.frame.size() < bytes) {
        w.frame.resize(bytes);
        // Growing the vector may move its storage, so the pointer is renewed with it.
        w.header.lpData = w.frame.data();
        w.header.dwBufferLength = static_cast<uint32_t>(w.frame.size());
    }
    if (!d.ReadFrame(w.frame.data(), w.frame.size())) {
        if (d.IsGone()) {
            w.gone = true;
            UpdatePreviewTimer(w);
        }
        return false;
    }
    w.header.dwBytesUsed = static_cast<uint32_t>(bytes);
    w.header.dwTimeCaptured = timeGetTime() - w.connectTime;
    w.header.dwFlags = VHDR_DONE | VHDR_KEYFRAME;
    w.frameFormat = f;
    w.hasFrame = true;
    ++w.framesTaken;
    return true;
}

// A tick without a new frame ends quietly and the next one tries again. The callback runs before
// the repaint is requested, so changes it makes to the pixels are shown.
void DriverFacility::PreviewTick(CaptureWindowHandle window) {
    Window* w = Live(window);
    if (!w || !TakeFrame(*w)) return;
    if (w->frameCallback) w->frameCallback(w->frameContext, window, &w->header);
    // The callback may have disconnected or destroyed the window.
    w = Find(window);
    if (w && w->widget) w->widget->update();
}

int DriverFacility::GrabFrame(CaptureWindowHandle window) {
    Window* w = Live(window);
    if (!w) return 0;
    const uint32_t start = timeGetTime();
    // Blocks the user-interface thread until a frame arrives, the driver vanishes or
    // kGrabTimeoutMs has passed. The unsigned difference stays right when the clock wraps.
    while (!TakeFrame(*w)) {
        if (w->gone || timeGetTime() - start >= kGrabTimeoutMs) return 0;
        SleepMs(kGrabPollMs);
    }
    if (w->frameCallback) w->frameCallback(w->frameContext, window, &w->header);
    // Looked up again because the callback may have ended the window; the grab still counts as
    // successful.
    w = Find(window);
    if (w && w->widget) w->widget->update();
    return 1;
}

// `which` is 0 for the format dialog, 1 for the source and anything else for the display. A dialog
// the driver does not offer answers 0 without being tried.
int DriverFacility::ShowDialog(CaptureWindowHandle window, int which) {
    Window* w = Live(window);
    if (!w) return 0;
    CaptureDriver& d = *drivers_[w->driver];
    QWidget* parent = w->widget;
    switch (which) {
    case 0: return d.HasFormatDialog() && d.ShowFormatDialog(parent) ? 1 : 0;
    case 1: return d.HasSourceDialog() && d.ShowSourceDialog(parent) ? 1 : 0;
    default: return d.HasDisplayDialog() && d.ShowDisplayDialog(parent) ? 1 : 0;
    }
}

std::string DriverFacility::FrameProblem(CaptureWindowHandle window) {
    Window* w = Live(window);
    return w ? drivers_[w->driver]->FrameProblem() : std::string();
}

int DriverFacility::DlgVideoFormat(CaptureWindowHandle window) { return ShowDialog(window, 0); }
int DriverFacility::DlgVideoSource(CaptureWindowHandle window) { return ShowDialog(window, 1); }
int DriverFacility::DlgVideoDisplay(CaptureWindowHandle window) { return ShowDialog(window, 2); }

void DriverFacility::PaintCaptureWindow(CaptureWindowHandle window, QPainter& painter) {
    Window* w = Find(window);
    // A vanished driver's last frame stays on screen.
    if (!w || w->driver < 0 || !w->hasFrame || w->frameFormat.compression != 0) return;
    const CaptureFormat& f = w->frameFormat;
    // The callback receives a writable header, so its byte count is held to the buffer's real size
    // before anything is drawn.
    const size_t available = std::min<size_t>(w->header.dwBytesUsed, w->frame.size());
    DrawBottomUpFrame(painter, QRect(0, 0, f.width, f.height), w->frame.data(), available, f.width, f.height,
                      f.bitsPerPixel);
}
