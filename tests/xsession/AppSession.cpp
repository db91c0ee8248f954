// Starting the application, finding its window, sending X input, grabbing pixels.
#include "AppSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>

namespace {
// Shared by every session: the constructor hands it to the application and RunXdotool to the tool,
// so both talk to the same X server. SetDisplay has to run before the first session is
// constructed.
QString g_display;
constexpr int kPollMs = 40;
constexpr int kToolTimeoutMs = 5000;
}  // namespace

// Counts reddish pixels in the top-left 300x120 corner, clamped for smaller images. Red must
// exceed 100 and be over three times green and blue: (128, 0, 0) counts, and so does an edge pixel
// of (110, 30, 30), but grey (128, 128, 128) fails as 128 is not above 384.
bool AppSession::StatusLinesShown(const QImage& image) {
    // The status lines' dark red, RGB(128, 0, 0), and its antialiased edges.
    int count = 0;
    for (int y = 0; y < std::min(image.height(), 120); ++y) {
        // Reading a row as QRgb needs 32-bit pixels, which Grab's conversion provides.
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < std::min(image.width(), 300); ++x)
            if (qRed(row[x]) > 100 && qRed(row[x]) > 3 * qGreen(row[x]) && qRed(row[x]) > 3 * qBlue(row[x])) ++count;
    }
    return count >= 40;
}

void AppSession::SetDisplay(const QString& display) { g_display = display; }

// Folders, profile and environment must be in place before the start at the end. The constructor
// does not wait for the program; WaitForWindow notices if it has ended.
AppSession::AppSession(const QStringList& arguments, const QString& settings) {
    QDir(home_.path()).mkpath(QStringLiteral("config/ninelight"));
    QDir(home_.path()).mkpath(QStringLiteral("runtime"));
    // The XDG rules want a runtime directory that its owner alone can access.
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner |
                                                                        QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    if (!settings.isEmpty()) {
        QFile file(home_.filePath(QStringLiteral("config/ninelight/ninelight.ini")));
        if (file.open(QIODevice::WriteOnly)) file.write(settings.toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this and the xcb platform below, Qt could open its window in a Wayland session, out
    // of xdotool's reach.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("DISPLAY"), g_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(NINELIGHT_APP_PROGRAM), arguments);
}

// Asks politely first, then kills after three seconds. This body runs before the members are
// destroyed, so the temporary folder outlives the program using it.
AppSession::~AppSession() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

// Reading drains the buffer, so a second call returns only newer text. Error output is included
// because the channels are merged.
QString AppSession::Output() { return QString::fromUtf8(process_.readAll()); }

// Blocks until the tool ends. A timeout returns false with `out` untouched; a non-zero exit also
// returns false, but `out` is filled by then.
bool AppSession::RunXdotool(const QStringList& arguments, QString* out) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), g_display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    if (out) *out = QString::fromUtf8(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool AppSession::WaitForWindow(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && process_.state() != QProcess::NotRunning) {
        QString out;
        // The main window by its title; only mapped windows.
        if (RunXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Untitled - Ninelight$")},
                       &out)) {
            bool ok = false;
            // The search prints one window id per line and the first is taken:
            // "4194311\n4194315\n" gives 4194311.
            const quint64 id = out.section(QLatin1Char('\n'), 0, 0).trimmed().toULongLong(&ok);
            if (ok && id != 0) {
                window_ = id;
                return true;
            }
        }
        // Serves as the pause between searches and lets QProcess notice an exit, which ends the
        // loop early.
        process_.waitForFinished(kPollMs);
    }
    return false;
}

bool AppSession::ProgressDialogOpen() const {
    // xdotool answers 0 only when it found a window.
    return RunXdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("^(Testing driver|Wait, please...)$")});
}

bool AppSession::WaitForStartup(const std::function<bool(const QImage&)>& ready, int timeoutMs) {
    // Both waits get the full `timeoutMs`, so the whole call can take about twice that.
    if (window_ == 0 && !WaitForWindow(timeoutMs)) return false;
    // The view writes its status lines once a camera is connected, which
    // happens while the progress dialog is open; the dialog gone after that
    // means the start-up has ended. (The dialog lies over the window, as no
    // window manager places it, so the pixels count only once it is gone.)
    auto started = [&](const QImage& image) {
        // `ready` runs only once the status lines show, and may run many times. The dialog check
        // comes last because it launches a process.
        return StatusLinesShown(image) && ready(image) && !ProgressDialogOpen();
    };
    if (!WaitFor(started, timeoutMs)) return false;
    return RunXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window_)});
}

// No window is named, so the key goes to whichever has the focus; WaitForStartup must have set it.
bool AppSession::Key(const QString& keysym) {
    return RunXdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keysym});
}

bool AppSession::Click(QPoint point) {
    // The point is relative to the window's top-left, and --sync holds the click back until the
    // pointer has moved.
    return RunXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"),
                       QString::number(window_), QString::number(point.x()), QString::number(point.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

QImage AppSession::Grab() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // A null image means no window has been found yet; WaitFor skips it and tries again.
    if (!screen || window_ == 0) return {};
    return screen->grabWindow(static_cast<WId>(window_)).toImage().convertToFormat(QImage::Format_RGB32);
}

bool AppSession::WaitFor(const std::function<bool(const QImage&)>& done, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    // Grabs at least once, even with a zero timeout. The clock is read only between polls, so a
    // slow `done` can overrun it.
    do {
        const QImage image = Grab();
        if (!image.isNull() && done(image)) return true;
        QThread::msleep(kPollMs);
    } while (clock.elapsed() < timeoutMs);
    return false;
}
