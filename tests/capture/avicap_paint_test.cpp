// CAviCap's painting: at the frame's size by the facility, stretched by the
// window itself, never from a frame buffer shorter than the format needs; and
// a camera unplugged while previewing.
#include <QTest>

#include "CaptureTestRig.h"

namespace {
// Feeds the window a picture whose corners differ in colour, renders it and checks single pixels,
// so a flipped, mirrored or missing frame shows up. Frames are produced by ticking the preview by
// hand, except in the unplug test, which lets the preview run in the event loop. The recorder's
// count of PaintCaptureWindow tells whether the facility or the window's own stretch did the
// drawing.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kGrey = 0x808080;

// Bottom-up rows: the lower half of the picture red, the upper half blue,
// the left quarter green.
void PaintHalves(uint8_t* data, const CaptureFormat& f, int) {
    const int bpp = f.bitsPerPixel / 8;
    // Row 0 is the bottom of the picture, so the first half of the rows is the red one.
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            uint32_t c = x < f.width / 4 ? kGreen : (y < f.height / 2 ? kRed : kBlue);
            // Rows follow each other without padding. This fits DIB rows, which are multiples of 4
            // bytes, for the widths used here: 640 and 320 pixels at 3 bytes give 1920 and 960.
            uint8_t* p = data + (static_cast<size_t>(y) * f.width + x) * bpp;
            // Bytes go in the order blue, green, red, so kRed is stored as 00 00 FF.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            if (bpp == 4) p[3] = 0;
        }
}

uint32_t At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

}  // namespace

class CapturePaintTest : public CaptureTest {
protected:
    void ConnectHalves(int width, int height, int bits) {
        Install(1);
        Driver().current = CaptureFormat{width, height, bits, 0};
        // Set before connecting, so a frame taken during the connection has the pattern too.
        Driver().paintFrame = PaintHalves;
        CreateWindow(800, 600);
        ASSERT_NE(cap->ConnectDriver(-1), 0);
        recorder->log.clear();
    }
    // The right edge tells top from bottom and the green left edge tells left from right. Only
    // corners are read, so it works at any window size.
    void ExpectUpright(const QImage& image) {
        const int w = image.width(), h = image.height();
        EXPECT_EQ(At(image, w - 1, 0), kBlue);
        EXPECT_EQ(At(image, w - 1, h - 1), kRed);
        EXPECT_EQ(At(image, 0, 0), kGreen);
        EXPECT_EQ(At(image, 0, h - 1), kGreen);
    }
};

TEST_F(CapturePaintTest, AtFrameSizeTheFacilityShowsTheFrameUpright) {
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        ConnectHalves(640, 480, bits);
        ASSERT_EQ(cap->size(), QSize(640, 480));
        // Goes straight to the facility, so the tick adds nothing to the recorder's log.
        facility->PreviewTick(cap->windowHandle);
        cap->lastFrameHeader = nullptr;  // the window's own stretch would draw nothing
        const QImage shown = Render();
        EXPECT_EQ(recorder->Count("PaintCaptureWindow"), 1);
        ExpectUpright(shown);
    }
}

TEST_F(CapturePaintTest, ZoomedWindowStretchesTheLastFrame) {
    ConnectHalves(640, 480, 24);
    facility->PreviewTick(cap->windowHandle);
    ASSERT_NE(cap->lastFrameHeader, nullptr);
    cap->autoSize = 0;
    // Both sides shrink by 0.7, so the middle falls at row 168 and the checks below read the rows
    // on either side of it.
    cap->resize(448, 336);
    const QImage shown = Render();
    EXPECT_EQ(recorder->Count("PaintCaptureWindow"), 0);
    ExpectUpright(shown);
    EXPECT_EQ(At(shown, 447, 167), kBlue);   // just above the middle
    EXPECT_EQ(At(shown, 447, 169), kRed);    // just below it
    EXPECT_EQ(At(shown, 111, 100), kGreen);  // a quarter of 448 is 112
    EXPECT_EQ(At(shown, 113, 100), kBlue);
}

TEST_F(CapturePaintTest, NothingIsDrawnWithoutFrameFormatDriverOrPermission) {
    Install(1);
    Driver().paintFrame = PaintHalves;
    // Set before connecting, so lastFrameHeader is still null afterwards.
    Driver().frameReady = false;  // even the buffer search gets no frame
    CreateWindow(800, 600);
    ASSERT_NE(cap->ConnectDriver(-1), 0);
    ASSERT_EQ(cap->lastFrameHeader, nullptr);
    cap->autoSize = 0;
    cap->resize(448, 336);
    EXPECT_TRUE(Untouched(Render()));  // zoomed, no frame yet
    cap->resize(640, 480);
    EXPECT_TRUE(Untouched(Render()));  // at size, the facility has none either
    cap->resize(448, 336);

    Driver().frameReady = true;
    facility->PreviewTick(cap->windowHandle);
    // A frame is now available, so only this flag can keep the window blank; setting it back to 1
    // below proves that.
    cap->paintEnabled = 0;
    EXPECT_TRUE(Untouched(Render()));
    cap->paintEnabled = 1;
    EXPECT_FALSE(Untouched(Render()));

    // At frame size painting would go to the facility, so the count of 0 shows that it is not even
    // asked once disconnected.
    cap->resize(640, 480);
    ASSERT_TRUE(cap->Disconnect());
    recorder->log.clear();
    EXPECT_TRUE(Untouched(Render()));
    EXPECT_EQ(recorder->Count("PaintCaptureWindow"), 0);
}

TEST_F(CapturePaintTest, ShortFrameBufferAfterAFormatChangeDrawsNothing) {
    ConnectHalves(320, 240, 24);
    facility->PreviewTick(cap->windowHandle);
    cap->autoSize = 0;
    cap->resize(200, 150);
    EXPECT_FALSE(Untouched(Render()));

    // The format is now 640x480, which needs 921600 bytes, while the last frame still comes from
    // 320x240 and its 230400. Stretching it would read past the end of the buffer.
    ASSERT_TRUE(cap->SetFrameSize(640, 480));
    ASSERT_EQ(cap->size(), QSize(200, 150));
    ASSERT_LT(cap->lastFrameHeader->dwBytesUsed, 640u * 480u * 3u);
    EXPECT_TRUE(Untouched(Render()));

    facility->PreviewTick(cap->windowHandle);  // a frame of the new size
    ExpectUpright(Render());
}

TEST_F(CapturePaintTest, UnpluggedWhilePreviewingKeepsTheLastFrame) {
    Install(1);
    Driver().fillColour = kGrey;
    CreateWindow(800, 600);
    ASSERT_NE(cap->ConnectDriver(-1), 0);
    int frames = 0;
    ASSERT_TRUE(cap->SetPreviewRate(1));
    ASSERT_TRUE(cap->SetPreview(true));
    ASSERT_TRUE(cap->SetFrameCallback([&](CaptureWindowHandle, VIDEOHDR*) { return ++frames; }));
    // Runs the event loop until three frames have arrived, giving up after 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames >= 3; }, 5000));

    Driver().Vanish();
    // Gives the preview time to notice the loss before the count is sampled; the second wait then
    // shows that no further frames come.
    QTest::qWait(20);
    const int framesAfter = frames;
    QTest::qWait(20);
    EXPECT_EQ(frames, framesAfter);
    EXPECT_FALSE(facility->PreviewRunning(cap->windowHandle));

    EXPECT_EQ(cap->RefreshFormat(), 0);
    ASSERT_NE(cap->format, nullptr);  // the last format stays
    EXPECT_FALSE(cap->RefreshCaps());
    EXPECT_EQ(cap->RefreshStatus(), 0);
    EXPECT_FALSE(cap->SetPreview(false));
    // The refused request leaves the flag at its last accepted value.
    EXPECT_EQ(cap->previewOn, 1);
    EXPECT_FALSE(cap->SetFrameSize(320, 240));
    EXPECT_EQ(facility->GrabFrame(cap->windowHandle), 0);

    const QImage shown = Render();
    EXPECT_EQ(At(shown, 0, 0), kGrey);
    EXPECT_EQ(At(shown, 639, 479), kGrey);

    // Disconnecting has to succeed and close the driver even though the camera is gone.
    EXPECT_TRUE(cap->Disconnect());
    EXPECT_FALSE(Driver().IsOpen());
}
