// The application's command line: --help and --version without a display,
// and clear errors for a bad camera, a bad option or a missing document.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

#ifdef NINELIGHT_APP_PROGRAM

struct ProgramRun {
    int status;
    QString out, err;
};

ProgramRun Start(const QStringList& arguments, bool display) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (display) env.insert("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    env.insert("XDG_CONFIG_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NINELIGHT_APP_PROGRAM), arguments);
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

TEST(CommandLine, CameraThatDoesNotStartSaysWhyAndTheWindowStaysUp) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    env.insert("XDG_CONFIG_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(NINELIGHT_APP_PROGRAM), {"--camera", "image:/nonexistent/photo.png"});
    QString err;
    for (int i = 0; i < 100 && !err.contains("no picture"); ++i) {
        process.waitForReadyRead(100);
        err += QString::fromUtf8(process.readAllStandardError());
    }
    EXPECT_TRUE(err.contains("no picture")) << err.toStdString();
    EXPECT_TRUE(err.contains("/nonexistent/photo.png")) << err.toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(5000);
}

#endif

}  // namespace
