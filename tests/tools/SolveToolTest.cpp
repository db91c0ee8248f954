// ninelight-solve run as a program: JSON, text grids, -o, bad input and exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Puzzles.h"
#include "imageio/FrameImage.h"
#include "scene/PuzzleScene.h"

namespace {

// Runs ninelight-solve as a child process and judges it by its exit status, its two output streams
// and the files it leaves. SolveWith starts the program and fills a ToolRun, whose status stays -1
// unless the tool exits normally; Solve adds the classic engine. The SolveTool fixture provides a
// solvable and a blank page in a folder the tests share, so a new file name there must not clash
// with one in use. JSON output is taken apart by kJsonLine. The tests expect status 0 for solved,
// 1 for unsolved and 2 for refused input, usage or output.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// The tool as given, with `environment` ("NAME=value") beside the test's own;
// Solve() runs the classic engine unless told otherwise.
ToolRun SolveWith(const QStringList& args, const QStringList& environment = {}) {
    QProcess p;
    // setEnvironment replaces the whole environment, so the system's entries have to be passed
    // along with the extra ones.
    if (!environment.isEmpty()) p.setEnvironment(QProcess::systemEnvironment() + environment);
    p.start(NINELIGHT_SOLVE_PATH, args);
    ToolRun r;
    // A tool that does not start, or still runs after 60 seconds, leaves status at -1, so a status
    // check fails instead of the test hanging. The second wait reaps the killed child before p is
    // destroyed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // exitCode means something only after a normal exit; a crash becomes -1, which differs from
    // each status the tests expect.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// contains compares whole arguments, so "--engine" alone is passed on unchanged, while
// "--engine=classic" would get a second --engine in front. Tests of that joined form call
// SolveWith.
ToolRun Solve(const QStringList& args) {
    return SolveWith(args.contains("--engine") ? args : QStringList{"--engine", "classic"} + args);
}

// Blank lines vanish along with the piece after the last newline: "a\n\nb\n" gives two entries.
// Indexes into the result therefore count non-empty lines only.
QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

// The pages are made once for the suite and kept in static members, because gtest builds a new
// fixture object for each test.
class SolveTool : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        // Puzzle and solution are paired by position, the first line of each file. LoadPuzzleLines
        // gives an empty list when a file cannot be read, and at(0) then throws instead of reading
        // past the end.
        puzzle_ = LoadPuzzleLines("famous.txt").at(0);
        solution_ = LoadPuzzleLines("famous.solutions.txt").at(0);
        SceneOptions o;
        o.givens = puzzle_;
        // Rotation and noise stay set in o for the blank page, so the two pages differ only in
        // their givens.
        o.rotationDegrees = 3;
        o.noise = 2;
        Save(RenderPuzzleScene(o), "puzzle.png");
        o.givens = std::string(81, '.');  // a grid without givens cannot be solved
        Save(RenderPuzzleScene(o), "blank.png");
    }
    static void TearDownTestSuite() {
        // Destroying the QTemporaryDir also removes the folder with everything the tests put in
        // it.
        delete dir_;
        dir_ = nullptr;
    }

    static void Save(const RenderedScene& s, const char* name) {
        FrameBytesToImage(s.pixels.data(), s.pixels.size(), s.width, s.height, s.bitsPerPixel).save(Path(name));
    }
    static QString Path(const QString& name) { return dir_->filePath(name); }
    static void Write(const QString& name, const QByteArray& bytes) {
        QFile f(Path(name));
        // ASSERT_TRUE needs a void function and returns from Write alone: the failure is recorded,
        // but the calling test goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    static QTemporaryDir* dir_;
    static std::string puzzle_;
    static std::string solution_;
};

QTemporaryDir* SolveTool::dir_ = nullptr;
std::string SolveTool::puzzle_;
std::string SolveTool::solution_;

// Groups are read by number: 1 file, 2 width, 3 height, 4 rotation, 5 grid, 6 givens, 7 solved, 8
// solution, 9 ms, 10 engine, 11 corners, 12 reason. A new capturing group shifts those after it,
// which is why the inner ones are (?:...). A board is 81 characters or empty, and corners are
// either [] or exactly four points with one decimal each. The anchors reject extra or reordered
// fields.
const QRegularExpression kJsonLine(
    R"re(^\{"file":"([^"]*)","width":(\d+),"height":(\d+),"rotation":(-?\d+(?:\.\d)?),"grid":(true|false),)re"
    R"re("givens":"([.1-9]{81}|)","solved":(true|false),"solution":"([1-9]{81}|)","ms":(\d+\.\d),)re"
    R"re("engine":"(classic|robust)","corners":(\[\]|\[\[-?\d+\.\d,-?\d+\.\d\](?:,\[-?\d+\.\d,-?\d+\.\d\]){3}\]),)re"
    R"re("reason":"(|no grid|unreadable|no solution|several solutions|too few givens)"\}$)re");

}  // namespace

TEST_F(SolveTool, JsonLineHasTheFieldsInOrderAndTheBoardsInReadingOrder) {
    for (const char* bits : {"24", "32"}) {
        const ToolRun r = Solve({"--json", "--bits", bits, "--frames", "3", Path("puzzle.png")});
        SCOPED_TRACE(bits);
        // Three frames still give a single line for the picture. The assertion also guards the [0]
        // below against an empty list.
        ASSERT_EQ(Lines(r.out).size(), 1) << r.out.toStdString();
        const auto m = kJsonLine.match(Lines(r.out)[0]);
        ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
        EXPECT_EQ(m.captured(1), Path("puzzle.png"));
        EXPECT_EQ(m.captured(2), "640");
        EXPECT_EQ(m.captured(3), "480");
        EXPECT_EQ(m.captured(5), "true");
        // This is a plain text comparison, and kJsonLine admits '.' but not '0' for an empty cell,
        // so the first puzzle of famous.txt has to use dots.
        EXPECT_EQ(m.captured(6).toStdString(), puzzle_);
        EXPECT_EQ(m.captured(7), "true");
        EXPECT_EQ(m.captured(8).toStdString(), solution_);
        EXPECT_EQ(m.captured(10), "classic");
        EXPECT_NE(m.captured(11), "[]") << "the grid's corners";
        EXPECT_EQ(m.captured(12), "");
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
    }
}

TEST_F(SolveTool, TextOutputShowsBothGridsTopRowFirst) {
    const ToolRun r = Solve({Path("puzzle.png")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    ASSERT_GE(lines.size(), 12);
    EXPECT_TRUE(lines[0].contains("solved")) << lines[0].toStdString();
    // Row 1 of each grid: the top row of the picture.
    const QString top = QString::fromStdString(puzzle_.substr(0, 9));
    const QString topSolution = QString::fromStdString(solution_.substr(0, 9));
    // The third non-empty line holds row 1 of both grids side by side. Without spaces and bars it
    // is 18 characters: nine givens, then nine solution digits.
    QString row = lines[2];
    row.remove(' ').remove('|');
    EXPECT_EQ(row, top + topSolution);
}

TEST_F(SolveTool, ReadsTheCommonImageFormats) {
    const QImage page(Path("puzzle.png"));
    for (const char* name : {"puzzle.bmp", "puzzle.ppm", "puzzle.jpg"}) {
        SCOPED_TRACE(name);
        // With a null format QImage picks the writer from the suffix. The 95 is the quality on a
        // scale to 100, which matters for the lossy JPEG.
        ASSERT_TRUE(page.save(Path(name), nullptr, 95));
        const ToolRun r = Solve({"--json", Path(name)});
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains("\"solution\":\"" + QString::fromStdString(solution_))) << r.out.toStdString();
    }
}

TEST_F(SolveTool, UnsolvedImageExitsOneWithEmptyBoards) {
    const ToolRun r = Solve({"--json", Path("blank.png")});
    EXPECT_EQ(r.status, 1);
    // value(0) yields an empty string when nothing was printed, so the match below fails cleanly
    // instead of indexing past the list.
    const auto m = kJsonLine.match(Lines(r.out).value(0));
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(m.captured(7), "false");
    EXPECT_EQ(m.captured(8), "");
    EXPECT_EQ(m.captured(12), "too few givens");
    // One unsolved image among solved ones still makes the run fail.
    EXPECT_EQ(Solve({"--json", Path("puzzle.png"), Path("blank.png")}).status, 1);
}

TEST_F(SolveTool, BadInputIsNamedAndTheOtherImagesAreStillSolved) {
    QFile png(Path("puzzle.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray bytes = png.readAll();
    Write("empty.png", {});
    // Half the bytes keep the PNG signature and header, so the file still looks like a picture and
    // only its data ends early.
    Write("truncated.png", bytes.left(bytes.size() / 2));
    Write("notes.png", "shopping list: milk, eggs\n");
    // The expected reason is "too large", not "cut short": the size in the header has to be judged
    // before the missing pixels are noticed.
    Write("huge.ppm", "P6\n20000 20000\n255\n");  // 400 megapixels, no pixel data
    QDir().mkpath(Path("folder.png"));

    struct Case {
        const char* file;
        const char* reason;
    };
    // /dev/zero has no end, so a tool that tried to read it whole would not finish; it must be
    // turned down by its file type.
    for (const Case& c : {Case{"missing.png", "no such file"}, Case{"folder.png", "directory"}, Case{"/dev/zero", "regular"},
                          Case{"empty.png", "empty"}, Case{"truncated.png", "cut short"},
                          Case{"notes.png", "not an image"}, Case{"huge.ppm", "too large"}}) {
        SCOPED_TRACE(c.file);
        // QTemporaryDir::filePath accepts relative names only, so an absolute path is passed as it
        // stands.
        const QString file = c.file[0] == '/' ? QString(c.file) : Path(c.file);
        // The bad file comes first, so the solved line for puzzle.png shows that the run went on
        // after the error. Status 2 also has to win over that later success.
        const ToolRun r = Solve({"--json", file, Path("puzzle.png")});
        EXPECT_EQ(r.status, 2);
        const QStringList err = Lines(r.err);
        ASSERT_EQ(err.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(err[0].startsWith("ninelight-solve: " + file + ": ")) << err[0].toStdString();
        EXPECT_TRUE(err[0].contains(c.reason)) << err[0].toStdString();
        const QStringList out = Lines(r.out);
        ASSERT_EQ(out.size(), 1) << r.out.toStdString();
        EXPECT_TRUE(out[0].contains("\"solved\":true")) << out[0].toStdString();
    }
}

TEST_F(SolveTool, BadUsageExitsTwo) {
    // Solve puts "--engine classic" before each case that lacks --engine, so the empty case tests
    // a run without any picture. The last case reaches the tool unchanged and tests an option
    // without its value.
    const QStringList cases[] = {{},
                                 {"--frames", "0", Path("puzzle.png")},
                                 {"--frames", "x", Path("puzzle.png")},
                                 {"--bits", "16", Path("puzzle.png")},
                                 {"--options", "showGridLines,showEverything", Path("puzzle.png")},
                                 {"--colour", Path("puzzle.png")},
                                 {"-o"},
                                 {"--camera", "demo", Path("puzzle.png")},
                                 {"--engine", "fast", Path("puzzle.png")},
                                 {"--engine"}};
    for (const QStringList& args : cases) {
        const ToolRun r = Solve(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("ninelight-solve: ")) << r.err.toStdString();
        // Several cases name a good picture; empty output shows that it was not solved before the
        // usage error was found.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST_F(SolveTool, HelpPrintsTheUsage) {
    const ToolRun r = Solve({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.startsWith("Usage: ninelight-solve [--engine classic|robust] [--json] [--frames N]"));
    EXPECT_TRUE(r.out.contains("--camera SOURCE"));
}

// Without --engine the robust engine runs; both engines print the same keys
// and the engine's name.
TEST_F(SolveTool, EngineIsNamedInEveryJsonLineRobustByDefault) {
    const struct {
        QStringList engine;
        const char* name;
    } cases[] = {{{}, "robust"}, {{"--engine", "robust"}, "robust"}, {{"--engine=classic"}, "classic"}};
    for (const auto& c : cases) {
        // SolveWith is needed here: Solve would add the classic engine and hide the default.
        const ToolRun r = SolveWith(c.engine + QStringList{"--json", Path("puzzle.png"), Path("blank.png")});
        SCOPED_TRACE(c.name);
        const QStringList lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 2) << r.out.toStdString() << r.err.toStdString();
        for (const QString& line : lines) {
            const auto m = kJsonLine.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_EQ(m.captured(10), c.name);
        }
        // The blank page never gets a claimed solution, so the run fails.
        EXPECT_EQ(r.status, 1);
        // Lines follow the order of the arguments, so lines[1] is the blank page. Any reason is
        // accepted, since this one check serves both engines.
        EXPECT_NE(kJsonLine.match(lines[1]).captured(12), "");
    }
}

// Without its digit model the robust engine reads no page: one line names the
// model file, however many images found a grid; the JSON lines keep their
// form and say "unreadable". The text output says the same.
TEST_F(SolveTool, AModelThatCannotBeLoadedIsNamedOnceOnStderr) {
    const QString model = Path("no-such-model.onnx");
    for (const QStringList& form : {QStringList{"--json"}, QStringList{}}) {
        // Three images, one of them given twice, must still produce one message. The variable is
        // set for the child alone, so the last run of this test sees the test's own environment
        // again.
        const ToolRun r = SolveWith(form + QStringList{Path("puzzle.png"), Path("blank.png"), Path("puzzle.png")},
                                    {"NINELIGHT_MODEL=" + model});
        SCOPED_TRACE(form.join(' ').toStdString());
        EXPECT_EQ(r.status, 1);
        const QStringList err = Lines(r.err);
        ASSERT_EQ(err.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(err[0].startsWith("ninelight-solve: cannot load the digit model " + model + ": "))
            << err[0].toStdString();
        if (form.isEmpty()) {
            EXPECT_EQ(r.out.count("not solved (unreadable)"), 3) << r.out.toStdString();
            continue;
        }
        const QStringList lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
        for (const QString& line : lines) {
            const auto m = kJsonLine.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            // The grid is still found, for the blank page too: only reading the digits depends on
            // the model.
            EXPECT_EQ(m.captured(5), "true");
            EXPECT_EQ(m.captured(12), "unreadable");
        }
    }
    // With the model there, nothing is said about it.
    EXPECT_EQ(SolveWith({"--json", Path("puzzle.png")}).err, "");
}

// Pixels of one overlay colour in a written picture.
int CountColour(const QImage& image, QRgb colour) {
    // The mask drops the alpha byte, so an opaque pixel 0xFF070746 matches the colour 0x070746.
    // Each match adds 1 through the bool.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == colour;
    return n;
}

TEST_F(SolveTool, OutputWritesTheLastFrameWithExactlyTheChosenOverlays) {
    const QString out = Path("solved.png");
    const QImage input(Path("puzzle.png"));
    struct Case {
        const char* options;
        int solution, ocr, grid;  // whether each overlay colour must show
    };
    for (const Case& c : {Case{"showFinalSolution", 1, 0, 0}, Case{"showOcr,showGridLines", 0, 1, 1},
                          Case{"showRecentSolution", 1, 0, 0}}) {
        SCOPED_TRACE(c.options);
        // Each case writes to the same file, so the status is asserted before reading it;
        // otherwise a failed run could be judged by the previous case's picture.
        ASSERT_EQ(Solve({"--options", c.options, "-o", out, Path("puzzle.png")}).status, 0);
        const QImage written(out);
        ASSERT_EQ(written.size(), input.size());
        // The test works both ways: a chosen overlay needs more than 300 pixels of its colour, and
        // one not chosen may have at most 300, which leaves room for chance matches. With
        // "showOcr,showGridLines" this count must therefore stay at 300 or below.
        EXPECT_EQ(CountColour(written, 0x070746) > 300, c.solution == 1);
        EXPECT_EQ(CountColour(written, 0x00320A) > 300, c.ocr == 1);
        EXPECT_EQ(CountColour(written, 0x00FFFF) > 300, c.grid == 1);
    }
    // With no switch on, the picture comes back unchanged.
    ASSERT_EQ(Solve({"--options", "", "-o", out, Path("puzzle.png")}).status, 0);
    // QImage's comparison takes the pixel format into account, so both sides are brought to RGB32
    // and only the colours can differ.
    EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), input.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SolveTool, OutputWithSeveralImagesNamesAFolder) {
    const QString folder = Path("pictures");
    const ToolRun r = Solve({"-o", folder, Path("puzzle.png"), Path("blank.png")});
    // The blank page makes the status 1, yet its picture is written like the solved one.
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QImage(folder + "/puzzle.png").isNull());
    EXPECT_FALSE(QImage(folder + "/blank.png").isNull());
    // a name ending in a slash is a folder, made if need be, for one image too
    const QString one = Path("one/deeper/");
    const ToolRun single = Solve({"-o", one, Path("puzzle.png")});
    EXPECT_EQ(single.status, 0) << single.err.toStdString();
    EXPECT_FALSE(QImage(one + "puzzle.png").isNull());
}

TEST_F(SolveTool, TransparentPaperReadsAsWhite) {
    // Paper cleared to transparent black: only compositing onto white keeps
    // the page readable.
    QImage page = QImage(Path("puzzle.png")).convertToFormat(QImage::Format_ARGB32);
    // Pixels with a grey value above 200 count as paper and become 0, which is black with alpha 0.
    // A reader that merely dropped the alpha would see dark digits on black.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) > 200) page.setPixel(x, y, 0);
    ASSERT_TRUE(page.save(Path("transparent.png")));
    const ToolRun r = Solve({"--json", Path("transparent.png")});
    EXPECT_EQ(r.status, 0) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QString::fromStdString(solution_)));
}

TEST_F(SolveTool, DemoCameraFramesGiveOneJsonLineAndAPicture) {
    const QString out = Path("demo.png");
    const ToolRun r = Solve({"--camera", "demo", "--frames", "3", "--json", "-o", out});
    // Solved or not depends on the demo frames and is left open; a status of 2 or a crash still
    // fails.
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    const auto m = kJsonLine.match(lines[0]);
    ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(m.captured(1), "demo");
    const QImage picture(out);
    ASSERT_FALSE(picture.isNull());
    // The written picture must have the size that the JSON line reports for the same run.
    EXPECT_EQ(picture.width(), m.captured(2).toInt());
    EXPECT_EQ(picture.height(), m.captured(3).toInt());
}

TEST_F(SolveTool, WithoutOutputNothingIsWritten) {
    QTemporaryDir cwd;
    QFile::copy(Path("puzzle.png"), cwd.filePath("a.png"));
    QFile::copy(Path("blank.png"), cwd.filePath("b.png"));
    QProcess p;
    // SolveWith has no way to set a working directory, so the process is started here. Relative
    // names and a private folder make a stray output file visible in the listing below.
    p.setWorkingDirectory(cwd.path());
    p.start(NINELIGHT_SOLVE_PATH, {"a.png", "b.png"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList({"a.png", "b.png"}));
    QFile a(cwd.filePath("a.png")), original(Path("puzzle.png"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), original.readAll());
}

TEST_F(SolveTool, OutputNeverOverwritesAnInputPicture) {
    QTemporaryDir work;
    const QString a = work.filePath("a.png"), b = work.filePath("b.png");
    QFile::copy(Path("puzzle.png"), a);
    QFile::copy(Path("puzzle.png"), b);
    auto bytes = [](const QString& path) {
        // An unreadable file gives an empty array, so an input that was deleted also differs from
        // the original.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray original = bytes(a);
    // The folder holding the inputs, and an input as the output file.
    for (const QStringList& args : {QStringList{"-o", work.path(), a, b}, QStringList{"-o", a, a}}) {
        const ToolRun r = Solve(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("not overwritten")) << r.err.toStdString();
        // Comparing bytes rather than pixels also catches a picture that was re-encoded with the
        // same content.
        EXPECT_EQ(bytes(a), original);
        EXPECT_EQ(bytes(b), original);
    }
}

TEST_F(SolveTool, CameraSourceThatCannotOpenExitsTwo) {
    const ToolRun r = Solve({"--camera", "none", "--frames", "2", "--json"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.startsWith("ninelight-solve: camera none: ")) << r.err.toStdString();
}

// Processor seconds used by the children reaped so far.
double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    // Seconds and microseconds are summed separately: 1 s and 2 s with 300000 and 400000
    // microseconds give 3 + 0.7 = 3.7.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST_F(SolveTool, WaitingForCameraFramesLeavesTheProcessorIdle) {
    // Twelve frames at the preview's 100 ms take over a second; the frames
    // themselves cost a few milliseconds each. A wait that polls instead of
    // blocking burns the whole second.
    QElapsedTimer wall;
    // The counter covers all children reaped since the test program started, earlier tests
    // included, so only the difference belongs to this run. The second reading has to come after
    // Solve, which waits for the child.
    const double before = ChildCpuSeconds();
    wall.start();
    const ToolRun r = Solve({"--camera", "image:" + Path("puzzle.png"), "--frames", "12", "--json"});
    const double seconds = wall.elapsed() / 1000.0, cpu = ChildCpuSeconds() - before;
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Twelve frames have eleven gaps of 100 ms, about 1.1 s. A shorter run would not have waited,
    // and the processor share below would prove nothing.
    ASSERT_GT(seconds, 1.0);
    EXPECT_LT(cpu, 0.5 * seconds) << cpu << " s of processor time in " << seconds << " s";
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(SolveTool, OutputOntoAHardLinkOfAnInputLeavesTheInputWhole) {
    QTemporaryDir work;
    const QString in = work.filePath("in.png"), alias = work.filePath("alias.png");
    ASSERT_TRUE(QFile::copy(Path("puzzle.png"), in));
    // A hard link is another name for the same file, so comparing paths cannot reveal the clash;
    // the tool has to compare the files' identity.
    ASSERT_EQ(link(in.toLocal8Bit().constData(), alias.toLocal8Bit().constData()), 0);
    const QByteArray original = FileBytes(in);
    const ToolRun r = Solve({"-o", alias, in});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("not overwritten")) << r.err.toStdString();
    EXPECT_EQ(FileBytes(in), original);

    // A write that fails leaves the file that was there, and no stray file.
    const QString out = work.filePath("out.png");
    ASSERT_EQ(Solve({"-o", out, in}).status, 0);
    const QByteArray written = FileBytes(out);
    EXPECT_EQ(Solve({"-o", "/dev/full", in}).status, 2);
    EXPECT_EQ(FileBytes(out), written);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"alias.png", "in.png", "out.png"}));
}

// Broken pictures: each is refused with exit 2 and one line saying why.
TEST_F(SolveTool, PicturesThatDoNotDecodeCompletelyAreRefused) {
    const QImage page(Path("puzzle.png"));
    ASSERT_TRUE(page.save(Path("page.bmp")));
    ASSERT_TRUE(page.save(Path("page.jpg"), nullptr, 90));
    ASSERT_TRUE(page.convertToFormat(QImage::Format_RGB888).save(Path("page.ppm")));
    const QByteArray bmp = FileBytes(Path("page.bmp")), jpg = FileBytes(Path("page.jpg")),
                     png = FileBytes(Path("puzzle.png")), ppm = FileBytes(Path("page.ppm"));
    QByteArray farOffset = bmp, tallBmp = bmp, badCrc = png, badHeader = png;
    // Bytes 10 to 13 of a BMP hold the offset of the pixel data, little-endian; all ones points
    // far beyond the end of the file.
    farOffset.replace(10, 4, QByteArray("\xFF\xFF\xFF\xFF", 4));
    // The height sits at byte 22, little-endian, so FF FF 00 00 reads as 65535.
    tallBmp.replace(22, 4, QByteArray("\xFF\xFF\x00\x00", 4));  // 640 x 65535 in the bytes of 640 x 480
    // The changed byte lies in the middle of the file and no chunk checksum is recomputed, so the
    // stored CRC no longer fits.
    badCrc[badCrc.size() / 2] = char(badCrc[badCrc.size() / 2] ^ 0x55);
    badHeader[20] = char(badHeader[20] ^ 0x01);  // IHDR's width
    // The cuts are chosen by format. A JPEG ends with a two-byte end-of-image marker, so size - 2
    // removes just that. A PNG's closing IEND chunk is 4 bytes of length, 4 of type, no data and 4
    // of CRC, so size - 12 removes it whole. The PPM loses one byte of its last pixel. In
    // "cut-rows.bmp" the header is intact and 1000 bytes of rows are gone.
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut.bmp", bmp.left(100), "cut short"},
        {"cut-rows.bmp", bmp.left(bmp.size() - 1000), "cut short: the BMP holds"},
        {"far-offset.bmp", farOffset, "pixel data would start outside the file"},
        {"tall.bmp", tallBmp, "640 x 65535 needs"},
        {"cut.jpg", jpg.left(jpg.size() / 2), "cut short"},
        {"cut-end.jpg", jpg.left(jpg.size() - 2), "end-of-image"},
        {"cut.png", png.left(png.size() - 12), "IEND"},
        {"bad-crc.png", badCrc, "checksum"},
        {"bad-header.png", badHeader, "IHDR"},
        {"cut.ppm", ppm.left(ppm.size() - 1), "cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write(c.name, c.bytes);
        const ToolRun r = Solve({"--json", Path(c.name)});
        EXPECT_EQ(r.status, 2);
        // A refused picture gets no JSON line at all, unlike an unsolved one, which gets a line
        // with a reason.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        const QStringList err = Lines(r.err);
        ASSERT_EQ(err.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(err[0].startsWith("ninelight-solve: " + Path(c.name) + ": ")) << err[0].toStdString();
        EXPECT_TRUE(err[0].contains(c.reason)) << err[0].toStdString();
    }
}

TEST_F(SolveTool, MessagesNameTheRealCause) {
    QTemporaryDir work;
    const QByteArray dir = work.path().toLocal8Bit();
    // Each link points at the other, so following either never reaches a file. A symlink may name
    // a target that does not exist yet, which lets the first call succeed.
    ASSERT_EQ(symlink((dir + "/loop-b").constData(), (dir + "/loop-a").constData()), 0);
    ASSERT_EQ(symlink((dir + "/loop-a").constData(), (dir + "/loop-b").constData()), 0);
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The tool has to look at the file type without getting stuck.
    ASSERT_EQ(mkfifo((dir + "/pipe.png").constData(), 0600), 0);
    // The subject is what the message names before its reason: the path, or "camera " and the
    // source. /proc/self/maps reports a size of 0 yet has content, so "empty" would be the wrong
    // reason. In the last case escape and newline appear as \x1B and \x0A, which keeps the message
    // on one line.
    struct Case {
        QStringList args;
        QString subject, reason;
    } cases[] = {
        {{work.filePath("loop-a")}, work.filePath("loop-a"), "too many levels of symbolic links"},
        {{work.filePath("pipe.png")}, work.filePath("pipe.png"), "not a regular file"},
        {{"/proc/self/maps"}, "/proc/self/maps", "not an image"},
        {{"--camera", "image:/dev/zero"}, "camera image:/dev/zero", "not a regular file"},
        {{"--camera", "image:" + work.filePath("pipe.png")}, "camera image:" + work.filePath("pipe.png"),
         "not a regular file"},
        {{"--camera", "image:" + work.path()}, "camera image:" + work.path(), "is a directory"},
        {{"-o", "/dev/full", Path("puzzle.png")}, "/dev/full", "cannot write: no space left on device"},
        {{"a\x1b[31mb\n.png"}, "a\\x1B[31mb\\x0A.png", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ToolRun r = Solve(c.args);
        EXPECT_EQ(r.status, 2);
        const QStringList err = Lines(r.err);
        ASSERT_EQ(err.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(err[0].startsWith("ninelight-solve: " + c.subject + ": ")) << err[0].toStdString();
        EXPECT_TRUE(err[0].contains(c.reason)) << err[0].toStdString();
    }
    if (geteuid() != 0) {  // the superuser passes every permission check
        QDir().mkpath(work.filePath("locked"));
        ASSERT_TRUE(QFile::copy(Path("puzzle.png"), work.filePath("locked/p.png")));
        // Mode 0600 takes away the folder's search permission, so the picture inside cannot be
        // reached although its own mode allows reading. The mode is restored right after the run
        // so that the temporary folder can be removed.
        chmod((dir + "/locked").constData(), 0600);
        const ToolRun r = Solve({work.filePath("locked/p.png")});
        chmod((dir + "/locked").constData(), 0700);
        EXPECT_TRUE(r.err.contains("permission denied")) << r.err.toStdString();
        // A read-only output stays as it is, though its folder would let it be replaced.
        const QString readOnly = work.filePath("read-only.png");
        ASSERT_TRUE(QFile::copy(Path("blank.png"), readOnly));
        chmod(QFile::encodeName(readOnly).constData(), 0444);
        const QByteArray before = FileBytes(readOnly);
        const ToolRun w = Solve({"-o", readOnly, Path("puzzle.png")});
        EXPECT_TRUE(w.err.contains("cannot write: permission denied")) << w.err.toStdString();
        EXPECT_EQ(FileBytes(readOnly), before);
    }
}

TEST_F(SolveTool, NamesThatAreNotUtf8OpenAndWrite) {
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    // The single byte E9 is not valid UTF-8 before '.' or 's'. Neither of those is a hex digit, so
    // the escape ends where it should; a following letter from a to f would be swallowed by it.
    const std::string latin1 = dir + "/caf\xE9.png", folder = dir + "/r\xE9sultats";
    ASSERT_TRUE(QFile::copy(Path("puzzle.png"), work.filePath("plain.png")));
    // The C call takes the bytes as they are, whereas Qt's file functions would pass the name
    // through an encoding.
    ASSERT_EQ(rename((dir + "/plain.png").c_str(), latin1.c_str()), 0);
    // QProcess would re-encode the arguments: the bytes go through a shell.
    const std::string command = "'" NINELIGHT_SOLVE_PATH "' --engine classic --json -o '" + folder + "' '" + latin1 + "' '" + latin1 +
                                "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buffer[4096];
    // A read may return less than a full buffer, so the loop runs until nothing is left. Reading
    // to the end before pclose keeps the tool from writing into a closed pipe.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    // pclose returns a wait status, not the exit code; WEXITSTATUS takes the code out of it.
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
    EXPECT_NE(out.find("\"solved\":true"), std::string::npos) << out;
    EXPECT_NE(out.find("caf\\ufffd.png\""), std::string::npos) << "JSON names it in UTF-8: " << out;
    struct stat st {};
    EXPECT_EQ(stat((folder + "/caf\xE9.png").c_str(), &st), 0) << "the picture keeps the name's bytes";
    // The same input was given twice, so the second picture gets "-2" before its suffix instead of
    // replacing the first.
    EXPECT_EQ(stat((folder + "/caf\xE9-2.png").c_str(), &st), 0);
}
