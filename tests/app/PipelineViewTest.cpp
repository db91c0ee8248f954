// Demo camera frames through the view: the painted solution appears in the
// picture the capture window shows; disabled processing leaves frames alone.
#include <QImage>

#include "ViewFixture.h"
#include "app/Resources.h"
#include "capture/DriverFactory.h"

namespace {

constexpr QRgb kSolutionColour = 0x070746;

class PipelineView : public ViewFixture {
protected:
    void StartDemo() {
        std::string error;
        CaptureDriverList list = MakeCaptureDrivers("demo", &error);
        ASSERT_TRUE(error.empty()) << error;
        auto facility = std::make_unique<DriverFacility>(std::move(list));
        drivers.facility = facility.get();
        InstallCaptureFacility(std::move(facility));
        Start();
        view->engine = Engine::Classic;  // these frames test the classic chain
        SetViewSize(800, 600);
        ASSERT_TRUE(view->IsReady());
    }

    // Pixels of the solution colour in what the capture window shows.
    int SolutionPixels() {
        QImage shown = view->captureWnd.grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) == kSolutionColour) ++n;
        return n;
    }
};

TEST_F(PipelineView, DemoFramesShowThePaintedSolution) {
    StartDemo();
    Tick(6);
    EXPECT_GT(SolutionPixels(), 500);
    // Every frame's time reached the main frame.
    EXPECT_GT(frame->frameCount, 0u);
    EXPECT_GT(frame->lastFrameTimeMs, 0);

    // Zoomed out, the same frame is shrunk into the window with the digits.
    ASSERT_TRUE(commands.Execute(res::kZoomOut));
    Tick(1);
    EXPECT_EQ(view->captureWnd.size(), QSize(448, 336));
    EXPECT_GT(SolutionPixels(), 50);
}

TEST_F(PipelineView, DisabledProcessingLeavesFramesAsTheCameraGaveThem) {
    StartDemo();
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(6);
    EXPECT_EQ(SolutionPixels(), 0);
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(6);
    EXPECT_GT(SolutionPixels(), 500);
}

TEST_F(PipelineView, HeaderWithTooFewBytesIsLeftAlone) {
    StartDemo();
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(1);
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    ASSERT_NE(view->captureWnd.lastFrameHeader, nullptr);
    // A copy of an untouched frame, processed by hand.
    const std::vector<uint8_t> before(view->captureWnd.lastFrameHeader->lpData,
                                      view->captureWnd.lastFrameHeader->lpData + view->captureWnd.lastFrameHeader->dwBytesUsed);
    std::vector<uint8_t> copy = before;
    VIDEOHDR header;
    header.lpData = copy.data();
    header.dwBufferLength = static_cast<uint32_t>(copy.size());
    header.dwBytesUsed = header.dwBufferLength / 2;
    view->ProcessFrame(&header);
    EXPECT_EQ(copy, before);
    header.dwBytesUsed = header.dwBufferLength;
    view->ProcessFrame(&header);
    EXPECT_NE(copy, before);
    view->ProcessFrame(nullptr);  // no frame at all: only the time is reported
}

}  // namespace
