// ninelight-bench --soak[=N]: N demo frames (100,000 by default) ticked
// through the capture facility as fast as they render.
#include "Soak.h"

#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "pipeline/FramePipeline.h"
#include "capture/AviCap.h"
#include "capture/DriverFacility.h"
#include "capture/demo/DemoCamera.h"

namespace {

// Resident set size in kB, from /proc/self/status.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    // The line looks like "VmRSS:   51200 kB". substr(6) cuts the label, and stol skips the blanks
    // and stops before the unit, giving 51200.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    // Reached when the file cannot be read or has no such line.
    return -1;
}

struct SoakRun {
    CAviCap* capture = nullptr;
    Engine engine = Engine::Robust;
    PipelineSession session;  // as the view keeps one for its whole life
    long frames = 0;
    long solved = 0;

    int OnSoakFrame(VIDEOHDR* header) {
        FrameView frame;
        // A header that gives no frame is not counted, so run.frames falls behind the number of
        // ticks and RunSoak returns 1.
        if (!capture->DeliveredFrame(header, frame)) return 1;
        DisplayOptions options;
        solved += RunFramePipeline(frame, options, engine, session).solved;
        ++frames;
        return 1;
    }
};

}  // namespace

int RunSoak(long frames, Engine engine) {
    CaptureDriverList drivers;
    drivers.push_back(std::make_unique<DemoCamera>());
    auto facility = std::make_unique<DriverFacility>(std::move(drivers));
    // Kept from before the move, because the loop below drives the facility by hand through
    // PreviewTick.
    DriverFacility* ticks = facility.get();
    InstallCaptureFacility(std::move(facility));

    const long startKb = ResidentKb();
    std::printf("soak: %ld demo frames, %s engine; resident memory at the start: %ld kB\n", frames,
                EngineName(engine), startKb);
    // Stands in for the first tenth's reading when there is none: below 10 frames, frames / 10 is
    // 0 and the assignment in the loop is not reached.
    long tenthKb = startKb;
    // Stays 1 when the camera does not connect.
    int status = 1;
    {
        QWidget host;
        host.resize(640, 480);
        CAviCap capture;
        SoakRun run;
        run.capture = &capture;
        run.engine = engine;
        if (!capture.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, QRect(0, 0, 640, 480), &host, 1) ||
            !capture.ConnectDriver(-1)) {
            std::printf("soak: the demo camera did not connect\n");
        } else {
            capture.SetFrameCallback([&run](CaptureWindowHandle, VIDEOHDR* header) { return run.OnSoakFrame(header); });
            const auto start = std::chrono::steady_clock::now();
            for (long i = 1; i <= frames; ++i) {
                ticks->PreviewTick(capture.windowHandle);
                // Reports ten times and at the last frame: 100,000 frames give a step of 10,000.
                // The step is at least 1, since a run of 5 frames would otherwise divide by zero.
                if (i % (frames / 10 > 0 ? frames / 10 : 1) == 0 || i == frames) {
                    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    const long kb = ResidentKb();
                    // True only at the first report, where i equals frames / 10.
                    if (i <= frames / 10) tenthKb = kb;
                    std::printf("soak: %ld frames (%ld solved) in %.0f s, resident memory %ld kB\n", run.frames,
                                run.solved, s, kb);
                    std::fflush(stdout);
                }
            }
            // The callback refers to run, which is declared after capture and so destroyed before
            // it; it must be gone by then.
            capture.SetFrameCallback(nullptr);
            const long endKb = ResidentKb();
            std::printf("soak: resident memory at the end: %ld kB (%+ld kB since the start, %+ld kB since the first "
                        "tenth)\n",
                        endKb, endKb - startKb, endKb - tenthKb);
            // Passes only if each tick brought a frame to the pipeline and memory grew by less
            // than 8192 kB after the first tenth. Growth before that is not held against the run.
            status = run.frames == frames && endKb - tenthKb < 8 * 1024 ? 0 : 1;
            capture.Disconnect();
        }
    }
    // Replaces the soak's facility by one with no drivers, after the capture window and its host
    // have been destroyed.
    InstallCaptureFacility(CreateDriverFacility({}));
    return status;
}
