// The application run on the test's X server, driven by real X input
// (xdotool) and watched through the window's pixels.
#pragma once

#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

class AppSession {
public:
    // The X server the test program runs on (set by main).
    static void SetDisplay(const QString& display);

    // Starts the program with its own empty configuration folder; `settings`,
    // when given, is written as its profile first.
    explicit AppSession(const QStringList& arguments, const QString& settings = QString());
    ~AppSession();

    // Waits for the main window to appear; false after `timeoutMs`.
    bool WaitForWindow(int timeoutMs = 15000);
    // Waits until the start-up's progress dialog has come and gone and the
    // window's pixels show `ready`, then gives the window the keyboard focus
    // (there is no window manager to do it).
    bool WaitForStartup(const std::function<bool(const QImage&)>& ready, int timeoutMs = 15000);
    bool ProgressDialogOpen() const;
    // The ready view's status lines ("640x480 pixels, 24 bits", "Press
    // space for pause") show at the window's top-left.
    static bool StatusLinesShown(const QImage& image);

    // Real key and button events through the X server's test extension.
    bool Key(const QString& keysym);
    // A left click at a point of the window.
    bool Click(QPoint point);

    // The window's pixels now.
    QImage Grab() const;
    // Polls the window's pixels until `done` holds for them; false after
    // `timeoutMs`.
    bool WaitFor(const std::function<bool(const QImage&)>& done, int timeoutMs = 5000) const;

    QString Output();

private:
    bool RunXdotool(const QStringList& arguments, QString* out = nullptr) const;

    QTemporaryDir home_;
    QProcess process_;
    quint64 window_ = 0;
};
