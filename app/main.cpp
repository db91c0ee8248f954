// ninelight: the desktop application on a webcam, the demo camera or a photo.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/CamlarkApp.h"
#include "app/CamlarkView.h"
#include "app/Profile.h"
#include "app/Version.h"
#include "capture/CaptureFacility.h"
#include "capture/DriverFactory.h"

namespace {

struct Arguments {
    QString camera;
    QString document;
};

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
                                             "none, /dev/videoN or image:FILE."),
                              QStringLiteral("source"), QStringLiteral("auto"));
    parser.addOption(camera);
    parser.addPositionalArgument(QStringLiteral("document"), QStringLiteral("A document to open (it holds no data)."),
                                 QStringLiteral("[document]"));
    parser.process(application);
    const QStringList documents = parser.positionalArguments();
    if (documents.size() > 1) {
        std::fprintf(stderr, "ninelight: one document at most\n");
        std::exit(2);
    }
    return {parser.value(camera), documents.value(0)};
}

// --help and --version work without a display.
bool AsksOnlyForText(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version") return true;
    }
    return false;
}

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// Qt aborts when its platform plugin cannot open the display, after several
// lines of its own. While the application object is built, messages are held
// back; a fatal one becomes a single line and exit status 1.
QtMessageHandler g_previousHandler = nullptr;
QList<std::pair<QtMsgType, QString>> g_heldMessages;

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        g_heldMessages.append({type, message});
        return;
    }
    // The plugin's first warning says what failed ("could not connect to
    // display :5"); the fatal text only that no plugin could be started.
    QString reason = message.section(QLatin1Char('\n'), 0, 0);
    for (const auto& [heldType, held] : g_heldMessages)
        if (heldType == QtWarningMsg || heldType == QtCriticalMsg) {
            reason = held.section(QLatin1Char('\n'), 0, 0);
            break;
        }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr, "ninelight: cannot open the display%s%s (%s); ninelight-solve works without one\n",
                 display.isEmpty() ? "" : " ", display.constData(), qPrintable(reason.trimmed()));
    std::fflush(stderr);
    std::_Exit(1);
}

void HoldMessagesWhileStarting() { g_previousHandler = qInstallMessageHandler(HoldMessage); }

void ReleaseHeldMessages() {
    qInstallMessageHandler(g_previousHandler);
    const auto held = std::exchange(g_heldMessages, {});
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
    QApplication application(argc, argv);
    ReleaseHeldMessages();
    Describe(application);
    QGuiApplication::setDesktopFileName(QStringLiteral("ninelight"));
    const Arguments arguments = ParseArguments(application);

    std::string error;
    CaptureDriverList drivers = MakeCaptureDrivers(arguments.camera.toStdString(), &error);
    if (!error.empty()) {
        std::fprintf(stderr, "ninelight: --camera %s: %s\n", qPrintable(arguments.camera), error.c_str());
        return 2;
    }
    // Kept to say why the first camera did not start; the facility owns them.
    const CaptureDriver* firstDriver = drivers.empty() ? nullptr : drivers.front().get();
    // The facility is in place before the view starts the camera.
    InstallCaptureFacility(CreateDriverFacility(std::move(drivers)));

    CCamlarkApp app(ProfilePath());
    QString openError;
    if (!app.InitInstance(arguments.document, &openError)) {
        openError.replace(QLatin1Char('\n'), QStringLiteral(": "));
        std::fprintf(stderr, "ninelight: %s\n", qPrintable(openError));
        return 1;
    }
    QObject::connect(app.View(), &CCamlarkView::startupFinished, [&](bool ready) {
        if (ready || !firstDriver) return;
        std::string reason = CaptureDriverError(*firstDriver);
        if (!reason.empty()) std::fprintf(stderr, "ninelight: no picture: %s\n", reason.c_str());
    });
    int status = QApplication::exec();
    app.ExitInstance();
    return status;
}
