// ninelight: the desktop application on a webcam, the demo camera or a photo.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/CameraSources.h"
#include "app/CamlarkApp.h"
#include "app/CamlarkView.h"
#include "app/Profile.h"
#include "app/Version.h"
#include "capture/CaptureFacility.h"
#include "capture/DriverFacility.h"
#include "capture/DriverFactory.h"

namespace {

// Starts the desktop application in a fixed order. Options that only print text are answered first
// with a QCoreApplication; then the display is checked and the QApplication is built while Qt's
// messages are held back. The --camera values become one list of drivers, which goes into the
// capture facility before the application object starts its window on it. Failures go to stderr as
// one line: status 2 for bad arguments, 1 when the display or the window cannot be opened.
struct Arguments {
    QStringList cameras;  // each --camera given, in order; "auto" when none
    QString document;
};

// The parser takes the name and version for its help and version output from the application
// object, so this must run before ParseArguments on whichever object is in use.
void Describe(QCoreApplication& application) {
    application.setApplicationName(QStringLiteral("ninelight"));
    application.setApplicationVersion(QString::fromLatin1(kNinelightVersion));
}

// Exits on --help, --version and bad usage.
Arguments ParseArguments(QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Hold a printed Sudoku up to the camera: Ninelight reads it, solves it and paints the "
                       "solution into the live picture."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption camera(QStringLiteral("camera"),
                              QStringLiteral("Picture source: auto (the webcams, then the demo camera), demo, "
                                             "none, /dev/videoN or image:FILE. Given several times, the "
                                             "Camera menu lists them all and the first starts."),
                              QStringLiteral("source"), QStringLiteral("auto"));
    parser.addOption(camera);
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("A document to open (it holds no data)."),
                                 QStringLiteral("[document]"));
    // Exits by itself on help, version and unknown options, so the lines below see only arguments
    // that parsed.
    parser.process(application);
    const QStringList documents = parser.positionalArguments();
    if (documents.size() > 1) {
        std::fprintf(stderr, "ninelight: one document at most\n");
        std::exit(2);
    }
    // values() falls back to the option's default, so the list holds "auto" when no --camera was
    // given. value(0) is an empty string when no document was named, where at(0) would need an
    // element.
    return {parser.values(camera), documents.value(0)};
}

// --help and --version work without a display.
bool AsksOnlyForText(int argc, char** argv) {
    // Starts at 1 to pass over the program name. Only these exact spellings match; anything else
    // goes on to the display check.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version") return true;
    }
    return false;
}

// Looks only at the environment; whether the display really opens shows when the QApplication is
// built. QT_QPA_PLATFORM counts as well, because it can select a platform plugin that needs no
// display server, such as offscreen.
bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Qt aborts when its platform plugin cannot open the display, after several
// lines of its own. While the application object is built, messages are held
// back; a fatal one becomes a single line and exit status 1.
QtMessageHandler g_previousHandler = nullptr;
QList<std::pair<QtMsgType, QString>> g_heldMessages;

// Ordinary messages are queued in order of arrival for ReleaseHeldMessages. A fatal one does not
// return: it prints its line and ends the process.
void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        g_heldMessages.append({type, message});
        return;
    }
    // The plugin's first warning says what failed ("could not connect to
    // display :5"); the fatal text only that no plugin could be started.
    QString reason = message.section(QLatin1Char('\n'), 0, 0);
    // The first held warning or critical message wins; debug and info messages are passed over.
    // With none held, the first line of the fatal text stays as the reason.
    for (const auto& [heldType, held] : g_heldMessages)
        if (heldType == QtWarningMsg || heldType == QtCriticalMsg) {
            reason = held.section(QLatin1Char('\n'), 0, 0);
            break;
        }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "ninelight: cannot open the display%s%s (%s); ninelight-solve works without one\n",
                 display.isEmpty() ? "" : " ", display.constData(), qPrintable(reason.trimmed()));
    // _Exit runs no exit handlers or static destructors, which suits a half-built application
    // object, but it need not flush streams either, so that is done here.
    std::fflush(stderr);
    std::_Exit(1);
}

void HoldMessagesWhileStarting() { g_previousHandler = qInstallMessageHandler(HoldMessage); }

void ReleaseHeldMessages() {
    // The old handler must be back before the replay, or the calls below would land in HoldMessage
    // and be queued again.
    qInstallMessageHandler(g_previousHandler);
    const auto held = std::exchange(g_heldMessages, {});
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    // No fatal message can turn up here, since HoldMessage does not queue them.
    for (const auto& [type, message] : held) {
        switch (type) {
            case QtDebugMsg: qDebug("%s", qPrintable(message)); break;
            case QtInfoMsg: qInfo("%s", qPrintable(message)); break;
            case QtWarningMsg: qWarning("%s", qPrintable(message)); break;
            default: qCritical("%s", qPrintable(message)); break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // ParseArguments normally exits inside this block. It returns when the match was not an option
    // after all, as with "-- -h", where -h is a document name; the core object is then destroyed
    // before the QApplication is built, as only one application object may exist.
    if (AsksOnlyForText(argc, argv)) {
        QCoreApplication core(argc, argv);
        Describe(core);
        ParseArguments(core);
    }
    if (!HasDisplay()) {
        std::fprintf(stderr, "ninelight: no display to open (DISPLAY is not set); "
                             "ninelight-solve works without one\n");
        return 1;
    }
    HoldMessagesWhileStarting();
    // Takes Qt's own options, such as -platform, out of argc and argv, so the parser further down
    // does not reject them as unknown.
    QApplication application(argc, argv);
    ReleaseHeldMessages();
    Describe(application);
    QGuiApplication::setDesktopFileName(QStringLiteral("ninelight"));
    const Arguments arguments = ParseArguments(application);

    CaptureDriverList drivers;
    bool followsWebcams = false;
    for (const QString& option : arguments.cameras) {
        std::string error;
        CaptureDriverList more = MakeCaptureDrivers(option.toStdString(), &error);
        if (!error.empty()) {
            std::fprintf(stderr, "ninelight: --camera %s: %s\n", qPrintable(option), error.c_str());
            return 2;
        }
        // One "auto" among several --camera values is enough. The flag later decides whether the
        // remembered image is offered and whether the system's webcams are looked up.
        followsWebcams = followsWebcams || option == QLatin1String("auto");
        for (auto& driver : more) {
            // One entry per source, however often it was named.
            const std::string id = CaptureSourceId(*driver);
            // A driver with an empty id cannot be compared and is always added. Of several with
            // the same id the first keeps its place, which matters because the first source in the
            // list is the one that starts.
            const bool listed = !id.empty() && std::any_of(drivers.begin(), drivers.end(), [&](const auto& d) {
                return CaptureSourceId(*d) == id;
            });
            if (!listed) drivers.push_back(std::move(driver));
        }
    }
    // A still image chosen in the Camera menu last time is offered again
    // beside the webcams while its file is there.
    const ProfileSettings profile = LoadProfile(ProfilePath(), CCamlarkApp::kRecentFileCount);
    if (followsWebcams && profile.camera.startsWith(QLatin1String("image:"))) {
        std::string error;
        CaptureDriverList image = MakeCaptureDrivers(profile.camera.toStdString(), &error);
        // mid(6) drops the "image:" prefix: "image:/tmp/a.png" gives "/tmp/a.png". A remembered
        // image that fails here is left out without a message, unlike a --camera value, which ends
        // the program.
        if (error.empty() && QFileInfo(profile.camera.mid(6)).isFile())
            for (auto& driver : image) drivers.push_back(std::move(driver));
    }
    // The facility is in place before the view starts the camera.
    auto facility = std::make_unique<DriverFacility>(std::move(drivers));
    // Taken before the move below empties the unique_ptr; the camera sources and the startup
    // handler still need the driver facility itself.
    DriverFacility* driverFacility = facility.get();
    InstallCaptureFacility(std::move(facility));

    CCamlarkApp app(ProfilePath());
    app.UseCameraSources(std::make_unique<CCameraSources>(
        driverFacility, followsWebcams ? CCameraSources::SystemWebcams() : CCameraSources::WebcamFinder()));
    QString openError;
    if (!app.InitInstance(arguments.document, &openError)) {
        // Keeps the report on one line: "first\nsecond" is printed as "first: second".
        openError.replace(QLatin1Char('\n'), QStringLiteral(": "));
        std::fprintf(stderr, "ninelight: %s\n", qPrintable(openError));
        return 1;
    }
    // View() is used only after InitInstance has succeeded. The handler captures locals of main by
    // reference, which holds because they outlive the event loop below.
    QObject::connect(app.View(), &CCamlarkView::startupFinished, [&](bool ready) {
        const CaptureDriver* tried = driverFacility->Driver(app.View()->startupSource);
        // Nothing is printed when the picture came or when the startup source has no driver. A
        // failure is only reported; the application keeps running.
        if (ready || !tried) return;
        std::string reason = CaptureDriverError(*tried);
        if (!reason.empty()) std::fprintf(stderr, "ninelight: no picture: %s\n", reason.c_str());
    });
    int status = QApplication::exec();
    // Runs after the event loop has ended and while the application object still exists; the
    // loop's own status is what main returns.
    app.ExitInstance();
    return status;
}
