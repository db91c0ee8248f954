// The application object: title, the document that holds no data, the
// recent-file list in the profile, bad profiles and unwritable paths.
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "ViewFixture.h"
#include "app/AboutDlg.h"
#include "app/CamlarkApp.h"
#include "app/CamlarkDoc.h"
#include "app/Profile.h"
#include "app/Resources.h"

namespace {

// Each test launches the application over a profile in its own temporary folder, with the message
// box and both file dialogs replaced by hooks that read and fill members here. A test sets
// openPath or savePath, runs a menu command through Commands().Execute, and then checks the title,
// the recorded errors and suggestions, and what reached the disk. The profile outlives app, so a
// second Launch in the same test plays the next run of the program.
class AppDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt then answers with test locations for its standard paths, so a run cannot touch the
        // user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(dir.isValid());
        // The config folder does not exist yet. Saving the profile has to create it, and a test
        // that writes the file by hand has to make the folder first.
        profile = dir.filePath("config/ninelight.ini");
        InstallScriptedDrivers(0);
    }
    void TearDown() override {
        // The application goes first, while the capture facility is still installed, so its view
        // is not left running over a facility that has been removed.
        app.reset();
        InstallCaptureFacility(nullptr);
    }

    // The new application is built before the assignment destroys an old one, so a test that
    // launches twice calls app.reset() in between. That also ends the life of the reference
    // returned earlier. A failed start is not asserted here: the caller looks at launched and
    // launchError.
    CCamlarkApp& Launch(const QString& document = QString()) {
        app = std::make_unique<CCamlarkApp>(profile);
        // The hooks are set before InitInstance, so a message raised during the start is recorded
        // too and cannot block the test with a real box.
        app->showError = [this](QWidget*, const QString& message) { errors << message; };
        app->askSavePath = [this](QWidget*, const QString& suggestion) {
            suggestions << suggestion;
            // An empty savePath or openPath plays a user who cancels the dialog.
            return savePath;
        };
        app->askOpenPath = [this](QWidget*) { return openPath; };
        QString error;
        launched = app->InitInstance(document, &error);
        // Overwritten at each launch, so the reason from an earlier run cannot pass for one of
        // this run.
        launchError = error;
        return *app;
    }

    // The contents are on disk when this returns, because the QFile closes as it goes out of
    // scope. The folder part of the name must exist already.
    QString MakeFile(const QString& name, const QByteArray& contents = "data") {
        QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // Reads the file afresh, so a test sees what was saved and not what the application holds in
    // memory. The 4 is the number of entries the list may have.
    QStringList ProfileRecentFiles() { return LoadProfile(profile, 4).recentFiles; }

    QTemporaryDir dir;
    QString profile;
    std::unique_ptr<CCamlarkApp> app;
    bool launched = false;
    QString launchError;
    QStringList errors, suggestions;
    QString savePath, openPath;
};

TEST_F(AppDocument, NewDocumentTitleAndTheNewCommand) {
    CCamlarkApp& a = Launch();
    ASSERT_TRUE(launched);
    EXPECT_EQ(a.Frame()->windowTitle(), "Untitled - Ninelight");
    EXPECT_TRUE(a.Frame()->isVisible());
    EXPECT_EQ(MainWindow(), a.Frame());
    // A file is opened first because the title is "Untitled" from the start: without it, the check
    // after New would pass even if New did nothing.
    openPath = MakeFile("puzzle.cellvue");
    ASSERT_TRUE(a.Commands().Execute(res::kFileOpen));
    EXPECT_EQ(a.Frame()->windowTitle(), "puzzle.cellvue - Ninelight");
    ASSERT_TRUE(a.Commands().Execute(res::kFileNew));
    EXPECT_EQ(a.Frame()->windowTitle(), "Untitled - Ninelight");
}

TEST_F(AppDocument, OpenedFilesEnterTheRecentListAndTheProfile) {
    CCamlarkApp& a = Launch();
    QStringList paths;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
        paths << MakeFile(name);
        openPath = paths.back();
        ASSERT_TRUE(a.Commands().Execute(res::kFileOpen));
    }
    ASSERT_TRUE(a.Commands().Execute(res::kFileOpen));  // e.txt again: stays first
    // Newest first, four at most: after a, b, c, d, e the list is e, d, c, b, and a.txt has
    // dropped out. Opening e.txt twice must not use up a second place.
    const QStringList expected = {paths[4], paths[3], paths[2], paths[1]};
    EXPECT_EQ(a.RecentFiles().Paths(), expected);
    // The application is still running here, so the list has to be written on opening a file and
    // not only on exit.
    EXPECT_EQ(ProfileRecentFiles(), expected);
    // Section and keys stand in the file as they are named.
    QFile raw(profile);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    // Compared byte by byte because the spelling matters: QSettings, for one, would write the
    // spaces in the section name as %20.
    EXPECT_TRUE(text.startsWith("[Recent File List]\nFile1=" + expected[0].toUtf8() + "\nFile2=")) << text.data();
    EXPECT_TRUE(text.contains("File4=" + expected[3].toUtf8() + "\n"));

    // The entries replace the grey placeholder in the Camera menu.
    emit a.Frame()->CameraMenu()->aboutToShow();
    // The items are brought up to date when the menu is about to show, so the signal is emitted by
    // hand before the action is examined.
    QAction* first = a.Commands().FindAction(res::kFileMru1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->text().startsWith("&1 "));
    EXPECT_TRUE(first->text().endsWith("e.txt"));

    // The next run starts with the same list.
    app.reset();
    CCamlarkApp& again = Launch();
    EXPECT_EQ(again.RecentFiles().Paths(), expected);
    // The third entry of e, d, c, b is c.txt, which is paths[2]. Opening it from the list moves it
    // to the front like any other opened file.
    ASSERT_TRUE(again.Commands().Execute(res::kFileMru1 + 2));
    EXPECT_EQ(again.Frame()->windowTitle(), "c.txt - Ninelight");
    EXPECT_EQ(again.RecentFiles().Path(0), paths[2]);
}

TEST_F(AppDocument, RecentEntryOfAVanishedFileIsDroppedWithTheReason) {
    CCamlarkApp& a = Launch();
    openPath = MakeFile("gone.txt");
    a.Commands().Execute(res::kFileOpen);
    // New lets go of the file before it is removed, so the title at the end shows that the failed
    // opening left the untitled document in place.
    a.Commands().Execute(res::kFileNew);
    QFile::remove(openPath);
    // Execute returns true although the file cannot be opened: the result says that the command
    // was carried out, and the failure arrives through showError.
    ASSERT_TRUE(a.Commands().Execute(res::kFileMru1));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("gone.txt"));
    EXPECT_EQ(a.RecentFiles().Count(), 0);
    EXPECT_EQ(a.Frame()->windowTitle(), "Untitled - Ninelight");
}

TEST_F(AppDocument, CorruptOrUnwritableProfileGivesDefaults) {
    QDir().mkpath(dir.filePath("config"));
    QFile corrupt(profile);
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    static const char garbage[] = "\x00\xff[Recent File List\n=\n\x01\x02File1\n";
    // The first byte is zero, so the length comes from sizeof and not from a string function,
    // which would see an empty string. The 1 taken off is the terminator.
    corrupt.write(garbage, sizeof garbage - 1);
    corrupt.close();
    CCamlarkApp& a = Launch();
    ASSERT_TRUE(launched);
    EXPECT_EQ(a.Frame()->windowTitle(), "Untitled - Ninelight");
    app.reset();

    // A profile whose folder is a file: nothing can be written, nothing breaks.
    MakeFile("blocked");
    // The path leads through a regular file, so neither reading the profile nor creating its
    // folder can succeed.
    profile = dir.filePath("blocked/ninelight.ini");
    CCamlarkApp& b = Launch();
    ASSERT_TRUE(launched);
    EXPECT_EQ(b.RecentFiles().Count(), 0);
    openPath = MakeFile("x.txt");
    ASSERT_TRUE(b.Commands().Execute(res::kFileOpen));
    // The list still works in memory for this run, even though it cannot be stored.
    EXPECT_EQ(b.RecentFiles().Count(), 1);
    b.ExitInstance();
    // A profile that cannot be written is passed over in silence, on opening a file as well as on
    // exit: no message reaches the user.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(AppDocument, SaveWritesAnEmptyFileAfterTheDialog) {
    CCamlarkApp& a = Launch();
    savePath = dir.filePath("saved.cellvue");
    ASSERT_TRUE(a.Commands().Execute(res::kFileSave));
    // A document without a path offers its title as the suggested name.
    EXPECT_EQ(suggestions, QStringList({"Untitled"}));
    QFileInfo saved(savePath);
    EXPECT_TRUE(saved.exists());
    EXPECT_EQ(saved.size(), 0);
    EXPECT_EQ(a.Frame()->windowTitle(), "saved.cellvue - Ninelight");
    EXPECT_EQ(a.RecentFiles().Path(0), saved.absoluteFilePath());
    // Its own file again: saved without asking.
    ASSERT_TRUE(a.Commands().Execute(res::kFileSave));
    // The count is still 1, so the second save went straight to the known path.
    EXPECT_EQ(suggestions.size(), 1);
}

TEST_F(AppDocument, SavingOverAnOpenedFileAsksFirst) {
    CCamlarkApp& a = Launch();
    openPath = MakeFile("mine.txt", "keep me");
    ASSERT_TRUE(a.Commands().Execute(res::kFileOpen));
    savePath.clear();  // the user cancels the save dialog
    ASSERT_TRUE(a.Commands().Execute(res::kFileSave));
    // The suggestion is the full path of the opened file, so accepting it would mean overwriting
    // that file.
    EXPECT_EQ(suggestions, QStringList({QFileInfo(openPath).absoluteFilePath()}));
    QFile file(openPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The document holds no data and a save writes an empty file. Without the question, the seven
    // bytes of "keep me" would be lost.
    EXPECT_EQ(file.readAll(), "keep me");
}

TEST_F(AppDocument, UnwritablePathShowsThePlatformReasonAndChangesNothing) {
    CCamlarkApp& a = Launch();
    savePath = dir.filePath("no-such-folder/out.cellvue");
    ASSERT_TRUE(a.Commands().Execute(res::kFileSave));
    ASSERT_EQ(errors.size(), 1);
    // The same opening is tried here to get the system's own wording, so the check does not depend
    // on the platform or language. QSaveFile puts nothing at the target path before commit, which
    // leaves the last check of this test valid.
    QSaveFile probe(savePath);
    probe.open(QIODevice::WriteOnly);
    EXPECT_TRUE(errors[0].endsWith(probe.errorString())) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("out.cellvue"));
    EXPECT_EQ(a.Frame()->windowTitle(), "Untitled - Ninelight");
    EXPECT_EQ(a.RecentFiles().Count(), 0);
    EXPECT_FALSE(QFile::exists(savePath));
}

TEST_F(AppDocument, DocumentArgumentOpensOrFailsTheStart) {
    QString path = MakeFile("arg.txt");
    CCamlarkApp& a = Launch(path);
    ASSERT_TRUE(launched);
    EXPECT_EQ(a.Frame()->windowTitle(), "arg.txt - Ninelight");
    app.reset();
    // A missing document fails the whole start, and the reason comes back through the error
    // argument of InitInstance.
    Launch(dir.filePath("missing.txt"));
    EXPECT_FALSE(launched);
    EXPECT_TRUE(launchError.contains("missing.txt"));
}

TEST_F(AppDocument, AboutBoxOpensModalAndOkCloses) {
    CCamlarkApp& a = Launch();
    QString caption;
    QStringList texts, clipped;
    // Registered before the command runs, because Execute does not return until the modal dialog
    // is closed. The callback therefore collects everything it needs and clicks OK last.
    OnModalDialog<CAboutDlg>([&](CAboutDlg* about) {
        caption = about->windowTitle();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            // Labels may hold markup. Passing the text through a document leaves the words a user
            // sees, which is what must be compared and measured.
            QTextDocument shown;
            shown.setHtml(label->text());
            texts << shown.toPlainText();
            // A text counts as clipped when it is wider than its label or when the label reaches
            // outside the dialog.
            if (label->fontMetrics().horizontalAdvance(shown.toPlainText()) > label->width() ||
                !about->rect().contains(label->geometry()))
                clipped << shown.toPlainText();
        }
        // The button is found by its object name, which is the command id written as a decimal
        // number.
        about->findChild<QPushButton*>(QString::number(res::kIdOk))->click();
    });
    ASSERT_TRUE(a.Commands().Execute(res::kAppAbout));
    EXPECT_EQ(caption, "About Ninelight");
    EXPECT_TRUE(texts.contains("Ninelight Version 1.0"));
    // the photos the digit network learnt from are credited, licence and all
    const QString all = texts.join(' ');
    for (const char* credit : {"B. Wicht", "J. Hennebert", "CC BY 4.0"}) EXPECT_TRUE(all.contains(credit)) << credit;
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(" | ").toStdString();
}

// The View menu's engine: robust at first, one check mark, the choice kept
// in the profile for the next start; an unknown name there gives the default.
TEST_F(AppDocument, EngineChoiceIsCheckedAndRemembered) {
    // Looks at app only when called, so it can be defined before Launch. Each action is updated
    // first, since its check mark may be out of date until then. The pair is classic, then robust.
    auto checks = [this] {
        app->Commands().UpdateAction(res::kEngineClassic);
        app->Commands().UpdateAction(res::kEngineRobust);
        return std::pair{app->Commands().FindAction(res::kEngineClassic)->isChecked(),
                         app->Commands().FindAction(res::kEngineRobust)->isChecked()};
    };
    CCamlarkApp& a = Launch();
    EXPECT_EQ(a.View()->engine, Engine::Robust);
    EXPECT_EQ(checks(), std::pair(false, true));
    ASSERT_TRUE(a.Commands().Execute(res::kEngineClassic));
    EXPECT_EQ(a.View()->engine, Engine::Classic);
    EXPECT_EQ(checks(), std::pair(true, false));
    EXPECT_EQ(LoadProfile(profile, 4).engine, "classic") << "saved at once";

    app.reset();
    EXPECT_EQ(Launch().View()->engine, Engine::Classic);
    app.reset();
    // The stored settings are loaded and only the engine is changed, so the unknown name is the
    // one difference the next start meets.
    ProfileSettings odd = LoadProfile(profile, 4);
    odd.engine = "turbo";
    ASSERT_TRUE(SaveProfile(profile, odd, 4));
    EXPECT_EQ(Launch().View()->engine, Engine::Robust);
}

TEST(Profile, ReadsItsSectionsAndSkipsWhatItCannotRead) {
    QTemporaryDir dir;
    QString path = dir.filePath("ninelight.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("junk line\n[Settings]\nPreviewPages=3\n=x\n[Recent File List]\nFile2=/b\nFile1=/a\n"
               "File1=/a\nFile9=/z\n[Other]\nFile3=/c\n");
    file.close();
    ProfileSettings read = LoadProfile(path, 4);
    // The entries are ordered by their number and not by their place in the file, so File1 comes
    // before File2. The repeated File1 counts once, File9 lies beyond the limit of 4, and File3
    // belongs to another section.
    EXPECT_EQ(read.recentFiles, QStringList({"/a", "/b"}));
    EXPECT_EQ(read.previewPages, 3);
    ASSERT_TRUE(SaveProfile(path, read, 4));
    EXPECT_EQ(LoadProfile(path, 4).recentFiles, read.recentFiles);
    // The parent of this path is a regular file, so saving has to report failure.
    EXPECT_FALSE(SaveProfile(dir.filePath("ninelight.ini/inside.ini"), read, 4));
}

// Runs `work` and says whether it ended within a few seconds; if it waits on
// the pipe at `fifo`, a writer opening and closing the pipe lets it end.
template <class Work>
bool EndsWithoutWaitingOn(const QString& fifo, Work work) {
    // The work runs on its own thread so that the wait can be timed. The future's destructor would
    // block on unfinished work, so a stuck call has to be released before returning.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    // Without O_NONBLOCK, this opening could hang as well. With it, a pipe that has no reader
    // makes open fail at once, while a reader stuck on the pipe is released and finds the end of
    // the data after the close.
    const int fd = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    // The work refers to the caller's local variables, so it must have ended before this function
    // returns.
    done.wait();
    return false;
}

TEST(Profile, APipeOrDeviceForTheDocumentOrTheProfileIsRefusedWithoutWaiting) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Two ways to hang: opening a pipe for reading waits for a writer, and /dev/zero never comes
    // to an end.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        // Starts as true, so the false expected below can only come from OnOpenDocument.
        bool opened = true;
        QString reason;
        EXPECT_TRUE(EndsWithoutWaitingOn(fifo, [&] {
            CCamlarkDoc document;
            opened = document.OnOpenDocument(path, &reason);
        }));
        EXPECT_FALSE(opened);
        EXPECT_EQ(reason, "Not a regular file");
    }
    ProfileSettings read;
    // A value other than the default, so the 0 afterwards shows that the result of loading
    // replaced it.
    read.previewPages = 7;
    EXPECT_TRUE(EndsWithoutWaitingOn(fifo, [&] { read = LoadProfile(fifo, 4); }));
    EXPECT_EQ(read.previewPages, 0) << "the defaults";
    read.recentFiles = QStringList{"/a"};
    EXPECT_TRUE(EndsWithoutWaitingOn(fifo, [&] { EXPECT_FALSE(SaveProfile(fifo, read, 4)); }));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    // A save that renamed a finished file over the path would succeed and leave a regular file in
    // place of the pipe.
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

TEST(Profile, HugeEntriesAndOutOfRangeCountsFallBackToTheDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ninelight.ini");
    // The slash and kMaxRecentPathBytes - 1 letters make exactly the longest path accepted, and
    // one more letter makes the shortest one refused.
    const QByteArray longest = "/" + QByteArray(kMaxRecentPathBytes - 1, 'p'), tooLong = longest + "p";
    struct Case {
        QByteArray pages;
        int read;
        bool kept;  // the value stays in the file after a save
    } cases[] = {{"2", 2, true}, {"0", 0, true}, {"-5", 0, false}, {"10", 0, false},
                 {"99999999999", 0, false}, {"many", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Recent File List]\nFile1=" + tooLong + "\nFile2=" + longest + "\nFile3=/b\n[Settings]\nPreviewPages=" +
                   c.pages + "\n");
        file.close();
        const ProfileSettings read = LoadProfile(path, 4);
        // The entry that is too long is skipped without ending the list: File2 and File3 move up
        // to the first two places.
        EXPECT_EQ(read.recentFiles, QStringList({QString::fromLatin1(longest), "/b"}));
        EXPECT_EQ(read.previewPages, c.read);
        ASSERT_TRUE(SaveProfile(path, read, 4));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        file.close();
        // Only the end of the text is printed on failure, because the long path would bury the
        // setting.
        EXPECT_EQ(text.contains("PreviewPages=" + c.pages + "\n"), c.kept) << text.right(60).data();
        EXPECT_FALSE(text.contains(tooLong));
    }
}

}  // namespace
