// Not a check: with NINELIGHT_SCREENSHOTS=<folder> set, runs the
// application on the demo camera and saves the main window, the zoomed
// view, the menus and every dialog as PNGs to look at (run it under a real
// display server, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ViewFixture.h"
#include "app/AboutDlg.h"
#include "app/CamlarkApp.h"
#include "app/EnhCtlDlg.h"
#include "app/InfoDlg.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/CameraSources.h"
#include "app/CamlarkView.h"
#include "app/MainFrame.h"
#include "capture/DriverFacility.h"
#include "capture/DriverFactory.h"
#include "imageio/FrameImage.h"
#include "scene/PuzzleScene.h"

namespace {

template <typename T>
void ShootModal(CCommandTable& commands, unsigned id, const QString& file) {
    OnModalDialog<T>([file](T* dialog) {
        QTest::qWait(300);
        dialog->grab().save(file);
        dialog->reject();
    });
    commands.Execute(id);
}

TEST(ScreenshotTour, SavesEveryWindow) {
    const QString out = qEnvironmentVariable("NINELIGHT_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "set NINELIGHT_SCREENSHOTS to a folder";
    QDir().mkpath(out);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;

    std::string error;
    InstallCaptureFacility(CreateDriverFacility(MakeCaptureDrivers("demo", &error)));
    CCamlarkApp app(dir.filePath("ninelight.ini"));
    ASSERT_TRUE(app.InitInstance(QString(), nullptr));
    CMainFrame* frame = app.Frame();
    frame->resize(760, 600);
    QTRY_VERIFY_WITH_TIMEOUT(!app.View()->StartupPending(), 10000);
    // The demo page moves: a few moments to choose from.
    for (int i = 1; i <= 5; ++i) {
        QTest::qWait(1000);
        frame->OnIdle();
        frame->grab().save(out + QStringLiteral("/main-window-%1.png").arg(i));
    }

    app.Commands().Execute(res::kZoomOut);
    QTest::qWait(800);
    frame->OnIdle();
    frame->grab().save(out + "/zoomed-out.png");
    app.Commands().Execute(res::kAutosize);

    for (QMenu* menu : {frame->CameraMenu(), frame->ViewMenu()}) {
        menu->popup(frame->mapToGlobal(QPoint(10, 30)));
        QTest::qWait(300);
        menu->grab().save(out + "/menu-" + menu->title().remove('&').toLower() + ".png");
        menu->hide();
    }

    ShootModal<Info>(app.Commands(), res::kDriverInfo, out + "/driver-info.png");
    ShootModal<EnhCtl>(app.Commands(), res::kEnhancedControl, out + "/enhanced-control.png");
    ShootModal<CAboutDlg>(app.Commands(), res::kAppAbout, out + "/about.png");

    CProgressDlg progress;
    ASSERT_TRUE(progress.Create(app.View()));
    progress.SetWindowText("Testing driver");
    progress.SetProgressPosition(40);
    progress.SetStatusText("Seaching for NTSC formats...");
    QTest::qWait(300);
    progress.Window()->grab().save(out + "/progress.png");
    progress.DestroyWindow();

    app.Commands().Execute(res::kShowOcr);
    QTest::qWait(1000);
    frame->OnIdle();
    frame->grab().save(out + "/ocr.png");
}

TEST(ScreenshotTour, SavesTheNotReadyView) {
    const QString out = qEnvironmentVariable("NINELIGHT_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "set NINELIGHT_SCREENSHOTS to a folder";
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    InstallCaptureFacility(CreateDriverFacility({}));
    CCamlarkApp app(dir.filePath("ninelight.ini"));
    ASSERT_TRUE(app.InitInstance(QString(), nullptr));
    app.Frame()->resize(760, 600);
    QTRY_VERIFY_WITH_TIMEOUT(!app.View()->StartupPending(), 10000);
    QTest::qWait(300);
    app.Frame()->grab().save(out + "/not-ready.png");
}

// The screen around the main window, with whatever pops up over it.
QImage GrabScreenAround(QWidget* window, int extraBelow = 0) {
    QScreen* screen = window->screen();
    const QRect area = window->frameGeometry().adjusted(0, 0, 0, extraBelow);
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// A newspaper page: the puzzle among text columns under a title, a little
// turned and tilted, lying on a desk.
QString RenderNewspaperPage(const QString& folder) {
    SceneOptions o;
    o.width = 800;
    o.height = 600;
    o.givens = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
    o.onDesk = true;
    o.neighbourText = true;
    o.gridFraction = 0.55;
    o.rotationDegrees = 6;
    o.tiltX = 8;
    o.tiltY = -5;
    o.noise = 2;
    o.seed = 7;
    RenderedScene scene = RenderPuzzleScene(o);
    const QString path = folder + QStringLiteral("/newspaper-page.png");
    FrameBytesToImage(scene.pixels.data(), scene.pixels.size(), scene.width, scene.height, scene.bitsPerPixel)
        .save(path);
    return path;
}

// The views the README shows: the robust engine solving a newspaper page,
// the Camera menu's sources, a corrected cell, the digits as read.
TEST(ScreenshotTour, SavesSolvingTheCameraMenuACorrectionAndTheOcrView) {
    const QString out = qEnvironmentVariable("NINELIGHT_SCREENSHOTS");
    if (out.isEmpty()) GTEST_SKIP() << "set NINELIGHT_SCREENSHOTS to a folder";
    QDir().mkpath(out);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString page = RenderNewspaperPage(dir.path());

    CaptureDriverList list;
    for (const QString& option : {QStringLiteral("image:") + page, QStringLiteral("demo")}) {
        std::string error;
        for (auto& d : MakeCaptureDrivers(option.toStdString(), &error)) list.push_back(std::move(d));
    }
    auto facility = std::make_unique<DriverFacility>(std::move(list));
    DriverFacility* raw = facility.get();
    InstallCaptureFacility(std::move(facility));
    CCamlarkApp app(dir.filePath("ninelight.ini"));
    app.UseCameraSources(std::make_unique<CCameraSources>(raw, CCameraSources::WebcamFinder()));
    ASSERT_TRUE(app.InitInstance(QString(), nullptr));
    CMainFrame* frame = app.Frame();
    CCamlarkView* view = app.View();
    frame->resize(860, 720);
    QTRY_VERIFY_WITH_TIMEOUT(!view->StartupPending(), 10000);
    ASSERT_EQ(view->engine, Engine::Robust);
    for (int i = 0; i < 100 && view->ActivityText() != "Solved"; ++i) QTest::qWait(100);
    EXPECT_EQ(view->ActivityText(), "Solved");
    QTest::qWait(500);
    frame->OnIdle();
    frame->grab().save(out + "/robust-newspaper.png");

    frame->CameraMenu()->popup(frame->mapToGlobal(QPoint(8, frame->menuBar()->height())));
    QTest::qWait(400);
    GrabScreenAround(frame).save(out + "/camera-menu.png");
    frame->CameraMenu()->hide();

    // Paused, a cell selected and corrected: the board solved again at once.
    ASSERT_TRUE(app.Commands().Execute(res::kPause));
    // The centre cell, empty in print, set to its solution's 5.
    view->SelectCell(9 * 4 + 4);
    view->CorrectSelectedCell(5);
    QTest::qWait(300);
    frame->OnIdle();
    frame->grab().save(out + "/corrected-cell.png");
    view->SelectCell(-1);
    ASSERT_TRUE(app.Commands().Execute(res::kPause));

    app.Commands().Execute(res::kShowOcr);
    QTest::qWait(1500);
    frame->OnIdle();
    frame->grab().save(out + "/ocr-view.png");
}

}  // namespace
