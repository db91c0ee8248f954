// Not a check: with NINELIGHT_MEASURE=1 set, times the view's share of a
// demo camera frame at 640 x 480 (the frame-time pane against the pipeline
// alone) and the capture window's repaint at its size and zoomed, and
// prints the figures. Speed is never asserted here.
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ViewFixture.h"
#include "pipeline/FramePipeline.h"
#include "app/Resources.h"
#include "capture/DriverFactory.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class PaintTiming : public ViewFixture {};

TEST_F(PaintTiming, PrintsFrameAndPaintTimes) {
    if (qEnvironmentVariableIsEmpty("NINELIGHT_MEASURE")) GTEST_SKIP() << "set NINELIGHT_MEASURE=1";
    std::string error;
    auto facility = std::make_unique<DriverFacility>(MakeCaptureDrivers("demo", &error));
    drivers.facility = facility.get();
    InstallCaptureFacility(std::move(facility));
    Start();
    view->engine = Engine::Classic;
    SetViewSize(1000, 760);
    ASSERT_TRUE(view->IsReady());
    ASSERT_EQ(view->captureWnd.GetFrameSize(), QSize(640, 480));

    // The view's whole frame (what the pane shows) against the pipeline alone
    // on an identical copy of each frame.
    view->processingDisabled = 1;
    std::vector<double> viewMs, pipelineMs;
    for (int i = 0; i < 60; ++i) {
        Tick(1);
        std::vector<uint8_t> a(view->captureWnd.lastFrameHeader->lpData, view->captureWnd.lastFrameHeader->lpData + view->captureWnd.lastFrameHeader->dwBytesUsed);
        std::vector<uint8_t> b = a;
        VIDEOHDR header;
        header.lpData = a.data();
        header.dwBufferLength = header.dwBytesUsed = static_cast<uint32_t>(a.size());
        view->processingDisabled = 0;
        QElapsedTimer t;
        t.start();
        view->ProcessFrame(&header);
        viewMs.push_back(t.nsecsElapsed() / 1e6);
        view->processingDisabled = 1;
        FrameView frame{b.data(), 640, 480, 24, b.size(), 0};
        t.restart();
        RunFramePipeline(frame, view->displayOptions, Engine::Classic, view->session);
        pipelineMs.push_back(t.nsecsElapsed() / 1e6);
    }
    view->processingDisabled = 0;
    std::printf("frame 640x480: ProcessFrame median %.2f ms, pipeline alone median %.2f ms, pane: last %d avg %d\n",
                Median(viewMs), Median(pipelineMs), frame->lastFrameTimeMs, frame->averageFrameTimeMs);

    auto paint = [&](const char* what) {
        std::vector<double> ms;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            view->captureWnd.repaint();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("repaint %s %dx%d: median %.2f ms, max %.2f ms\n", what, view->captureWnd.width(),
                    view->captureWnd.height(), Median(ms), *std::max_element(ms.begin(), ms.end()));
    };
    Tick(1);
    paint("at frame size");
    commands.Execute(res::kZoomOut);
    paint("zoomed out");
    commands.Execute(res::kZoomIn);
    commands.Execute(res::kZoomIn);
    paint("zoomed in");
}

}  // namespace
