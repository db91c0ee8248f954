// Not a check: with NINELIGHT_SCREENSHOTS=<folder> set, runs the
// application on the demo camera and saves the main window, the zoomed
// view, the menus and every dialog as PNGs to look at (run it under a real
// display server, e.g. xvfb-run with QT_QPA_PLATFORM=xcb).
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ViewFixture.h"
#include "app/AboutDlg.h"
#include "app/CamlarkApp.h"
#include "app/EnhCtlDlg.h"
#include "app/InfoDlg.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "capture/DriverFactory.h"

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

}  // namespace
