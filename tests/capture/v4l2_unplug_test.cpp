// A V4L2 camera unplugged while the capture window previews it: no crash, no
// hang; the preview stops, the last frame stays, later requests answer 0.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QWidget>

#include "FakeV4l2Device.h"
#include "capture/AviCap.h"
#include "capture/CaptureFacility.h"
#include "capture/DriverFacility.h"
#include "capture/v4l2/V4l2DriverList.h"

// Takes a capture window through preview on a fake camera, unplugs the camera between two preview
// ticks and checks that the second tick stops the preview. The ticks are called directly, so the
// test needs no running timer. Later requests must fail quickly rather than wait for the device.
TEST(V4l2Unplug, PreviewStopsAndRequestsAnswerZero) {
    auto camera = std::make_shared<FakeCamera>();
    camera->alwaysReady = true;
    CaptureDriverList drivers = ListV4l2Drivers({"/dev/video0"}, [camera](const std::string&) {
        return std::make_unique<FakeV4l2Device>(camera);
    });
    ASSERT_EQ(drivers.size(), 1u);
    auto owned = std::make_unique<DriverFacility>(std::move(drivers));
    // The facility is handed over on the next line; this reference stays valid until another
    // facility is installed at the end of the test.
    DriverFacility& facility = *owned;
    InstallCaptureFacility(std::move(owned));
    {
        QWidget host;
        CAviCap capture;
        ASSERT_TRUE(capture.Create(WS_CHILD | WS_VISIBLE, QRect(0, 0, 640, 480), &host, 0));
        ASSERT_TRUE(capture.ConnectDriver(-1));
        capture.SetPreviewRate(100);
        capture.SetPreview(true);
        int frames = 0;
        // The comma expression counts the frame and returns 1 to the caller.
        capture.SetFrameCallback([&](CaptureWindowHandle, VIDEOHDR*) { return ++frames, 1; });
        facility.PreviewTick(capture.windowHandle);
        EXPECT_EQ(frames, 1);
        ASSERT_TRUE(facility.PreviewRunning(capture.windowHandle));

        camera->Unplug();
        QElapsedTimer clock;
        clock.start();
        facility.PreviewTick(capture.windowHandle);
        EXPECT_EQ(frames, 1);
        EXPECT_FALSE(facility.PreviewRunning(capture.windowHandle));
        EXPECT_EQ(facility.GrabFrame(capture.windowHandle), 0);
        EXPECT_EQ(capture.RefreshFormat(), 0);
        EXPECT_FALSE(capture.ShowSourceDialog());
        EXPECT_LT(clock.elapsed(), 1000) << "nothing waits on a vanished camera";
        EXPECT_EQ(camera->mappings, 0);
        capture.grab();  // paints the last frame without touching the device
    }
    // Replaces the global facility with one that has no drivers, so later tests do not meet this
    // camera. The window and its host are already destroyed by the inner scope.
    InstallCaptureFacility(CreateDriverFacility({}));
}
