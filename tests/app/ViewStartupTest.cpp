// The view's start-up: progress dialog, driver connected and previewing;
// no driver; a camera that vanishes while running.
#include <cstdlib>
#include <QImage>
#include <QProgressBar>
#include <vector>

#include "ViewFixture.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"

namespace {

using ViewStartup = ViewFixture;

TEST_F(ViewStartup, TimerShowsProgressAndEndsConnectedAndPreviewing) {
    Install(1);
    // Filled from inside the driver's paint hook, because the dialog is gone again by the time the
    // checks run.
    struct Seen {
        QString caption, status;
        bool frameEnabled = true;
        bool dialogOpen = false;
    } seen;
    // The buffer search grabs frames while the dialog is up.
    drivers[0].paintFrame = [&](uint8_t*, const CaptureFormat&, int) {
        // Keeps the first sample taken with the dialog open. Until then each call overwrites the
        // last, and afterwards later frames, such as preview frames, must not replace it.
        if (seen.dialogOpen) return;
        seen.dialogOpen = g_progressDlg.HasWindow();
        seen.caption = g_progressDlg.WindowText();
        seen.status = g_progressDlg.StatusText();
        seen.frameEnabled = frame->isEnabled();
    };
    // Build alone leaves the start-up to the view's timer; Start would run it at once and skip the
    // pending state checked next.
    Build();
    EXPECT_TRUE(view->StartupPending());
    EXPECT_FALSE(view->IsReady());
    // Keeps the event loop running while it waits, which the timer needs in order to fire.
    QTRY_VERIFY_WITH_TIMEOUT(!view->StartupPending(), 5000);

    EXPECT_TRUE(seen.dialogOpen);
    EXPECT_EQ(seen.caption, "Testing driver");
    EXPECT_FALSE(seen.status.isEmpty());
    // The frame was disabled while the dialog was up and must be enabled again afterwards, as
    // checked below.
    EXPECT_FALSE(seen.frameEnabled);

    EXPECT_FALSE(g_progressDlg.HasWindow());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(view->IsReady());
    EXPECT_EQ(view->captureWnd.driverIndex, 0);
    EXPECT_EQ(view->captureWnd.previewOn, 1);
    EXPECT_TRUE(drivers.facility->PreviewRunning(view->captureWnd.windowHandle));
    EXPECT_EQ(drivers.facility->PreviewInterval(view->captureWnd.windowHandle), 100);
    // The view handed its capture window its own frame handler: a preview
    // frame goes through the view's pipeline.
    ASSERT_TRUE(view->captureWnd.frameCallback);
    // The text stays empty until a preview frame has been handled, so its change after one tick
    // shows that the frame reached the view.
    EXPECT_EQ(view->ActivityText(), "");
    Tick(1);
    EXPECT_EQ(view->ActivityText(), "No puzzle in view");
    // Auto-sized to the frame and centred in the view.
    EXPECT_EQ(view->captureWnd.size(), QSize(640, 480));
    EXPECT_EQ(view->captureWnd.pos(), QPoint((view->width() - 640) / 2, (view->height() - 480) / 2));
    EXPECT_EQ(view->StatusText(), "640x480 pixels, 24 bits");
}

TEST_F(ViewStartup, DialogCaptionAndStatusBeforeTheDriverTest) {
    Install(1);
    Build();
    // Every drain of the progress dialog runs this timer: it sees what the
    // dialog shows at each step of the start-up.
    struct Shown {
        QString caption, status, percent;
        // Needed both to drop repeated samples and to compare whole steps in the checks.
        bool operator==(const Shown&) const = default;
    };
    std::vector<Shown> seen;
    QTimer recorder;
    // An interval of 0 fires each time events are processed, so brief steps are seen too.
    recorder.setInterval(0);
    QObject::connect(&recorder, &QTimer::timeout, [&] {
        // Events may also be processed while no dialog exists, and such samples would add empty
        // entries.
        if (!g_progressDlg.HasWindow()) return;
        Shown now{g_progressDlg.WindowText(), g_progressDlg.StatusText(), g_progressDlg.ShownPercent()};
        // Storing only changes makes the index the number of the step, however often the timer
        // fires within one.
        if (seen.empty() || !(seen.back() == now)) seen.push_back(now);
    });
    recorder.start();
    view->OnStartup();
    recorder.stop();
    // Stops the test here if steps are missing, before seen[0] and seen[1] are read.
    ASSERT_GE(seen.size(), 2u);
    // The untouched dialog shows " 0 %"; once the start-up has set a position, the text becomes
    // "0%".
    EXPECT_EQ(seen[0], (Shown{"Wait, please...", "", " 0 %"}));
    EXPECT_EQ(seen[1], (Shown{"Testing driver", "Create capture window...", "0%"}));
    EXPECT_TRUE(view->IsReady());
}

TEST_F(ViewStartup, ProgressReachesTheDialogWhileItIsOpen) {
    Install(0);
    Build();
    ASSERT_TRUE(g_progressDlg.Create(view));
    // 150 wraps to 50%, as a position past the upper end does in the dialog itself.
    ReportStartupProgress("Seaching for buffers...", 150);
    EXPECT_EQ(g_progressDlg.StatusText(), "Seaching for buffers...");
    EXPECT_EQ(g_progressDlg.ShownPercent(), "50%");
    // A null text moves the percentage and keeps the status line.
    ReportStartupProgress(nullptr, 20);
    EXPECT_EQ(g_progressDlg.StatusText(), "Seaching for buffers...");
    EXPECT_EQ(g_progressDlg.ShownPercent(), "20%");
    g_progressDlg.DestroyWindow();
    ReportStartupProgress("ignored", 30);  // no window: nothing happens
    EXPECT_FALSE(g_progressDlg.HasWindow());
}

// How many pixels of about `colour` the region holds: text edges are
// antialiased, so how many hit the colour exactly depends on the font.
int CountColour(const QImage& image, const QRect& region, QRgb colour) {
    int n = 0;
    // QRect's bottom and right are the last row and column inside it, hence the <= in both loops.
    // The region must lie within the image, because pixel() gives no defined result outside it.
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Every channel has to be within 40 of the target. For (128, 0, 0) that accepts red
            // from 88 to 168 with green and blue up to 40.
            if (std::abs(qRed(p) - qRed(colour)) <= 40 && std::abs(qGreen(p) - qGreen(colour)) <= 40 &&
                std::abs(qBlue(p) - qBlue(colour)) <= 40)
                ++n;
        }
    return n;
}

TEST_F(ViewStartup, WithoutDriverPaintsNotReadyAndDisablesCaptureCommands) {
    Install(0);
    Start();
    EXPECT_FALSE(view->IsReady());
    EXPECT_FALSE(g_progressDlg.HasWindow());
    EXPECT_TRUE(frame->isEnabled());

    QImage shot = view->grab().toImage();
    QRgb shadow = view->palette().color(QPalette::Active, QPalette::Dark).rgb();
    // The middle half of the width and 24 rows around the centre: an 800x600 view gives x 200, y
    // 288, 400 by 24. The not-ready text is looked for here in the palette's dark colour.
    QRect centre(view->width() / 4, view->height() / 2 - 12, view->width() / 2, 24);
    EXPECT_GT(CountColour(shot, centre, shadow), 50);
    // The status lines use this dark red in the top left corner, so without a device none of it
    // may appear there.
    EXPECT_EQ(CountColour(shot, QRect(0, 0, 200, 30), qRgb(128, 0, 0)), 0);

    for (unsigned id : {res::kPause, res::kFormatDialog, res::kSourceDialog, res::kDisplayDialog,
                        res::kEnhancedControl, res::kDriverInfo, res::kDisableProcessing, res::kZoomOut,
                        res::kAutosize})
        EXPECT_FALSE(commands.Query(id).enabled) << id;
    // These need no capture device and so stay available.
    for (unsigned id : {res::kZoomIn, res::kShowGridLines, res::kShowBlackPixels, res::kShowFinalSolution})
        EXPECT_TRUE(commands.Query(id).enabled) << id;
}

TEST_F(ViewStartup, RefusedDriverLeavesTheViewNotReady) {
    Install(1);
    // A driver that exists but cannot be opened must end like no driver at all, with the frame
    // usable again.
    drivers[0].refuseOpen = true;
    Start();
    EXPECT_FALSE(view->IsReady());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(commands.Query(res::kPause).enabled);
}

TEST_F(ViewStartup, ReadyViewWritesItsStatusLines) {
    Install(1);
    Start();
    SetViewSize(800, 600);
    QImage shot = view->grab().toImage();
    // The counterpart of the check without a driver: the same colour in the same corner must now
    // be found.
    EXPECT_GT(CountColour(shot, QRect(0, 0, 150, 34), qRgb(128, 0, 0)), 20);
}

TEST_F(ViewStartup, DroppedFramesAreNamedUntilFramesArriveAgain) {
    Install(1);
    Start();
    // Checks by hand, so the test does not depend on when the view would look at the device.
    view->CheckDevice();
    EXPECT_EQ(view->FrameProblemText(), "");
    // Taken while no problem is reported, as the picture to compare with once the line appears.
    const QImage quiet = view->grab().toImage();
    drivers[0].frameReady = false;
    // The expected size is 640 x 480 x 3 = 921600 bytes. The view must pass the driver's text on
    // unchanged.
    drivers[0].frameProblem = "/dev/video0: frame dropped: 1000 bytes arrived, 921600 expected for 640 x 480";
    view->CheckDevice();
    EXPECT_EQ(view->FrameProblemText().toStdString(), drivers[0].frameProblem);
    EXPECT_NE(view->grab().toImage(), quiet) << "the line is painted";
    drivers[0].frameReady = true;
    drivers[0].frameProblem.clear();
    view->CheckDevice();
    EXPECT_EQ(view->FrameProblemText(), "");
}

TEST_F(ViewStartup, VanishedCameraKeepsLastPictureAndSaysNoDevice) {
    Install(1);
    // One flat colour makes the kept picture recognisable from a single pixel.
    drivers[0].fillColour = 0x336699;
    Start();
    view->processingDisabled = 1;
    Tick(2);
    // A frame must have arrived before the camera goes, or there would be no last picture to keep.
    ASSERT_NE(view->captureWnd.lastFrameHeader, nullptr);

    drivers[0].Vanish();
    // These ticks come after the loss and must not overwrite the kept picture.
    Tick(3);
    view->CheckDevice();
    EXPECT_EQ(view->StatusText(), "Capture device not ready or not found");
    QImage picture = view->captureWnd.grab().toImage();
    // The mask drops the alpha byte, so only red, green and blue are compared.
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2) & 0xFFFFFF, 0x336699u);
    // Commands on the lost camera do no harm.
    commands.Execute(res::kPause);
    commands.Execute(res::kZoomOut);
    commands.Execute(res::kAutosize);
    // Painting once more covers drawing the view after the device is lost.
    view->grab();
}

}  // namespace
