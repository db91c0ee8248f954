// The capture view: starts the camera, hands every frame to the pipeline,
// carries out the Camera and View commands and paints its status lines.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "analysis/DisplayOptions.h"
#include "analysis/Geometry.h"
#include "capture/AviCap.h"
#include "frame/Frame.h"
#include "pipeline/Engine.h"
#include "pipeline/FramePipeline.h"
#include "pipeline/PipelineSession.h"

class CCameraSources;
class CCommandTable;

class CCamlarkView : public QWidget {
    Q_OBJECT
public:
    explicit CCamlarkView(CCommandTable& commands, QWidget* parent = nullptr);
    ~CCamlarkView() override;

    // The frame callback the view hands its capture window at start-up.
    int OnCaptureFrame(CaptureWindowHandle window, VIDEOHDR* header);
    // One frame through the pipeline, timed, the time reported to the main frame.
    void ProcessFrame(VIDEOHDR* header);
    void StartFrameTimer();
    double StopFrameTimer();

    // Ready: the capture window exists and a driver is connected to it.
    bool IsReady() const;

    // The engine of the frames from now on; a change starts the pipeline's
    // state afresh (a solution of one engine is no evidence for the other).
    void SetEngine(Engine chosen);

    // Command handlers.
    void OnPause();
    void OnFormatDialog();
    void OnSourceDialog();
    void OnDisplayDialog();
    void OnEnhancedControl();
    void OnDriverInfo();
    void OnDisableProcessing();
    void OnZoomIn();
    void OnZoomOut();
    void OnAutosize();

    // --- additions beside the Parts' commands ---
    // View > Fit to Window: the picture scaled to the view, keeping its
    // aspect, smoothly; off, the zoom commands and Autosize act as ever.
    void OnFitToWindow();
    void SetFitToWindow(bool on);
    // Camera menu: a source by its driver index, connected as the start-up
    // connects (with the progress dialog).
    void OnSelectSource(int index);
    // The status-bar note on the source: says when the start-up fell back
    // to the demo camera; "" otherwise.
    QString SourceNote() const;
    // The status-bar words for what the engine makes of the picture
    // (OutcomeWords), "Processing disabled", or "" without a camera or frame.
    QString ActivityText() const;

    // Correcting a misread digit on the paused picture. The cell of the last
    // frame's puzzle under a point of the capture window, in the puzzle's
    // reading order (top row first); -1 when there is none.
    int CellAt(QPoint capturePoint) const;
    // Selects a cell (-1: none) and shows it on the paused picture.
    void SelectCell(int cell);
    int SelectedCell() const { return selectedCell_; }
    // Sets the selected cell's given (0: empty) and solves the board again at
    // once on the paused picture.
    void CorrectSelectedCell(int digit);
    bool IsPaused() const;
    const FrameOutcome& LastOutcome() const { return lastOutcome_; }

    // The first status line: the format ("640x480 pixels, 24 bits"), or the
    // not-ready message once the connected camera stops answering.
    QString StatusText();
    // Repaints when the camera stops (or starts again) answering.
    void CheckDevice();
    // The third status line: why frames are dropped; "" while they arrive.
    const QString& FrameProblemText() const { return frameProblem_; }

    // Timer 77 runs the start-up sequence once; timer 78 checks the camera.
    void OnTimer(int timerId);
    void OnStartup();
    bool StartupPending() const { return startupTimer_ != 0; }

    int64_t counterFrequency = 0;
    int64_t frameStartCount = 0;
    RotationResult rotation;
    DisplayOptions displayOptions;
    Engine engine = Engine::Robust;  // the engine every frame goes through
    PipelineSession session;         // the pipeline's state, from before the first frame on
    CAviCap captureWnd;
    int32_t processingDisabled = 0;

    int32_t fitToWindow = 0;
    // The sources of the Camera menu (set by the application; null: none),
    // and the one the profile remembers, tried at start-up when present.
    CCameraSources* sources = nullptr;
    QString preferredCamera;
    QString preferredCameraName;
    // The start-up found no webcam and connected the demo camera.
    bool fellBackToDemo = false;
    // The driver index the start-up tried; -1 before it ran.
    int startupSource = -1;
    // The one tried last (at start-up or from the Camera menu).
    int lastTriedSource = -1;

    static constexpr int kStartupTimerId = 77;
    static constexpr int kStartupDelayMs = 200;
    static constexpr int kDeviceCheckTimerId = 78;
    static constexpr int kDeviceCheckMs = 1000;

signals:
    // The start-up has ended, with the camera connected or not.
    void startupFinished(bool ready);
    // The user chose another engine.
    void engineChanged(Engine engine);
    // A source chosen in the Camera menu was connected; `id` as --camera
    // names it, `name` as listed.
    void sourceChosen(const QString& id, const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clicks on the capture window select cells while paused.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterCommands(CCommandTable& commands);
    void OnDraw(QPainter& painter);
    void FlipSwitch(int32_t& field);
    void FlipSolutionSwitch(int32_t& field, int32_t& other1, int32_t& other2);
    // Steps 7 and 8 of the start-up for driver `index` (-1: driver 0).
    bool ConnectAndPreview(int index);
    int PreferredSourceIndex() const;
    // With Fit to Window on: the capture window at the largest size of the
    // frame's aspect that fits the view, centred.
    void FitPicture();
    // The zoom commands and Autosize size the window themselves.
    void LeaveFitToWindow();
    // The paused picture again: as the pipeline left it, with the selected
    // and the corrected cells outlined; or run through the pipeline again from
    // the camera's own pixels (after a correction).
    void ShowPausedFrame();
    void ReprocessPausedFrame();
    // The last processed frame is still the one in the camera's buffer.
    bool PausedFrameInBuffer() const;

    CCommandTable& commands_;
    int startupTimer_ = 0;
    int deviceTimer_ = 0;
    bool deviceLost_ = false;

    // The last processed frame: its header (null once a frame the pipeline
    // did not see came), its pixels before the pipeline, and what the
    // pipeline made of it.
    VIDEOHDR* lastHeader_ = nullptr;
    Frame rawFrame_;
    // Its pixels after the pipeline, copied from the buffer only when the
    // paused picture needs them (kept: they are of the frame now shown).
    Frame shownFrame_;
    bool shownFrameKept_ = false;
    FrameOutcome lastOutcome_;
    bool hasOutcome_ = false;
    int selectedCell_ = -1;
    QString frameProblem_;  // frames arrive but are dropped: why
};

// The progress callback of the driver test at start-up.
void ReportStartupProgress(const char* text, int position);

// What the engine made of a frame, in the status bar's words: "No puzzle in
// view", "Puzzle found, can't read it yet", "Solved", "Can't solve as read:
// <reason>", or why the digit model could not be loaded.
QString OutcomeWords(const FrameOutcome& outcome);

// The status line of a ready view: "640x480 pixels, 24 bits".
QString FormatStatusLine(int width, int height, int bits);
