// The application's command line: --help and --version without a display,
// and clear errors for a bad camera, a bad option or a missing document.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NINELIGHT_APP_PROGRAM

// Runs the built program as a child process and judges it by exit status and by what it prints on
// its two output streams. Start serves the runs that end by themselves. The last two tests set up
// their own process, because one needs a display variable of its own and the other looks at a
// program that is still running. Each run gets a temporary directory as XDG_CONFIG_HOME, which
// keeps the user's own settings out of the results.
struct ProgramRun {
    int status;
    QString out, err;
};

ProgramRun Start(const QStringList& arguments, bool display) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child inherits the tester's environment, so all three variables must go. On a desktop
    // the "no display" case would otherwise find one.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    env.insert("XDG_CONFIG_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NINELIGHT_APP_PROGRAM), arguments);
    // ASSERT_TRUE needs a void function, so a timeout or a failed start is only recorded here and
    // the caller still gets a result.
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLine, HelpAndVersionNeedNoDisplay) {
    ProgramRun version = Start({"--version"}, false);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.trimmed(), "ninelight 1.0");
    ProgramRun help = Start({"--help"}, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("--camera <source>"));
    EXPECT_TRUE(help.out.contains("[document]"));
}

TEST(CommandLine, ErrorsSayWhatIsWrong) {
    // Each row has a single fault. "demo" is a valid camera, so its first row can fail only for
    // want of a display.
    const struct {
        QStringList arguments;
        bool display;
        int status;
        const char* says;
    } cases[] = {
        {{"--camera", "demo"}, false, 1, "no display"},
        {{"--camera", "bogus"}, true, 2, "--camera bogus"},
        {{"--no-such-option"}, true, 1, "no-such-option"},
        {{"/nonexistent/puzzle.cellvue"}, true, 1, "/nonexistent/puzzle.cellvue"},
        {{"a", "b"}, true, 2, "one document at most"},
    };
    for (const auto& c : cases) {
        ProgramRun run = Start(c.arguments, c.display);
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
}

// A display that is named but cannot be opened: one line and status 1, not
// Qt's abort with its plugin advice.
TEST(CommandLine, DisplayThatCannotBeOpenedGivesOneLine) {
    // The X server for display :N listens on the socket /tmp/.X11-unix/XN. If X64000 exists the
    // loop goes on to 64001, so that the chosen display has no local server.
    int number = 64000;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))) ++number;
    const struct {
        const char* variable;
        QString value;
        const char* says;
    } cases[] = {
        {"DISPLAY", QStringLiteral(":%1").arg(number), "cannot open the display"},
        {"QT_QPA_PLATFORM", QStringLiteral("no-such-platform"), "no-such-platform"},
    };
    for (const auto& c : cases) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        env.insert(c.variable, c.value);
        QTemporaryDir home;
        env.insert("XDG_CONFIG_HOME", home.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(NINELIGHT_APP_PROGRAM), {"--camera", "demo"});
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        // Checked apart from the exit code, which means something only after a normal exit; an
        // abort would be a CrashExit.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.variable;
        EXPECT_EQ(process.exitCode(), 1) << c.variable;
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
        // The final line end is already trimmed, so one newline left means a second line of
        // output.
        EXPECT_EQ(err.count(QLatin1Char('\n')), 0) << err.toStdString();
    }
}

TEST(CommandLine, CameraThatDoesNotStartSaysWhyAndTheWindowStaysUp) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    env.insert("XDG_CONFIG_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NINELIGHT_APP_PROGRAM), {"--camera", "image:/nonexistent/photo.png"});
    QString err;
    // At most 100 waits of 100 ms, about ten seconds. The message may arrive in pieces, so they
    // are joined before the search.
    for (int i = 0; i < 100 && !err.contains("no picture"); ++i) {
        process.waitForReadyRead(100);
        err += QString::fromUtf8(process.readAllStandardError());
    }
    EXPECT_TRUE(err.contains("no picture")) << err.toStdString();
    EXPECT_TRUE(err.contains("/nonexistent/photo.png")) << err.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    // The program does not end by itself here. Waiting after the kill lets QProcess see the end
    // before it is destroyed.
    process.kill();
    process.waitForFinished(5000);
}

#endif

}  // namespace
