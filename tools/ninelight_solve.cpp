// ninelight-solve: runs the per-frame pipeline on image files or a camera and reports the puzzles solved.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "imageio/ImageFile.h"
#include "tools/SolveOptions.h"
#include "tools/SolveReport.h"
#include "tools/SolveRun.h"

namespace {

// Qt's own warnings (a decoder's complaint, a missing runtime folder) would
// bury the tool's one-line messages; only its critical errors get through.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void Fail(const std::string& subject, const std::string& reason) {
    std::fprintf(stderr, "ninelight-solve: %s: %s\n", subject.c_str(), reason.c_str());
}

void Print(const SolveOptions& options, const SolveResult& result) {
    const std::string text = options.json ? SolveResultJson(result) + "\n" : SolveResultText(result);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Where -o puts the picture of `input`: the file itself for one input, or a
// PNG named after the input inside the folder for several (or when -o names
// an existing folder). Names already used in this run get -2, -3, ...
class OutputNames {
public:
    OutputNames(const std::string& output, size_t inputs) : output_(output) {
        folder_ = inputs > 1 || QFileInfo(QString::fromStdString(output)).isDir();
    }

    bool Prepare(std::string& error) {
        if (!folder_ || output_.empty()) return true;
        if (!QDir().mkpath(QString::fromStdString(output_))) {
            error = "cannot create the folder";
            return false;
        }
        return true;
    }

    // "" without -o: nothing is written.
    std::string For(const std::string& input) {
        if (!folder_ || output_.empty()) return output_;
        QString base = QFileInfo(QString::fromStdString(input)).completeBaseName();
        if (base.isEmpty()) base = "frame";
        QString name = base + ".png";
        for (int n = 2; used_.count(name.toStdString()); ++n) name = base + "-" + QString::number(n) + ".png";
        used_.insert(name.toStdString());
        return QDir(QString::fromStdString(output_)).filePath(name).toStdString();
    }

private:
    std::string output_;
    bool folder_ = false;
    std::set<std::string> used_;
};

// Writes the last frame if -o was given; false (message printed) on failure.
// A picture named on the command line is never overwritten: it may be one
// still to be read, and it is the user's original.
bool WriteOutput(const std::string& path, const Frame& frame, const std::set<QString>& inputs) {
    std::string error;
    if (path.empty()) return true;
    const QString target = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
    if (!target.isEmpty() && inputs.count(target)) {
        Fail(path, "is one of the input pictures; not overwritten");
        return false;
    }
    if (SaveFramePng(frame, path, error)) return true;
    Fail(path, "cannot write: " + error);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Our own copy of the arguments: Qt takes some (-platform, -style) for itself.
    const std::vector<std::string> args(argv + 1, argv + argc);
    SolveOptions options;
    std::string error;
    if (!ParseSolveOptions(args, options, error)) {
        std::fprintf(stderr, "ninelight-solve: %s\nTry 'ninelight-solve --help' for usage.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(kSolveUsage, stdout);
        return 0;
    }

    // The tool never shows a window; the camera sources still need an application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    QApplication app(argc, argv);

    OutputNames outputs(options.output, options.camera.empty() ? options.images.size() : 1);
    if (!outputs.Prepare(error)) {
        Fail(options.output, error);
        return 2;
    }

    if (!options.camera.empty()) {
        FrameRun run;
        if (!RunCameraSourceFrames(options.camera, options.frames, options.display, options.engine, run, error)) {
            Fail("camera " + options.camera, error);
            return 2;
        }
        Print(options, MakeSolveResult(options.camera, run.lastFrame.width, run.lastFrame.height, run.last, run.lastMs));
        std::set<QString> stillImage;  // image:FILE is an input picture too
        if (options.camera.rfind("image:", 0) == 0) {
            const QString canonical = QFileInfo(QString::fromStdString(options.camera.substr(6))).canonicalFilePath();
            if (!canonical.isEmpty()) stillImage.insert(canonical);
        }
        if (!WriteOutput(outputs.For(options.camera), run.lastFrame, stillImage)) return 2;
        return run.last.solved ? 0 : 1;
    }

    std::set<QString> inputs;
    for (const std::string& file : options.images) {
        const QString canonical = QFileInfo(QString::fromStdString(file)).canonicalFilePath();
        if (!canonical.isEmpty()) inputs.insert(canonical);
    }
    bool badInput = false, unsolved = false;
    for (const std::string& file : options.images) {
        Frame image;
        if (!LoadImageFrame(file, options.bitsPerPixel, image, error)) {
            Fail(file, error);
            badInput = true;
            continue;
        }
        const FrameRun run = RunImageFrames(image, options.frames, options.display, options.engine);
        Print(options, MakeSolveResult(file, image.width, image.height, run.last, run.lastMs));
        unsolved = unsolved || !run.last.solved;
        if (!WriteOutput(outputs.For(file), run.lastFrame, inputs)) badInput = true;
    }
    return badInput ? 2 : unsolved ? 1 : 0;
}
