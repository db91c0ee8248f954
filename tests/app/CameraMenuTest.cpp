// The Camera menu's sources and View > Fit to Window: listed by name with the
// one in use checked, reconnected with the progress dialog, webcams plugged
// in later listed, the choice and the fit remembered across a restart, and
// a profile with nonsense in it read as the defaults.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>

#include "ViewFixture.h"
#include "app/CameraSources.h"
#include "app/CamlarkApp.h"
#include "app/MenuAdditions.h"
#include "app/Profile.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "capture/DriverFactory.h"

namespace {

// The Camera menu's source items as shown after it opened: text and check.
QStringList SourceItems(CMainFrame& frame) {
    QMenu* menu = frame.CameraMenu();
    // The list is made up when the menu opens, so the signal stands in for a user opening it. Each
    // call of this function is one such opening.
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* action : menu->actions()) {
        // An action without data gives 0 here and falls outside the range, as do the menu's other
        // commands, so only the sources remain.
        const unsigned id = action->data().toUInt();
        if (id >= res::kSelectSource0 && id <= res::kSelectSourceLast && action->isVisible())
            items << (action->isChecked() ? "[x] " : "[ ] ") + action->text();
    }
    return items;
}

// The main frame and its view over the sources of the installed facility,
// shown and started; no main window any more once it is gone.
struct StartedView {
    explicit StartedView(CCameraSources& sources, QSize size = QSize()) {
        SetMainWindow(&frame);
        // The frame is the parent and owns the view, so there is no delete for it here.
        view = new CCamlarkView(commands, &frame);
        frame.setCentralWidget(view);
        // The sources are set before OnStartup, which picks the camera to connect and needs them
        // for that.
        view->sources = &sources;
        if (size.isValid()) frame.resize(size);
        frame.show();
        view->OnStartup();
    }
    // Runs before the members are destroyed, so the global pointer is cleared while the frame it
    // refers to still exists.
    ~StartedView() { SetMainWindow(nullptr); }

    // Declared before the frame because frame and view both keep working with this table. Members
    // are destroyed in reverse order, so the table outlives them.
    CCommandTable commands;
    CMainFrame frame{commands};
    CCamlarkView* view = nullptr;
};

// Adds webcam discovery to the view fixture. A test puts drivers into pluggedIn, and the next time
// the sources ask the finder they receive them, as if a camera had just been connected.
class CameraMenu : public ViewFixture {
protected:
    // Scripted drivers, and a finder that hands out `pluggedIn` once asked.
    void StartWithSources(int count) {
        Install(count);
        sources = std::make_unique<CCameraSources>(drivers.facility, [this](const std::vector<std::string>&) {
            // The drivers are handed over for good, so each is found once. The clear makes sure
            // the list is empty, since a vector that was moved from need not be.
            CaptureDriverList found = std::move(pluggedIn);
            pluggedIn.clear();
            return found;
        });
        Build();
        // Both this and the menu additions have to be in place before OnStartup connects the first
        // source.
        view->sources = sources.get();
        new CMenuAdditions(*frame, commands, *view);
        view->OnStartup();
    }
    void TearDown() override {
        // The base class goes first, while the sources still exist, because the view holds a plain
        // pointer to them.
        ViewFixture::TearDown();
        sources.reset();
    }

    std::unique_ptr<CCameraSources> sources;
    CaptureDriverList pluggedIn;
};

TEST_F(CameraMenu, ListsSourcesByNameAndReconnectsWithTheProgressDialog) {
    StartWithSources(2);
    // Renamed after the start, which works because the menu reads the names when it opens. The
    // ampersand is there on purpose: in a menu text it has to be doubled, or it would mark a
    // shortcut letter.
    drivers[1].name = "HD Webcam & Mic";
    ASSERT_TRUE(view->IsReady());
    EXPECT_EQ(SourceItems(*frame), QStringList({"[x] Scripted camera 0", "[ ] HD Webcam && Mic"}));
    // The Parts' items keep their places around the list.
    QList<QAction*> items = frame->CameraMenu()->actions();
    EXPECT_EQ(items[5]->text(), "Driver info...");
    EXPECT_TRUE(items[6]->isSeparator());

    bool dialogDuringTest = false;
    // Frames painted while the new source is being tested show whether the dialog is up and the
    // frame disabled. The value is kept once true, since later preview frames arrive after the
    // dialog has closed.
    drivers[1].paintFrame = [&](uint8_t*, const CaptureFormat&, int) {
        dialogDuringTest = dialogDuringTest || (g_progressDlg.HasWindow() && !frame->isEnabled());
    };
    QStringList chosen;
    QObject::connect(view, &CCamlarkView::sourceChosen, [&](const QString&, const QString& name) { chosen << name; });
    ASSERT_TRUE(commands.Execute(res::kSelectSource0 + 1));
    EXPECT_TRUE(dialogDuringTest);
    EXPECT_FALSE(g_progressDlg.HasWindow());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(view->captureWnd.driverIndex, 1);
    EXPECT_EQ(view->captureWnd.previewOn, 1);
    // Compared with the number of openings and not with a fixed count, because connecting may open
    // a driver more than once. What matters is that nothing stays open.
    EXPECT_EQ(drivers[0].closeCalls, drivers[0].openCalls);  // the first camera is let go
    EXPECT_EQ(chosen, QStringList({"HD Webcam & Mic"}));
    EXPECT_EQ(SourceItems(*frame), QStringList({"[ ] Scripted camera 0", "[x] HD Webcam && Mic"}));
    // The count is taken after the switch, so the growth comes from the running preview and not
    // from the connection test.
    const int before = drivers[1].framesDelivered;
    Tick(2);
    EXPECT_GT(drivers[1].framesDelivered, before);

    // A source that refuses: not ready, the message shows, nothing remembered.
    drivers[0].refuseOpen = true;
    ASSERT_TRUE(commands.Execute(res::kSelectSource0));
    EXPECT_FALSE(view->IsReady());
    EXPECT_TRUE(view->captureWnd.isHidden());
    // Still the one choice from before: sourceChosen is sent only when the connection succeeds, so
    // a refused camera is not stored for the next start.
    EXPECT_EQ(chosen.size(), 1);
    // A refusal is not final. The same source can be chosen again and brings the preview back.
    drivers[0].refuseOpen = false;
    ASSERT_TRUE(commands.Execute(res::kSelectSource0));
    EXPECT_TRUE(view->IsReady());
    EXPECT_TRUE(view->captureWnd.isVisible());
}

TEST_F(CameraMenu, AWebcamPluggedInShowsTheNextTimeTheMenuOpens) {
    StartWithSources(1);
    // This opening already asks the finder, which has nothing yet. The camera must turn up at the
    // next opening without a restart.
    EXPECT_EQ(SourceItems(*frame).size(), 1);
    auto webcam = std::make_unique<ScriptedCaptureDriver>();
    webcam->name = "USB Camera";
    // The plain pointer is taken before ownership moves to the list, so that the driver's counters
    // can still be read at the end.
    ScriptedCaptureDriver* plugged = webcam.get();
    pluggedIn.push_back(std::move(webcam));
    EXPECT_EQ(SourceItems(*frame), QStringList({"[x] Scripted camera 0", "[ ] USB Camera"}));
    ASSERT_TRUE(commands.Execute(res::kSelectSource0 + 1));
    // A webcam found later goes to the end of the list, so driver 0 keeps its index and its menu
    // command.
    EXPECT_EQ(view->captureWnd.driverIndex, 1);
    EXPECT_GT(plugged->openCalls, 0);
}

TEST_F(CameraMenu, StartUpUsesTheRememberedSourceWhenItIsThere) {
    // The name decides and not the position: "Scripted camera 2" is found at index 2, while a name
    // that matches nothing gives driver 0.
    const struct {
        QString name;
        int connected;
    } cases[] = {{"Scripted camera 2", 2}, {"Unplugged camera", 0}};
    for (const auto& c : cases) {
        Install(3);
        // An empty finder means that no webcams are searched for, so only the three scripted
        // drivers count.
        sources = std::make_unique<CCameraSources>(drivers.facility, CCameraSources::WebcamFinder());
        Build();
        view->sources = sources.get();
        view->preferredCameraName = c.name;
        view->OnStartup();
        EXPECT_EQ(view->captureWnd.driverIndex, c.connected) << c.name.toStdString();
        EXPECT_EQ(view->startupSource, c.connected);
        // Each case needs a fresh view and facility. The framework calls TearDown once more after
        // the last case, so it has to bear being called twice.
        TearDown();
    }
}

TEST_F(CameraMenu, FitToWindowScalesKeepingTheAspectAndGivesWayToZoom) {
    StartWithSources(1);
    SetViewSize(900, 600);
    ASSERT_EQ(view->captureWnd.size(), QSize(640, 480));
    EXPECT_FALSE(commands.Query(res::kFitToWindow).checked);

    ASSERT_TRUE(commands.Execute(res::kFitToWindow));
    EXPECT_TRUE(commands.Query(res::kFitToWindow).checked);
    // The smaller scale wins: 900/640 is about 1.41 and 600/480 is 1.25, so the picture becomes
    // 800 by 600. The 100 pixels left over in width are shared, which puts it at x = 50.
    EXPECT_EQ(view->captureWnd.geometry(), QRect(50, 0, 800, 600));
    SetViewSize(500, 600);
    // Now the width limits: 500/640 is 0.78125, which gives a height of 375. Half of the remaining
    // 225 is 112.5, cut to 112.
    EXPECT_EQ(view->captureWnd.geometry(), QRect(0, 112, 500, 375));
    Tick();
    QApplication::processEvents();
    EXPECT_EQ(view->captureWnd.geometry(), QRect(0, 112, 500, 375));  // frames do not undo it

    // Zoom out works from the fitted size and ends the fit.
    ASSERT_TRUE(commands.Execute(res::kZoomOut));
    EXPECT_FALSE(commands.Query(res::kFitToWindow).checked);
    // Zooming takes 0.7 of the fitted size: 500 becomes 350, and 375 becomes 262.5, cut to 262.
    // Starting from the frame's 640 by 480 would give 448 by 336.
    EXPECT_EQ(view->captureWnd.size(), QSize(350, 262));
    SetViewSize(900, 600);
    // The fit has ended, so a larger window no longer changes the size of the picture.
    EXPECT_EQ(view->captureWnd.size(), QSize(350, 262));

    // On and off again: back at the frame's own size.
    ASSERT_TRUE(commands.Execute(res::kFitToWindow));
    EXPECT_EQ(view->captureWnd.size(), QSize(800, 600));
    ASSERT_TRUE(commands.Execute(res::kFitToWindow));
    // Turning the fit off returns to the frame's size and not to the zoomed 350 by 262 from
    // before. Centred in 900 by 600, it leaves 130 at the side and 60 at the top.
    EXPECT_EQ(view->captureWnd.size(), QSize(640, 480));
    EXPECT_EQ(view->captureWnd.pos(), QPoint(130, 60));
}

TEST_F(CameraMenu, ActivityPaneSaysWhatTheEngineMakesOfThePicture) {
    StartWithSources(1);
    EXPECT_EQ(view->ActivityText(), "");  // no frame yet
    // Both engines have to give the same text, so the pane does not depend on the choice in the
    // View menu.
    for (Engine engine : {Engine::Classic, Engine::Robust}) {
        view->SetEngine(engine);
        Tick();  // a plain grey frame
        EXPECT_EQ(view->ActivityText(), "No puzzle in view") << EngineName(engine);
    }
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick();
    EXPECT_EQ(view->ActivityText(), "Processing disabled");
    // The view only supplies the text. It reaches the status bar pane when the frame goes idle.
    frame->OnIdle();
    EXPECT_EQ(frame->ActivityPane()->text(), "Processing disabled");
}

TEST(CameraFallback, StatusBarSaysWhenNoWebcamWasFoundAndTheDemoCameraRuns) {
    const struct {
        bool followsWebcams;  // --camera auto, not --camera demo
        const char* note;
    } cases[] = {{true, "No webcam found: this is the demo camera"}, {false, ""}};
    for (const auto& c : cases) {
        std::string error;
        auto facility = std::make_unique<DriverFacility>(MakeCaptureDrivers("demo", &error));
        // The cases differ only in the finder: one that searches and finds nothing, or none at
        // all. The note is for the first, where a webcam was wanted; a demo camera chosen on
        // purpose needs no explanation.
        CCameraSources sources(facility.get(), c.followsWebcams ? CCameraSources::WebcamFinder(
                                                                      [](const std::vector<std::string>&) {
                                                                          return CaptureDriverList();
                                                                      })
                                                                : CCameraSources::WebcamFinder());
        InstallCaptureFacility(std::move(facility));
        {
            // The inner block ends the view and the frame before the facility they use is removed.
            StartedView started(sources);
            ASSERT_TRUE(started.view->IsReady());
            started.frame.OnIdle();
            EXPECT_EQ(started.frame.SourcePane()->text(), c.note);
            EXPECT_EQ(started.frame.SourcePane()->isVisible(), c.followsWebcams);
        }
        InstallCaptureFacility(nullptr);
    }
}

TEST(CameraSettings, ChoiceAndFitAreReadBackAfterARestart) {
    QTemporaryDir dir;
    const QString profile = dir.filePath("ninelight.ini");
    const QString pictures[2] = {dir.filePath("a.png"), dir.filePath("b.png")};
    for (const QString& p : pictures) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(p));
    }
    // One call is one run of the program: a new facility, a new application on the same profile,
    // the start, the given steps and the exit. Only the profile carries anything from one run to
    // the next.
    auto run = [&](const std::function<void(CCamlarkApp&)>& act) {
        // The order fixes the indexes used below: the demo camera is 0, a.png is 1 and b.png is 2.
        CaptureDriverList list;
        for (const char* option : {"demo"}) {
            std::string error;
            for (auto& d : MakeCaptureDrivers(option, &error)) list.push_back(std::move(d));
        }
        for (const QString& p : pictures) {
            std::string error;
            for (auto& d : MakeCaptureDrivers(("image:" + p).toStdString(), &error)) list.push_back(std::move(d));
        }
        auto facility = std::make_unique<DriverFacility>(std::move(list));
        // Taken before the facility is moved away. The object itself stays where it is, so the
        // pointer remains good until the facility is replaced at the end of the run.
        DriverFacility* raw = facility.get();
        InstallCaptureFacility(std::move(facility));
        {
            CCamlarkApp app(profile);
            app.UseCameraSources(std::make_unique<CCameraSources>(raw, CCameraSources::WebcamFinder()));
            ASSERT_TRUE(app.InitInstance(QString(), nullptr));
            app.View()->OnStartup();
            act(app);
            app.ExitInstance();
        }
        InstallCaptureFacility(nullptr);
    };
    run([](CCamlarkApp& app) {
        EXPECT_EQ(app.View()->captureWnd.driverIndex, 0);
        EXPECT_FALSE(app.View()->fitToWindow);
        ASSERT_TRUE(app.Commands().Execute(res::kSelectSource0 + 2));
        ASSERT_TRUE(app.Commands().Execute(res::kFitToWindow));
    });
    // What is stored is the source's name, here with the full path of the photo, and not its
    // index. It still fits if the list is in another order next time.
    EXPECT_EQ(LoadProfile(profile, 4).camera, "image:" + pictures[1]);
    run([](CCamlarkApp& app) {
        EXPECT_EQ(app.View()->captureWnd.driverIndex, 2);
        EXPECT_TRUE(app.Commands().Query(res::kFitToWindow).checked);
    });
    // The photo is gone: the start-up takes driver 0 again.
    ASSERT_TRUE(QFile::remove(pictures[1]));
    run([](CCamlarkApp& app) { EXPECT_EQ(app.View()->captureWnd.driverIndex, 0); });
}

TEST(CameraSettings, NonsenseInTheProfileGivesTheDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ninelight.ini");
    // Fit is on for "1" and off for a word, a negative number, a number too large for an integer
    // or nothing at all. A camera name is dropped when it is 100000 bytes long or holds a control
    // character. Each setting is judged alone: with "banana" for the fit, the camera "demo" is
    // still read.
    const struct {
        QByteArray settings;
        bool fit;
        QString camera;
    } cases[] = {
        {"FitToWindow=1\nCamera=demo\n", true, "demo"},
        {"FitToWindow=banana\nCamera=demo\n", false, "demo"},
        {"FitToWindow=-1\n", false, ""},
        {"FitToWindow=99999999999999999999\n", false, ""},
        {"FitToWindow=\nCamera=" + QByteArray(100000, 'x') + "\n", false, ""},
        {"Camera=image:a\x01.png\n", false, ""},
    };
    for (const auto& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\n" + c.settings);
        file.close();
        const ProfileSettings read = LoadProfile(path, 4);
        EXPECT_EQ(read.fitToWindow, c.fit) << c.settings.left(40).data();
        EXPECT_EQ(read.camera, c.camera) << c.settings.left(40).data();
    }
}

}  // namespace

namespace {

// A photo that cannot be opened: the not-ready message, and under it why.
TEST(SourceFailure, TheReasonShowsInTheViewAndTheActivityPaneSaysNothing) {
    std::string error;
    auto facility = std::make_unique<DriverFacility>(MakeCaptureDrivers("image:/nonexistent/photo.png", &error));
    CCameraSources sources(facility.get(), CCameraSources::WebcamFinder());
    InstallCaptureFacility(std::move(facility));
    {
        // The fixed size leaves room under the centre for the message and the reason that are
        // looked for in the picture below.
        StartedView started(sources, QSize(700, 500));
        CCamlarkView* view = started.view;
        ASSERT_FALSE(view->IsReady());
        // The reason is kept per source, and lastTriedSource tells which one the view attempted,
        // so the text can be found although nothing is connected.
        EXPECT_TRUE(sources.Error(view->lastTriedSource).contains("/nonexistent/photo.png"));
        EXPECT_EQ(view->ActivityText(), "");
        // Text below the centred message: the reason.
        const QImage shown = view->grab().toImage();
        int inked = 0;
        // The band runs from 16 to 59 rows below the middle, which for a view 400 high means rows
        // 216 to 259. Pixels darker than grey 200 count as ink, so a light background adds
        // nothing, and more than 50 of them show that text was drawn.
        for (int y = shown.height() / 2 + 16; y < shown.height() / 2 + 60; ++y)
            for (int x = 0; x < shown.width(); ++x) inked += qGray(shown.pixel(x, y)) < 200 ? 1 : 0;
        EXPECT_GT(inked, 50);
    }
    InstallCaptureFacility(nullptr);
}

}  // namespace
