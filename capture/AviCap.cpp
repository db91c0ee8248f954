// CAviCap: the capture window, its connection to a driver, the format it
// keeps, its placement in the parent and its painting.
#include "capture/AviCap.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <utility>

#include "capture/BusyCursor.h"
#include "capture/CaptureClock.h"
#include "capture/CaptureFacility.h"
#include "capture/FramePainting.h"

namespace {
// Wraps one facility window in a widget and takes it through stages: Create obtains the handle,
// ConnectDriver picks a driver and reads its caps, status and format, and Disconnect and the
// destructor undo this. windowHandle and driverIndex tell the methods which stage has been
// reached. The format block is the central shared state: RefreshFormat replaces it, and frame
// description, placement and painting read it. The facility has the last word on the format, so
// after a requested change it is read back instead of being assumed.
constexpr const char* kWindowName = "AviCap_Basic";
constexpr int kChildId = 0xFFFF;
constexpr int kMaxListedDrivers = 10;
constexpr int kDescriptionChars = 80;

CaptureFacility& Facility() { return InstalledCaptureFacility(); }
}  // namespace

CAviCap::CAviCap() {
    // The background is never erased: the frame covers the window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

CAviCap::~CAviCap() {
    if (windowHandle == kNoCaptureWindow) return;
    Disconnect();
    Facility().DestroyCaptureWindow(windowHandle);
    windowHandle = kNoCaptureWindow;
}

bool CAviCap::IsLiveWindow() const {
    return windowHandle != kNoCaptureWindow && Facility().IsWindow(windowHandle);
}

std::string CAviCap::FrameProblem() const {
    return HasDriver() && IsLiveWindow() ? Facility().FrameProblem(windowHandle) : std::string();
}

void CAviCap::Progress(const char* text, int position) {
    if (progressCallback) progressCallback(text, position);
}

bool CAviCap::Create(uint32_t style, const QRect& rect, QWidget* parent, int autoSizeOn) {
    // One window per object: a second Create is refused and leaves autoSize and the handle as they
    // were.
    if (windowHandle != kNoCaptureWindow) return false;
    autoSize = autoSizeOn;
    // The facility makes this widget the capture window; a QWidget receives
    // double clicks without a class style.
    windowHandle = Facility().CreateCaptureWindow(kWindowName, style, rect.x(), rect.y(), rect.width(),
                                                  rect.height(), parent, kChildId, this);
    return windowHandle != kNoCaptureWindow;
}

int CAviCap::ConnectDriver(int index) {
    if (windowHandle == kNoCaptureWindow) return 0;
    if (index == -1) index = 0;
    // index == count passes: the facility refuses a missing driver itself.
    if (index < 0 || index > static_cast<int>(driverNames.size())) return 0;
    BusyCursor busy;

    const int answer = IsLiveWindow() ? Facility().DriverConnect(windowHandle, index) : 0;
    if (!answer) return 0;
    // Set before the reads below, because Disconnect does nothing while driverIndex is -1 and must
    // be able to undo a half-finished connection.
    driverIndex = index;

    // The chain stops at the first failed read and the driver is then released, so a nonzero
    // result means caps, parameters, status and format were all read.
    const bool prepared = RefreshCaps() &&
                          IsLiveWindow() &&
                          Facility().GetSequenceSetup(windowHandle, sizeof(CAPTUREPARMS), &captureParms) &&
                          RefreshStatus() && RefreshFormat();
    if (!prepared) {
        Disconnect();
        return 0;
    }

    // True when the window was showing: it is hidden during the buffer search and shown again at
    // the end.
    const bool hidden = !isHidden();
    if (hidden) hide();
    SearchBuffers();
    if (IsLiveWindow()) Facility().SetCallbackFrame(windowHandle, SkippingFrameCallback, this);

    captureParms.dwRequestMicroSecPerFrame = 20000;  // 50 frames per second
    captureParms.fYield = 1;
    if (IsLiveWindow()) {
        Facility().SetSequenceSetup(windowHandle, sizeof(CAPTUREPARMS), &captureParms);
        // Read back so that captureParms holds the facility's values rather than the request.
        Facility().GetSequenceSetup(windowHandle, sizeof(CAPTUREPARMS), &captureParms);
    }
    if (hidden) show();
    return answer;
}

bool CAviCap::Disconnect() {
    if (!HasDriver()) return false;
    if (IsLiveWindow()) {
        // The frame callback carries this object as context, so callbacks are removed before the
        // driver is released.
        Facility().SetCallbackFrame(windowHandle, nullptr, nullptr);
        Facility().SetCallbackVideoStream(windowHandle, nullptr, nullptr);
        if (Facility().DriverDisconnect(windowHandle)) driverIndex = -1;
    }
    // The format goes even if the facility refused; driverIndex then stays set and the result is
    // false.
    format.reset();
    formatBlockBytes = 0;
    return driverIndex == -1;
}

bool CAviCap::SetPreview(bool on) {
    if (!HasDriver()) return false;
    const int wanted = on ? 1 : 0;
    if (wanted == previewOn) return true;
    if (!IsLiveWindow() || !Facility().SetPreview(windowHandle, wanted)) return false;
    previewOn = wanted;
    return true;
}

bool CAviCap::SetPreviewRate(int ms) {
    if (!HasDriver() || ms < 0) return false;
    return IsLiveWindow() && Facility().SetPreviewRate(windowHandle, ms) != 0;
}

bool CAviCap::SetFrameCallback(FrameCallback callback) {
    if (!HasDriver()) return false;
    frameCallback = std::move(callback);
    return true;
}

bool CAviCap::DeliveredFrame(const VIDEOHDR* header, FrameView& frame) {
    if (!header || !header->lpData) return false;
    // A failed read keeps the format there was; only a lost one ends here.
    RefreshFormat();
    if (!format) return false;
    const QSize size = GetFrameSize();
    frame = FrameView{};
    frame.data = header->lpData;
    frame.width = size.width();
    frame.height = size.height();
    frame.bitsPerPixel = format->bmiHeader.biBitCount;
    // A frame taken before a format change may hold fewer bytes than the
    // format now needs: the pipeline leaves such a frame alone.
    frame.byteCount = std::min(header->dwBytesUsed, header->dwBufferLength);
    return true;
}

bool CAviCap::GetDeviceSummary(CaptureDeviceSummary* summary) {
    if (driverIndex == -1 || !summary) return false;
    if (!driverNames.empty() && driverIndex >= 0 && driverIndex < static_cast<int>(driverNames.size())) {
        const std::string& name = driverNames[driverIndex];
        // At most 127 bytes are copied, leaving room for the terminator in the 128-byte field.
        const size_t n = std::min(name.size(), sizeof(summary->driverName) - 1);
        std::memcpy(summary->driverName, name.data(), n);
        summary->driverName[n] = '\0';
    }
    const BITMAPINFOHEADER* h = format ? &format->bmiHeader : nullptr;
    summary->bufferCount = bufferCount;
    summary->bitDepth = h ? h->biBitCount : 0;
    summary->supportedBitsMask = supportedBitsMask;
    summary->compression = h ? static_cast<int32_t>(h->biCompression) : 0;
    summary->width = h ? h->biWidth : 0;
    summary->height = h ? h->biHeight : 0;
    summary->hasFormatDialog = driverCaps.fHasDlgVideoFormat;
    summary->hasSourceDialog = driverCaps.fHasDlgVideoSource;
    summary->hasDisplayDialog = driverCaps.fHasDlgVideoDisplay;

    auto ntscWidth = [](int w) { return w == 320 || w == 640 || w == 160 || w == 400; };
    summary->isNtsc = 0;
    if (!frameSizes.empty()) {
        // The width is the upper half of a packed size: 0x014000F0 >> 16 is 320, which sets the
        // flag. One match is enough.
        for (uint32_t size : frameSizes)
            if (ntscWidth(static_cast<int>(size >> 16))) summary->isNtsc = 1;
    } else if (h && ntscWidth(h->biWidth)) {
        summary->isNtsc = 1;
    }
    return true;
}

int CAviCap::RefreshFormat() {
    if (!IsLiveWindow()) return 0;
    // A call without a buffer asks for the size only. A failure here leaves the old format in
    // place, while a failed read below leaves none.
    const int size = Facility().GetVideoFormat(windowHandle, 0, nullptr);
    if (size <= 0) return 0;
    format.reset();
    formatBlockBytes = 0;
    // Never smaller than a header, whatever size the facility reports.
    const size_t bytes = std::max(static_cast<size_t>(size), sizeof(BITMAPINFO));
    FormatBlock block = AllocateFormatBlock(bytes);
    block->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (!Facility().GetVideoFormat(windowHandle, static_cast<uint16_t>(size), block.get())) return 0;
    format = std::move(block);
    formatBlockBytes = bytes;
    // With autoSize 1 each successful read also resizes and centres the window, so callers such as
    // DeliveredFrame can move it.
    if (autoSize == 1) PlaceInParent(format->bmiHeader.biWidth, format->bmiHeader.biHeight, true);
    return 1;
}

void CAviCap::PlaceInParent(int w, int h, bool resize) {
    w = std::max(w, 0);
    h = std::max(h, 0);
    // With neither parent nor screen the area stays invalid at -1 x -1, and both comparisons below
    // then choose 0.
    QSize area;
    if (QWidget* parent = parentWidget())
        area = parent->rect().size();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->geometry().size();
    // Centred, or at the edge when too large: in an area 800 wide, a width of 640 gives x = 80 and
    // 900 gives x = 0.
    const int x = area.width() < w ? 0 : (area.width() - w) / 2;
    const int y = area.height() < h ? 0 : (area.height() - h) / 2;
    if (resize)
        setGeometry(x, y, w, h);
    else if (pos() != QPoint(x, y))
        move(x, y);
}

// The format is reread first, so a size the driver changed is the one placed. Unless autoSize is 1
// the window keeps its size and is only centred.
void CAviCap::FitToParent() {
    if (driverIndex == -1 || !RefreshFormat()) return;
    if (autoSize == 1)
        PlaceInParent(format->bmiHeader.biWidth, format->bmiHeader.biHeight, true);
    else
        PlaceInParent(width(), height(), false);
}

QSize CAviCap::GetFrameSize() const {
    if (driverIndex == -1 || !format) return QSize(0, 0);
    return QSize(format->bmiHeader.biWidth, format->bmiHeader.biHeight);
}

bool CAviCap::RefreshCaps() {
    // Two attempts 20 ms apart; after the second failure caps and status are cleared, so no values
    // from an earlier read remain.
    auto ask = [this] {
        return IsLiveWindow() && Facility().DriverGetCaps(windowHandle, sizeof(CAPDRIVERCAPS), &driverCaps) != 0;
    };
    if (ask()) return true;
    SleepMs(20);
    if (ask()) return true;
    driverCaps = CAPDRIVERCAPS{};
    captureStatus = CAPSTATUS{};
    return false;
}

int CAviCap::RefreshStatus() {
    if (!IsLiveWindow()) return 0;
    return Facility().GetStatus(windowHandle, sizeof(CAPSTATUS), &captureStatus);
}

bool CAviCap::SetVideoFormat(const BITMAPINFO* description) {
    if (!HasDriver() || !description || !IsLiveWindow()) return false;
    const auto size = static_cast<uint16_t>(FormatByteSize(description));
    if (!Facility().SetVideoFormat(windowHandle, size, description)) return false;
    // True means accepted and read back, not that the format equals the request: a driver may
    // settle on another.
    return RefreshFormat() != 0;
}

bool CAviCap::SetFrameSize(int width, int height) {
    if (!HasDriver()) return false;
    if (format && format->bmiHeader.biWidth == width && format->bmiHeader.biHeight == height) return true;
    FormatBlock d = MakeFormatHeader(0, width, height);
    const bool ok = SetVideoFormat(d.get());
    d.reset();
    // Done even after a refusal, so status, format and placement follow whatever the driver now
    // has.
    RefreshStatus();
    FitToParent();
    return ok;
}

bool CAviCap::SetBitDepth(int bits) {
    if (!HasDriver()) return false;
    if (!IsBitDepthSupported(bits)) return false;
    // The new format takes its width and height from captureStatus, so that must be current first.
    if (!RefreshStatus()) return false;
    FormatBlock d = MakeFormatHeader(bits, static_cast<int>(captureStatus.uiImageWidth),
                                     static_cast<int>(captureStatus.uiImageHeight));
    return SetVideoFormat(d.get());
}

FormatBlock CAviCap::MakeFormatHeader(int bits, int width, int height) const {
    int count = 24;
    // With a format held, 0 bits keeps its depth; without one the depth is 24 whatever was asked.
    if (format) count = bits != 0 ? bits : format->bmiHeader.biBitCount;
    const uint32_t table = ColourTableBytes(count);
    // biClrUsed is 0 below, so FormatByteSize arrives at the header plus this same table, which
    // stays inside the block with 64 bytes to spare.
    FormatBlock d = AllocateFormatBlock(sizeof(BITMAPINFOHEADER) + table + 64);
    BITMAPINFOHEADER& h = d->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<uint16_t>(count);
    h.biCompression = 0;
    h.biClrUsed = 0;
    return d;
}

uint32_t CAviCap::FormatByteSize(const BITMAPINFO* description) {
    if (!description) return 0;
    const BITMAPINFOHEADER& h = description->bmiHeader;
    const uint32_t header = static_cast<uint16_t>(h.biSize);
    // An explicit colour count wins, at 4 bytes an entry: 16 colours with a 40-byte header give 40
    // + 64 = 104.
    const uint32_t table = h.biClrUsed != 0 ? h.biClrUsed * 4 : ColourTableBytes(h.biBitCount);
    return header + table;
}

void CAviCap::EnumerateDrivers() {
    driverNames.clear();
    driverVersions.clear();
    for (int i = 0; i < kMaxListedDrivers; ++i) {
        char name[kDescriptionChars] = {};
        char version[kDescriptionChars] = {};
        // Indexes are taken as gapless: the first one without a description ends the list.
        if (!Facility().GetDriverDescription(i, name, kDescriptionChars, version, kDescriptionChars)) break;
        name[kDescriptionChars - 1] = version[kDescriptionChars - 1] = '\0';
        driverNames.emplace_back(name);
        driverVersions.emplace_back(version);
    }
}

int CAviCap::GetDriverList(std::vector<std::string>* names, std::vector<std::string>* versions) {
    // Names once found are served from the stored list, while an empty list is enumerated again on
    // each call. Call EnumerateDrivers to pick up a change.
    if (driverNames.empty()) EnumerateDrivers();
    if (names) *names = driverNames;
    if (versions) *versions = driverVersions;
    return static_cast<int>(driverNames.size());
}

bool CAviCap::ShowFormatDialog() {
    return HasDriver() && IsLiveWindow() && Facility().DlgVideoFormat(windowHandle) != 0;
}

bool CAviCap::ShowSourceDialog() {
    return HasDriver() && IsLiveWindow() && Facility().DlgVideoSource(windowHandle) != 0;
}

bool CAviCap::ShowDisplayDialog() {
    return HasDriver() && IsLiveWindow() && Facility().DlgVideoDisplay(windowHandle) != 0;
}

void CAviCap::paintEvent(QPaintEvent* /*event*/) {
    // Returning without drawing validates the window in Qt.
    if (!paintEnabled || driverIndex == -1 || !format) return;
    const BITMAPINFOHEADER& h = format->bmiHeader;
    QPainter painter(this);
    // At the frame's own size the facility paints; only a differing size is drawn here from the
    // last frame.
    if (width() == h.biWidth && height() == h.biHeight) {
        Facility().PaintCaptureWindow(windowHandle, painter);
        return;
    }
    // Zoomed: stretch the newest frame into the window, unless it holds
    // fewer bytes than the current format needs (the format changed since).
    const VIDEOHDR* frame = lastFrameHeader;
    if (!frame || h.biCompression != 0) return;
    if (smoothStretch) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const size_t available = std::min(frame->dwBytesUsed, frame->dwBufferLength);
    int colours = 0;
    if (h.biBitCount <= 8 && formatBlockBytes > sizeof(BITMAPINFOHEADER)) {
        // Entries the block has room for: 1064 bytes give (1064 - 40) / 4 = 256. A larger count
        // would let the drawing read past the block.
        colours = static_cast<int>((formatBlockBytes - sizeof(BITMAPINFOHEADER)) / sizeof(RGBQUAD));
        // The cap to 256 comes before the cast to int, so a huge biClrUsed cannot turn negative.
        if (h.biClrUsed != 0) colours = std::min<int>(colours, static_cast<int>(std::min<uint32_t>(h.biClrUsed, 256)));
        colours = std::min(colours, 256);
    }
    DrawBottomUpFrame(painter, rect(), frame->lpData, available, h.biWidth, h.biHeight, h.biBitCount,
                      format->bmiColors, colours);
}

// Accepted, so Qt does not pass the press on to the parent widget.
void CAviCap::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CAviCap::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
