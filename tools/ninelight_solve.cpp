// ninelight-solve: runs the per-frame pipeline on image files or a camera and reports the puzzles solved.
#include <QApplication>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "imageio/FileAccess.h"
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
    std::fprintf(stderr, "ninelight-solve: %s: %s\n", PrintableName(subject).c_str(), reason.c_str());
}

// A digit model that cannot be loaded leaves every grid unread: said once a
// run, naming the model file, so "unreadable" is not taken for the pages'.
void NoteReaderError(const FrameOutcome& outcome, bool& noted) {
    if (noted || outcome.readerError.empty()) return;
    std::fprintf(stderr, "ninelight-solve: %s\n", PrintableName(outcome.readerError).c_str());
    noted = true;
}

void Print(const SolveOptions& options, const SolveResult& result) {
    const std::string text = options.json ? SolveResultJson(result) + "\n" : SolveResultText(result);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// Where -o puts the picture of `input`: the file itself for one input, or a
// PNG named after the input inside the folder for several (or when -o names
// an existing folder, or ends in a slash). Names already used in this run get -2, -3, ... Names
// stay the bytes the system gave: any encoding passes through unchanged.
class OutputNames {
public:
    OutputNames(const std::string& output, size_t inputs) : output_(output) {
        struct stat st {};
        folder_ = inputs > 1 || (!output.empty() && output.back() == '/') ||
                  (stat(output.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }

    bool Prepare(std::string& error) {
        if (!folder_ || output_.empty()) return true;
        for (size_t at = output_.find('/', 1);; at = output_.find('/', at + 1)) {  // each folder on the way
            const std::string part = at == std::string::npos ? output_ : output_.substr(0, at);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
                error = "cannot create the folder: " + ErrnoText(errno);
                return false;
            }
            if (at == std::string::npos) break;
        }
        struct stat st {};
        if (stat(output_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot create the folder: not a directory";
            return false;
        }
        return true;
    }

    // "" without -o: nothing is written.
    std::string For(const std::string& input) {
        if (!folder_ || output_.empty()) return output_;
        const size_t slash = input.rfind('/');
        const std::string file = slash == std::string::npos ? input : input.substr(slash + 1);
        const size_t dot = file.rfind('.');
        std::string base = dot == std::string::npos ? file : file.substr(0, dot);
        if (base.empty()) base = "frame";
        std::string name = base + ".png";
        for (int n = 2; used_.count(name); ++n) name = base + "-" + std::to_string(n) + ".png";
        used_.insert(name);
        return output_ + (output_.back() == '/' ? "" : "/") + name;
    }

private:
    std::string output_;
    bool folder_ = false;
    std::set<std::string> used_;
};

// Writes the last frame if -o was given; false (message printed) on failure.
// A picture named on the command line is never overwritten, under any name
// (a hard link, a symbolic link, another path): it may be one still to be
// read, and it is the user's original.
bool WriteOutput(const std::string& path, const Frame& frame, const std::set<FileIdentity>& inputs) {
    std::string error;
    if (path.empty()) return true;
    FileIdentity target;
    if (IdentifyFile(path, target) && inputs.count(target)) {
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
        if (!RunCameraSourceFrames(options.camera, options.frames, options.bitsPerPixel, options.display, options.engine, run, error)) {
            Fail("camera " + options.camera, error);
            return 2;
        }
        bool readerNoted = false;
        NoteReaderError(run.last, readerNoted);
        Print(options, MakeSolveResult(options.camera, run.lastFrame.width, run.lastFrame.height, run.last, run.lastMs));
        std::set<FileIdentity> stillImage;  // image:FILE is an input picture too
        FileIdentity id;
        if (options.camera.rfind("image:", 0) == 0 && IdentifyFile(options.camera.substr(6), id)) stillImage.insert(id);
        if (!WriteOutput(outputs.For(options.camera), run.lastFrame, stillImage)) return 2;
        return run.last.solved ? 0 : 1;
    }

    std::set<FileIdentity> inputs;
    for (const std::string& file : options.images) {
        FileIdentity id;
        if (IdentifyFile(file, id)) inputs.insert(id);
    }
    bool badInput = false, unsolved = false, readerNoted = false;
    for (const std::string& file : options.images) {
        Frame image;
        if (!LoadImageFrame(file, options.bitsPerPixel, image, error)) {
            Fail(file, error);
            badInput = true;
            continue;
        }
        const FrameRun run = RunImageFrames(image, options.frames, options.display, options.engine);
        NoteReaderError(run.last, readerNoted);
        Print(options, MakeSolveResult(file, image.width, image.height, run.last, run.lastMs));
        unsolved = unsolved || !run.last.solved;
        if (!WriteOutput(outputs.For(file), run.lastFrame, inputs)) badInput = true;
    }
    return badInput ? 2 : unsolved ? 1 : 0;
}
