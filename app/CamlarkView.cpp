// The capture view.
#include "app/CamlarkView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <QTimerEvent>
#include <chrono>
#include <utility>

#include "pipeline/FramePipeline.h"
#include "app/CameraSources.h"
#include "app/CommandTable.h"
#include "app/DialogUnits.h"
#include "app/DriverReport.h"
#include "app/EnhCtlDlg.h"
#include "app/InfoDlg.h"
#include "app/MainFrame.h"
#include "app/MainWindow.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"

namespace {
// Used in two places: StatusText returns it when the format can't be read, and OnDraw writes it in
// the middle of the view when no source is connected.
const char* const kNotReady = "Capture device not ready or not found";
}

// No device is touched here: the capture window is created and connected later, from the one-shot
// start-up timer. The command handlers capture `this`, so the command table must not run them once
// the view is gone. The event filter is what lets the view see clicks that land on the capture
// window.
CCamlarkView::CCamlarkView(CCommandTable& commands, QWidget* parent) : QWidget(parent), commands_(commands) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    captureWnd.installEventFilter(this);
    RegisterCommands(commands);
    startupTimer_ = startTimer(kStartupDelayMs);
}

CCamlarkView::~CCamlarkView() {
    if (IsReady()) captureWnd.Disconnect();
}

// Both halves are needed, because a capture window can exist without a driver after a failed
// connection. This doesn't ask whether the driver still answers; CheckDevice finds that out
// separately.
bool CCamlarkView::IsReady() const {
    return captureWnd.windowHandle != kNoCaptureWindow && captureWnd.driverIndex != -1;
}

// Ties each command id to a handler that acts and, for most, an update handler that reports
// enabled, checked or text. The update handlers read the view's state when they are called, so
// code that changes a switch or the source has nothing to push to the menus.
void CCamlarkView::RegisterCommands(CCommandTable& commands) {
    auto ready = [this](CommandState& state) { state.Enable(IsReady()); };
    commands.SetHandler(res::kPause, [this] { OnPause(); });
    commands.SetUpdateHandler(res::kPause, [this](CommandState& state) {
        state.Enable(IsReady());
        state.SetCheck(captureWnd.previewOn);
    });
    commands.SetHandler(res::kFormatDialog, [this] { OnFormatDialog(); });
    commands.SetUpdateHandler(res::kFormatDialog, [this](CommandState& state) {
        state.Enable(IsReady() && g_deviceSummary.hasFormatDialog);
    });
    commands.SetHandler(res::kSourceDialog, [this] { OnSourceDialog(); });
    commands.SetUpdateHandler(res::kSourceDialog, [this](CommandState& state) {
        state.Enable(IsReady() && g_deviceSummary.hasSourceDialog);
    });
    commands.SetHandler(res::kDisplayDialog, [this] { OnDisplayDialog(); });
    commands.SetUpdateHandler(res::kDisplayDialog, [this](CommandState& state) {
        state.Enable(IsReady() && g_deviceSummary.hasDisplayDialog);
    });
    commands.SetHandler(res::kEnhancedControl, [this] { OnEnhancedControl(); });
    commands.SetUpdateHandler(res::kEnhancedControl, ready);
    commands.SetHandler(res::kDriverInfo, [this] { OnDriverInfo(); });
    commands.SetUpdateHandler(res::kDriverInfo, ready);
    commands.SetHandler(res::kDisableProcessing, [this] { OnDisableProcessing(); });
    commands.SetUpdateHandler(res::kDisableProcessing, [this](CommandState& state) {
        state.Enable(IsReady());
        state.SetCheck(processingDisabled);
    });
    commands.SetHandler(res::kZoomIn, [this] { OnZoomIn(); });
    commands.SetHandler(res::kZoomOut, [this] { OnZoomOut(); });
    commands.SetUpdateHandler(res::kZoomOut, ready);
    commands.SetHandler(res::kAutosize, [this] { OnAutosize(); });
    commands.SetUpdateHandler(res::kAutosize, ready);

    for (const auto& [id, choice] : {std::pair{res::kEngineClassic, Engine::Classic},
                                     std::pair{res::kEngineRobust, Engine::Robust}}) {
        // A structured binding can't be captured by a lambda before C++20, so the value goes into
        // a plain local first.
        const Engine e = choice;
        // The signal is sent from the command and only on a real change. SetEngine itself sends
        // none, so code calling it directly changes the engine silently.
        commands.SetHandler(id, [this, e] {
            if (engine == e) return;
            SetEngine(e);
            emit engineChanged(e);
        });
        commands.SetUpdateHandler(id, [this, e](CommandState& state) { state.SetCheck(engine == e); });
    }
    commands.SetHandler(res::kFitToWindow, [this] { OnFitToWindow(); });
    commands.SetUpdateHandler(res::kFitToWindow, [this](CommandState& state) { state.SetCheck(fitToWindow); });
    // The ids form one unbroken range, so the distance from the first is the driver index:
    // kSelectSource0 + 2 selects driver 2.
    for (unsigned id = res::kSelectSource0; id <= res::kSelectSourceLast; ++id) {
        const int index = static_cast<int>(id - res::kSelectSource0);
        commands.SetHandler(id, [this, index] { OnSelectSource(index); });
        // Checked while in use, even when it stopped answering.
        commands.SetUpdateHandler(id, [this, index](CommandState& state) {
            state.SetCheck(captureWnd.windowHandle != kNoCaptureWindow && captureWnd.driverIndex == index);
        });
    }
    commands.SetUpdateHandler(res::kActivityPane, [this](CommandState& state) {
        state.Enable();
        state.SetText(ActivityText());
    });
    commands.SetUpdateHandler(res::kSourcePane, [this](CommandState& state) {
        state.Enable();
        state.SetText(SourceNote());
    });

    // The handlers below keep pointers to fields of this object, so it must stay where it is for
    // as long as the commands can run.
    DisplayOptions& o = displayOptions;
    // `robust`: the robust engine shows it too; the classic engine's other
    // stages and its small digits have no counterpart there, so they are
    // greyed out while it runs (and keep their check for the classic engine).
    const struct {
        unsigned id;
        int32_t* field;
        bool robust;
    } switches[] = {{res::kSmallFont, &o.smallFont, false},
                    {res::kShowBlackPixels, &o.showBlackPixels, true},
                    {res::kShowWhitePixels, &o.showWhitePixels, false},
                    {res::kShowRotation, &o.showRotation, false},
                    {res::kShowRectSearch, &o.showRectSearch, false},
                    {res::kShowRect, &o.showRect, true},
                    {res::kShowLineSearch, &o.showLineSearch, false},
                    {res::kShowGridLines, &o.showGridLines, true}};
    for (const auto& s : switches) {
        // Copied out of the row because the lambdas outlive the table, which is a local array.
        int32_t* field = s.field;
        const bool robust = s.robust;
        commands.SetHandler(s.id, [this, field] { FlipSwitch(*field); });
        commands.SetUpdateHandler(s.id, [this, field, robust](CommandState& state) {
            state.Enable(robust || engine == Engine::Classic);
            state.SetCheck(*field);
        });
    }
    // Each row names a switch and the two it excludes. At most one of the three ends up on after a
    // command turns one on, but all may be off: with showOcr set, choosing the final solution
    // gives final 1, ocr 0, and choosing it again leaves all three at 0.
    const struct {
        unsigned id;
        int32_t *field, *other1, *other2;
    } solutions[] = {{res::kShowOcr, &o.showOcr, &o.showRecentSolution, &o.showFinalSolution},
                     {res::kShowRecentSolution, &o.showRecentSolution, &o.showOcr, &o.showFinalSolution},
                     {res::kShowFinalSolution, &o.showFinalSolution, &o.showOcr, &o.showRecentSolution}};
    for (const auto& s : solutions) {
        int32_t *field = s.field, *other1 = s.other1, *other2 = s.other2;
        commands.SetHandler(s.id, [this, field, other1, other2] { FlipSolutionSwitch(*field, *other1, *other2); });
        commands.SetUpdateHandler(s.id, [field](CommandState& state) { state.SetCheck(*field); });
    }
}

// What the session gathered under one engine is dropped before the other starts. Choosing the
// engine already in use returns early and so keeps the session.
void CCamlarkView::SetEngine(Engine chosen) {
    if (chosen == engine) return;
    engine = chosen;
    session.Clear();
}

// --- frames ---

int CCamlarkView::OnCaptureFrame(CaptureWindowHandle, VIDEOHDR* header) {
    ProcessFrame(header);
    return 1;
}

void CCamlarkView::StartFrameTimer() {
    using Clock = std::chrono::steady_clock;
    // Ticks per second of the clock: a period of 1/1000000000 s gives 1000000000. StopFrameTimer
    // divides by it, so StartFrameTimer has to run first.
    counterFrequency = Clock::period::den / Clock::period::num;
    frameStartCount = Clock::now().time_since_epoch().count();
}

double CCamlarkView::StopFrameTimer() {
    int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    // Ticks to milliseconds, multiplied before the division to keep the fraction: 33500000 ticks
    // at 1000000000 per second give 33.5.
    return static_cast<double>((now - frameStartCount) * 1000) / static_cast<double>(counterFrequency);
}

// Runs once for each delivered frame and ends in one of three states. A 24 or 32 bit picture is
// copied, run through the pipeline and remembered. One that can't be delivered or has another
// depth leaves the last outcome standing but clears lastHeader_, so nothing can be corrected on
// it. With processing off, or without data, the outcome is dropped as well.
void CCamlarkView::ProcessFrame(VIDEOHDR* header) {
    StartFrameTimer();
    // A new picture is in the buffer: a paused one is taken from it afresh.
    shownFrameKept_ = false;
    FrameView frame;
    if (!processingDisabled && header && header->lpData) {
        if (captureWnd.DeliveredFrame(header, frame) && (frame.bitsPerPixel == 24 || frame.bitsPerPixel == 32)) {
            // The camera's own pixels are kept: a correction on the paused
            // picture runs them through the pipeline again.
            rawFrame_.width = frame.width;
            rawFrame_.height = frame.height;
            rawFrame_.bitsPerPixel = frame.bitsPerPixel;
            // Has to come before the pipeline runs, since the pipeline draws into the delivered
            // pixels themselves.
            rawFrame_.pixels.assign(frame.data, frame.data + frame.byteCount);
            lastOutcome_ = RunFramePipeline(frame, displayOptions, engine, session);
            hasOutcome_ = true;
            // Only a borrowed pointer into the capture window's buffer. PausedFrameInBuffer checks
            // that it is still the window's latest header before anyone reads through it.
            lastHeader_ = header;
        } else {
            lastHeader_ = nullptr;  // a picture the pipeline never saw: nothing to show again or correct
        }
    } else {
        hasOutcome_ = false;
        lastHeader_ = nullptr;
    }
    // The fraction is cut off, not rounded: 33.9 ms is reported as 33. The time covers the copy of
    // the raw pixels as well as the pipeline.
    unsigned ms = static_cast<unsigned>(static_cast<int64_t>(StopFrameTimer()));
    if (auto* frame = qobject_cast<CMainFrame*>(MainWindow())) frame->ReportFrameTime(ms);
}

// --- start-up ---

void ReportStartupProgress(const char* text, int position) {
    // The capture window keeps this callback after the dialog has closed, so calls without a
    // dialog are dropped here. A null text moves the bar and leaves the words as they are.
    if (!g_progressDlg.HasWindow()) return;
    g_progressDlg.SetProgressPosition(position);
    if (text) g_progressDlg.SetStatusText(QString::fromUtf8(text));
}

void CCamlarkView::timerEvent(QTimerEvent* event) {
    // Qt numbers its timers itself; the view's own numbers stand for them.
    if (startupTimer_ != 0 && event->timerId() == startupTimer_)
        OnTimer(kStartupTimerId);
    else if (deviceTimer_ != 0 && event->timerId() == deviceTimer_)
        OnTimer(kDeviceCheckTimerId);
}

// Works on the view's own timer numbers, which timerEvent has already translated from Qt's; other
// numbers are ignored.
void CCamlarkView::OnTimer(int timerId) {
    if (timerId == kStartupTimerId)
        OnStartup();
    else if (timerId == kDeviceCheckTimerId)
        CheckDevice();
}

// Creates the capture window and tries to connect a source, with the progress dialog open
// meanwhile. Whichever step fails, the code after the `if` still runs: the dialog is closed, the
// view repainted and startupFinished sent with the result, last of all, so that listeners find the
// state settled.
void CCamlarkView::OnStartup() {
    // A Qt timer repeats until it is killed; stopped first, the start-up runs once.
    if (startupTimer_ != 0) killTimer(startupTimer_);
    startupTimer_ = 0;
    QRect client = rect();

    g_progressDlg.Create(this);
    g_progressDlg.SetProgressRange(0, 100);
    g_progressDlg.SetProgressPosition(0);
    g_progressDlg.SetStatusText(QStringLiteral("Create capture window..."));
    captureWnd.progressCallback = ReportStartupProgress;

    if (captureWnd.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, client, this, 1)) {
        g_progressDlg.SetWindowText(QStringLiteral("Testing driver"));
        // Driver 0 unless the profile remembers a source that is there.
        const int index = PreferredSourceIndex();
        // Only the record is raised to 0. ConnectAndPreview below still receives -1 when no
        // remembered source was found. lastTriedSource is what OnDraw uses to look up the reason
        // for a failure.
        startupSource = index < 0 ? 0 : index;
        lastTriedSource = startupSource;
        if (ConnectAndPreview(index)) {
            // Asks about the driver the window really connected, since `index` may be -1 here.
            // SourceNote shows the result in the status bar.
            fellBackToDemo = sources && sources->ListsWebcams() && sources->IsDemo(captureWnd.driverIndex);
        } else {
            // A window without a driver shows nothing of its own; hidden, it
            // lets the not-ready message through.
            captureWnd.hide();
        }
    }
    g_progressDlg.DestroyWindow();
    FitPicture();
    update();
    emit startupFinished(IsReady());
}

// Gives -1 when there is no list of sources or when neither an id nor a name is remembered;
// otherwise the answer is the list's own.
int CCamlarkView::PreferredSourceIndex() const {
    if (!sources || (preferredCamera.isEmpty() && preferredCameraName.isEmpty())) return -1;
    return sources->Find(preferredCamera, preferredCameraName);
}

bool CCamlarkView::ConnectAndPreview(int index) {
    // The capture window knows drivers beyond the first once it has listed them.
    if (index > 0) captureWnd.EnumerateDrivers();
    // On failure nothing below is done: no preview, no frame callback, no device timer. The caller
    // then hides the capture window.
    if (!captureWnd.ConnectDriver(index)) return false;
    captureWnd.SetPreviewRate(100);
    // The update handlers of the three driver dialogs read this summary, so it has to be filled
    // anew for each connected source.
    captureWnd.GetDeviceSummary(&g_deviceSummary);
    captureWnd.SetPreview(true);
    captureWnd.SetFrameCallback(
        [this](CaptureWindowHandle window, VIDEOHDR* header) { return OnCaptureFrame(window, header); });
    // Started with the first connection and kept across changes of source, so the test prevents a
    // second timer running beside it.
    if (deviceTimer_ == 0) deviceTimer_ = startTimer(kDeviceCheckMs);
    return true;
}

// Replaces the current source: the old driver is let go, everything learnt from its frames is
// cleared, and the new one is connected behind the progress dialog. If that fails, the old source
// is not taken back; the view shows the not-ready message with the new source's reason.
void CCamlarkView::OnSelectSource(int index) {
    // Before the start-up there is no capture window to connect.
    if (captureWnd.windowHandle == kNoCaptureWindow || StartupPending()) return;
    // The old driver goes before the fields below are cleared, so that a last frame from it
    // doesn't fill them again.
    if (IsReady()) {
        captureWnd.SetPreview(false);
        captureWnd.Disconnect();
    }
    deviceLost_ = false;
    fellBackToDemo = false;
    // Another camera, another page: nothing of the last one carries over.
    session.Clear();
    lastHeader_ = nullptr;
    hasOutcome_ = false;
    selectedCell_ = -1;
    rawFrame_ = Frame();
    shownFrame_ = Frame();
    shownFrameKept_ = false;
    lastTriedSource = index;
    // As the start-up connects: the progress dialog while the driver is tested.
    g_progressDlg.Create(this);
    g_progressDlg.SetProgressRange(0, 100);
    g_progressDlg.SetProgressPosition(0);
    g_progressDlg.SetWindowText(QStringLiteral("Testing driver"));
    captureWnd.progressCallback = ReportStartupProgress;
    captureWnd.EnumerateDrivers();
    // A negative index counts as a failure here, unlike at start-up, where -1 is passed on to the
    // driver connection.
    const bool connected = index >= 0 && ConnectAndPreview(index);
    // Hidden after a failure so that the text drawn by OnDraw can be seen, and shown again if an
    // earlier attempt had hidden it.
    captureWnd.setVisible(connected);
    g_progressDlg.DestroyWindow();
    if (connected && !fitToWindow) {
        captureWnd.autoSize = 1;
        captureWnd.FitToParent();
    }
    FitPicture();
    update();
    // Sent only after a successful connection, so a source that didn't start is never announced as
    // the chosen one.
    if (connected && sources) {
        const CCameraSources::Source source = sources->At(index);
        emit sourceChosen(source.id, source.name);
    }
}

// The order of the tests decides which text wins: no source gives nothing, then disabled
// processing is named, then a missing outcome gives nothing, and only after that do the words for
// the last frame apply.
QString CCamlarkView::ActivityText() const {
    if (!IsReady()) return {};
    if (processingDisabled) return QStringLiteral("Processing disabled");
    if (!hasOutcome_) return {};
    return OutcomeWords(lastOutcome_);
}

QString OutcomeWords(const FrameOutcome& outcome) {
    // Without its model the engine would seem to be reading for ever.
    if (!outcome.readerError.empty()) {
        // The text is known not to be empty here, so its first letter can be raised: "no model"
        // becomes "No model".
        QString problem = QString::fromStdString(outcome.readerError);
        problem[0] = problem[0].toUpper();
        return problem;
    }
    const std::string& reason = outcome.reason;
    if (reason.empty()) return QStringLiteral("Solved");
    if (reason == "no grid") return QStringLiteral("No puzzle in view");
    // Honest while the frames do not yet agree, and when they never will.
    if (reason == "unreadable") return QStringLiteral("Puzzle found, can't read it yet");
    // The board may have been misread: a correction can still solve it.
    return QStringLiteral("Can't solve as read: %1").arg(QString::fromStdString(reason));
}

// Needs a connected source as well as a stopped preview; without a source there is nothing to
// select or correct.
bool CCamlarkView::IsPaused() const { return IsReady() && !captureWnd.previewOn; }

namespace {

// The cell lattice of the last frame: the puzzle's outer corners in frame
// pixels (origin at the top-left pixel's centre, y down) onto a 9 x 9 square.
bool CellTransform(const FrameOutcome& outcome, QTransform& toSquare) {
    if (outcome.corners.size() != 4) return false;
    QPolygonF quad;
    for (const PicturePoint& p : outcome.corners) quad << QPointF(p.x, p.y);
    // Corners are paired in this order: the first goes to (0,0), the second to (9,0), then (9,9)
    // and (0,9). One unit is one cell afterwards, so the whole parts of x and y are column and
    // row.
    const QPolygonF square = {QPointF(0, 0), QPointF(9, 0), QPointF(9, 9), QPointF(0, 9)};
    return QTransform::quadToQuad(quad, square, toSquare);
}

}  // namespace

// Gives 0 to 80, row by row, or -1 when the point lies off the grid or no grid is known. The point
// is scaled from window to frame by pixel centres: with a 640 wide frame shown 320 wide, x = 100
// becomes 100.5 * 640 / 320 - 0.5 = 200.5.
int CCamlarkView::CellAt(QPoint capturePoint) const {
    QTransform toSquare;
    const QSize frameSize = captureWnd.GetFrameSize();
    if (!hasOutcome_ || frameSize.isEmpty() || captureWnd.width() <= 0 || captureWnd.height() <= 0 ||
        !CellTransform(lastOutcome_, toSquare))
        return -1;
    // The window may show the frame zoomed or fitted.
    const QPointF inFrame((capturePoint.x() + 0.5) * frameSize.width() / captureWnd.width() - 0.5,
                          (capturePoint.y() + 0.5) * frameSize.height() / captureWnd.height() - 0.5);
    const QPointF cell = toSquare.map(inFrame);
    // Tested before the casts, because a cast to int would turn -0.4 into 0 and take a click just
    // outside for the first cell. Written as a negated "inside" test, it also turns away NaN.
    if (!(cell.x() >= 0 && cell.y() >= 0 && cell.x() < 9 && cell.y() < 9)) return -1;
    // For example (3.4, 2.7) is column 3 in row 2, cell 9 * 2 + 3 = 21.
    return 9 * static_cast<int>(cell.y()) + static_cast<int>(cell.x());
}

// Any number outside 0 to 80 clears the selection, which is how Escape and a click beside the grid
// work.
void CCamlarkView::SelectCell(int cell) {
    if (!IsPaused()) return;
    selectedCell_ = cell >= 0 && cell < 81 ? cell : -1;
    ShowPausedFrame();
}

// 0 is a correction too, stored like the others: ShowPausedFrame outlines such a cell but writes
// no digit in it. A negative entry there means no correction.
void CCamlarkView::CorrectSelectedCell(int digit) {
    if (!IsPaused() || selectedCell_ < 0 || digit < 0 || digit > 9) return;
    session.corrections.Set(selectedCell_, digit);
    ReprocessPausedFrame();
}

// The header is compared with the window's latest one before anything is read through it. The last
// test keeps the copy in ShowPausedFrame inside the buffer: a 640x480 picture at 24 bits needs
// 921600 bytes.
bool CCamlarkView::PausedFrameInBuffer() const {
    const VIDEOHDR* header = lastHeader_;
    return header && header == captureWnd.lastFrameHeader && header->lpData && !rawFrame_.pixels.empty() &&
           rawFrame_.pixels.size() <= header->dwBufferLength;
}

void CCamlarkView::ReprocessPausedFrame() {
    if (!IsPaused() || !PausedFrameInBuffer()) return;
    // The classic history would still choose the solution read before the
    // correction: the corrected board is solved afresh.
    if (engine == Engine::Classic) session.classic.Clear();
    // The pipeline draws into what it is given, so it gets a copy. rawFrame_ must stay as the
    // camera delivered it for the next correction.
    Frame painted = rawFrame_;
    lastOutcome_ = RunFramePipeline(painted.View(), displayOptions, engine, session);
    hasOutcome_ = true;
    shownFrame_ = std::move(painted);
    // Marks the new picture as the one to show; otherwise ShowPausedFrame would replace it with
    // the old contents of the buffer.
    shownFrameKept_ = true;
    ShowPausedFrame();
}

void CCamlarkView::ShowPausedFrame() {
    if (!PausedFrameInBuffer()) return;
    uint8_t* pixels = lastHeader_->lpData;
    // Kept only once it is needed: the buffer holds the picture as the
    // pipeline left it until outlines are drawn into it.
    if (!shownFrameKept_) {
        shownFrame_.width = rawFrame_.width;
        shownFrame_.height = rawFrame_.height;
        shownFrame_.bitsPerPixel = rawFrame_.bitsPerPixel;
        shownFrame_.pixels.assign(pixels, pixels + rawFrame_.pixels.size());
        shownFrameKept_ = true;
    }
    // The picture without outlines is put back first, so marks from an earlier selection or
    // correction disappear before the new ones are drawn. Without a known grid this is all that
    // happens.
    std::memcpy(pixels, shownFrame_.pixels.data(), shownFrame_.pixels.size());
    QTransform toSquare;
    const int w = shownFrame_.width, h = shownFrame_.height, bits = shownFrame_.bitsPerPixel;
    if (IsPaused() && CellTransform(lastOutcome_, toSquare) && (bits == 24 || bits == 32) && w > 0 && h > 0 &&
        shownFrame_.pixels.size() >= static_cast<size_t>(w) * h * (bits / 8)) {
        // The image wraps the capture buffer without copying it, so the painter draws straight
        // into the pixels the capture window shows.
        QImage image(pixels, w, h, w * (bits / 8), bits == 24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Picture coordinates (pixel centres, y down) onto the bottom-up rows.
        const QTransform toRows(1, 0, 0, -1, 0.5, h - 0.5);
        // Row 0 in memory is the bottom of the picture. With h = 480, picture y = 0 lands at
        // 479.5, the middle of the last row, and y = 479 at 0.5, the middle of the first.
        painter.setTransform(toRows);
        const QTransform toFrame = toSquare.inverted();
        const QColor corrected(0, 160, 60);
        auto outline = [&](int cell, const QColor& colour, double share) {
            // The division is done in integers before the conversion, so cell 21 gives exactly row
            // 2 and column 3.
            const double r = cell / 9, c = cell % 9;
            const QPolygonF quad = toFrame.map(QPolygonF({QPointF(c, r), QPointF(c + 1, r), QPointF(c + 1, r + 1),
                                                          QPointF(c, r + 1), QPointF(c, r)}));
            const double side = QLineF(quad[0], quad[1]).length();
            // The line grows with the cell but never gets thinner than 1.5 pixels: a share of 0.06
            // gives 2.4 on a 40 pixel side, while 20 pixels would give 1.2 and are raised to 1.5.
            painter.setPen(QPen(colour, std::max(1.5, side * share), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(quad);
        };
        for (int cell = 0; cell < 81; ++cell)
            if (session.corrections.digits[static_cast<size_t>(cell)] >= 0) outline(cell, corrected, 0.06);
        // Drawn after the corrected cells and thicker, so the selection stays visible on a cell
        // that has both.
        if (selectedCell_ >= 0) outline(selectedCell_, QColor(255, 120, 0), 0.1);
        // The digit typed, small in its cell's corner, beside any print: a
        // digit given to a blank cell is a given, painted nowhere else.
        QFont font = painter.font();
        // Measured in hundredths of a cell, not in screen pixels, because of the transform set
        // below; the digit follows the size and slant of the grid.
        font.setPixelSize(46);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(corrected);
        // Applied from left to right: hundredths to cells, cells to picture, picture to buffer
        // rows. The box for cell 21 starts at (306, 202), which is (3.06, 2.02) in cells.
        painter.setTransform(QTransform::fromScale(0.01, 0.01) * toFrame * toRows);  // a cell is 100 x 100
        for (int cell = 0; cell < 81; ++cell) {
            const int digit = session.corrections.digits[static_cast<size_t>(cell)];
            if (digit >= 1 && digit <= 9)
                painter.drawText(QRectF(cell % 9 * 100 + 6, cell / 9 * 100 + 2, 44, 52), Qt::AlignCenter,
                                 QString::number(digit));
        }
    }
    captureWnd.update();
}

bool CCamlarkView::eventFilter(QObject* watched, QEvent* event) {
    // The click is only looked at, not consumed: it goes on to the capture window through the base
    // class's answer.
    if (watched == &captureWnd && event->type() == QEvent::MouseButtonPress && IsPaused()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            SelectCell(CellAt(mouse->position().toPoint()));
            // The digit keys come to the view from now on.
            setFocus(Qt::MouseFocusReason);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CCamlarkView::keyPressEvent(QKeyEvent* event) {
    // The keypad modifier is masked out so that keypad digits count as digits, while a digit with
    // Ctrl, Alt or Shift goes to the base class.
    if (IsPaused() && selectedCell_ >= 0 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const int key = event->key();
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            // Qt numbers the digit keys in sequence, so Key_7 - Key_0 is 7.
            CorrectSelectedCell(key - Qt::Key_0);
            return;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            CorrectSelectedCell(0);
            return;
        }
        if (key == Qt::Key_Escape) {
            SelectCell(-1);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

QString CCamlarkView::SourceNote() const {
    if (!fellBackToDemo || !IsReady()) return {};
    return QStringLiteral("No webcam found: this is the demo camera");
}

// A camera that is unplugged stops answering; the last picture stays and
// the status line says so.
void CCamlarkView::CheckDevice() {
    // Polled by the device timer. Both results are compared with the last ones, so the view is
    // repainted only when something changed and not at every tick.
    bool lost = IsReady() && !captureWnd.RefreshFormat();
    // The status line reads the format again when it is repainted.
    if (lost != deviceLost_) {
        deviceLost_ = lost;
        update();
    }
    // A camera still there whose frames do not fit its format shows a
    // frozen picture: the view says why.
    const QString problem = lost ? QString() : QString::fromStdString(captureWnd.FrameProblem());
    if (problem != frameProblem_) {
        frameProblem_ = problem;
        update();
    }
}

// --- painting ---

QString FormatStatusLine(int width, int height, int bits) {
    return QStringLiteral("%1x%2 pixels, %3 bits").arg(width).arg(height).arg(bits);
}

void CCamlarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    OnDraw(painter);
}

QString CCamlarkView::StatusText() {
    if (!captureWnd.RefreshFormat()) return QString::fromLatin1(kNotReady);
    int width = 0, height = 0, bits = 0;
    // Without a format the zeros stay, and the line reads "0x0 pixels, 0 bits".
    if (captureWnd.format) {
        width = captureWnd.format->bmiHeader.biWidth;
        height = captureWnd.format->bmiHeader.biHeight;
        bits = captureWnd.format->bmiHeader.biBitCount;
    }
    return FormatStatusLine(width, height, bits);
}

void CCamlarkView::OnDraw(QPainter& painter) {
    if (IsReady()) {
        // Taken before FitPicture because it reads the format again; the fitting then works with
        // the present frame size.
        const QString status = StatusText();
        // A new format (a size chosen in a dialog) is fitted again.
        FitPicture();
        painter.setPen(QColor(128, 0, 0));
        painter.setBackgroundMode(Qt::TransparentMode);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        const int lineWidth = std::max(0, width() - 2);
        painter.drawText(QRect(2, 2, lineWidth, 16), flags, status);
        painter.drawText(QRect(2, 18, lineWidth, 16), flags, QStringLiteral("Press space for pause"));
        if (!frameProblem_.isEmpty()) painter.drawText(QRect(2, 34, lineWidth, 16), flags, frameProblem_);
        return;
    }
    // A sans font whose line is 24 pixels high.
    QFont font = DialogFont();
    font.setWeight(QFont::Normal);
    // The pixel size is not the line height, which may be larger, so the font is reduced from 24
    // until its line fits, but not below 8.
    font.setPixelSize(24);
    while (font.pixelSize() > 8 && QFontMetrics(font).height() > 24) font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(palette().color(QPalette::Active, QPalette::Dark));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(kNotReady));
    // Below it, why the source did not start, as the source says it.
    const QString reason = sources && lastTriedSource >= 0 ? sources->Error(lastTriedSource) : QString();
    if (!reason.isEmpty()) {
        QFont small = DialogFont();
        painter.setFont(small);
        const int lineHeight = QFontMetrics(font).height();
        // Starts half a line of the large font plus 6 pixels under the middle: in a view 480 high
        // with a 24 pixel line, at 239 + 12 + 6 = 257. There is room for three such lines.
        const QRect below(8, rect().center().y() + lineHeight / 2 + 6, std::max(0, width() - 16), lineHeight * 3);
        painter.drawText(below, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, reason);
    }
}

// --- commands ---

void CCamlarkView::OnPause() {
    // Pausing stops after the switch and keeps everything, so that cells can be selected. Only
    // resuming drops the selection.
    captureWnd.SetPreview(!captureWnd.previewOn);
    if (!captureWnd.previewOn) return;
    selectedCell_ = -1;
    // The classic engine follows no page: a correction would be taken over
    // whatever puzzle comes next. The robust one keeps it with its page.
    if (engine == Engine::Classic) session.corrections.Clear();
}

void CCamlarkView::OnFormatDialog() {
    // The dialog may change the frame size, so the window is fitted again afterwards, whether or
    // not the dialog could be shown.
    if (captureWnd.driverIndex != -1 && captureWnd.IsLiveWindow()) captureWnd.ShowFormatDialog();
    captureWnd.FitToParent();
    update();
}

void CCamlarkView::OnSourceDialog() {
    if (captureWnd.driverIndex != -1 && captureWnd.IsLiveWindow()) captureWnd.ShowSourceDialog();
    captureWnd.FitToParent();
    update();
}

void CCamlarkView::OnDisplayDialog() {
    if (captureWnd.driverIndex != -1 && captureWnd.IsLiveWindow()) captureWnd.ShowDisplayDialog();
    captureWnd.FitToParent();
}

void CCamlarkView::OnDisableProcessing() { FlipSwitch(processingDisabled); }

// Shrinks both sides to 70 percent, cut to whole pixels: 640 wide goes to 448, 313, 219, 153, 107,
// 74, 51 and stops there, as 51 is not above 64. Fit to window is left even when the size doesn't
// change.
void CCamlarkView::OnZoomOut() {
    LeaveFitToWindow();
    int w = captureWnd.width();
    int h = captureWnd.height();
    if (w <= 64) return;
    captureWnd.resize(w * 70 / 100, h * 70 / 100);
    captureWnd.autoSize = 0;
    captureWnd.FitToParent();
    update();
}

void CCamlarkView::OnZoomIn() {
    if (captureWnd.windowHandle == kNoCaptureWindow) return;
    LeaveFitToWindow();
    int w = captureWnd.width();
    int h = captureWnd.height();
    int viewWidth = width();
    int viewHeight = height();
    if (w >= viewWidth) return;
    // Each side is cut to the view on its own; the aspect ratio may change.
    int newWidth = std::min(w * 100 / 70, viewWidth);
    // In a 600x500 view a 448x336 picture would grow to 640x480; the width is cut to 600 and the
    // height stays 480.
    int newHeight = std::min(h * 100 / 70, viewHeight);
    captureWnd.resize(newWidth, newHeight);
    captureWnd.autoSize = 0;
    captureWnd.FitToParent();
}

void CCamlarkView::OnAutosize() {
    LeaveFitToWindow();
    captureWnd.autoSize = 1;
    captureWnd.FitToParent();
}

void CCamlarkView::OnFitToWindow() { SetFitToWindow(!fitToWindow); }

// Turning it off gives the picture its own size again, but only with a source connected. The zoom
// commands use LeaveFitToWindow instead, since they set a size of their own.
void CCamlarkView::SetFitToWindow(bool on) {
    fitToWindow = on ? 1 : 0;
    captureWnd.smoothStretch = fitToWindow;
    if (fitToWindow) {
        FitPicture();
    } else if (IsReady()) {
        // Back to the picture at its own size, as Autosize gives it.
        captureWnd.autoSize = 1;
        captureWnd.FitToParent();
    }
    update();
}

void CCamlarkView::LeaveFitToWindow() {
    fitToWindow = 0;
    captureWnd.smoothStretch = 0;
}

// Puts the largest picture of the same proportions in the middle of the view: a 640x480 frame in a
// 1000x600 view becomes 800x600 at (100, 0). Does nothing unless fitting is on and a source is
// connected.
void CCamlarkView::FitPicture() {
    if (!fitToWindow || !IsReady()) return;
    const QSize frame = captureWnd.GetFrameSize();
    const QSize fitted = frame.scaled(size(), Qt::KeepAspectRatio);
    if (frame.isEmpty() || fitted.isEmpty()) return;
    captureWnd.autoSize = 0;
    const QRect placed(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    // OnDraw comes through here on every repaint, so the geometry is set only when it differs; a
    // needless change could cause further repaints.
    if (captureWnd.geometry() != placed) captureWnd.setGeometry(placed);
}

void CCamlarkView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitPicture();
}

void CCamlarkView::FlipSwitch(int32_t& field) { field = field == 0 ? 1 : 0; }

// The other two are cleared only when this one goes on; switching it off leaves them alone.
void CCamlarkView::FlipSolutionSwitch(int32_t& field, int32_t& other1, int32_t& other2) {
    FlipSwitch(field);
    if (field) {
        other1 = 0;
        other2 = 0;
    }
}

void CCamlarkView::OnEnhancedControl() {
    EnhCtl dialog(MainWindow());
    QSize current = captureWnd.GetFrameSize();
    int w = 0, h = 0;
    // The list is filled in the driver's own order, so the chosen position can be handed back to
    // GetSupportedFrameSize below.
    for (int i = 0; captureWnd.GetSupportedFrameSize(i, w, h); ++i) {
        dialog.sizeTexts.append(QStringLiteral("%1x%2 pixels").arg(w).arg(h));
        if (QSize(w, h) == current) dialog.sizeIndex = i;
    }
    static const struct {
        int bits;
        const char* text;
    } depths[] = {{1, "1 bit"}, {4, "4 bits"}, {8, "8 bits"}, {16, "16 bits"}, {24, "24 bits"}, {32, "32 bits"}};
    for (const auto& depth : depths) {
        if (!captureWnd.IsBitDepthSupported(depth.bits)) continue;
        captureWnd.RefreshFormat();
        int k = static_cast<int>(dialog.bitsTexts.size());
        if (captureWnd.format && captureWnd.format->bmiHeader.biBitCount == depth.bits) dialog.bitsIndex = k;
        // Unsupported depths are skipped, so a place in the list is not a place in the table. With
        // only 16 and 24 bits supported, place 0 stands for 16 and place 1 for 24.
        dialog.bitsValues[k] = depth.bits;
        dialog.bitsTexts.append(QString::fromLatin1(depth.text));
    }
    if (dialog.exec() != QDialog::Accepted) return;

    bool changed = false;
    if (dialog.bitsIndex >= 0 && dialog.bitsIndex < static_cast<int>(dialog.bitsTexts.size()))
        changed = captureWnd.SetBitDepth(dialog.bitsValues[dialog.bitsIndex]);
    // The size is looked up again because the loop above has since reused w and h. SetFrameSize
    // stands left of the `||` so that it runs even when the depth has already changed.
    if (dialog.sizeIndex >= 0 && captureWnd.GetSupportedFrameSize(dialog.sizeIndex, w, h)) changed = captureWnd.SetFrameSize(w, h) || changed;
    if (changed) update();
}

void CCamlarkView::OnDriverInfo() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string report = BuildDriverReport(captureWnd);
    // Restored before the dialog opens, which would otherwise show the wait cursor for as long as
    // it is up.
    QApplication::restoreOverrideCursor();
    Info dialog(this);
    dialog.reportText = report;
    dialog.exec();
}
