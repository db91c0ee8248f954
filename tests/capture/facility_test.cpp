// The standard capture facility over drivers: descriptions, connections,
// formats, the frame buffer the callbacks see, grabs, preview and dialogs.
#include <QTest>
#include <cstring>

#include "CaptureTestRig.h"

namespace {
// Keeps every header it is called with in the vector given as context.
int RecordingCallback(void* seen, CaptureWindowHandle, VIDEOHDR* header) {
    // The header is copied but its lpData still points into the facility's frame buffer. Later
    // frames overwrite those pixels, so only the header fields are a lasting record.
    static_cast<std::vector<VIDEOHDR>*>(seen)->push_back(*header);
    return 1;
}

// Builds the format block passed to SetVideoFormat. Sizes and depths are taken as given, so that
// invalid ones can be tried too.
FormatBlock Header(int width, int height, int bits) {
    FormatBlock d = AllocateFormatBlock(sizeof(BITMAPINFO));
    d->bmiHeader.biSize = 40;
    d->bmiHeader.biWidth = width;
    d->bmiHeader.biHeight = height;
    d->bmiHeader.biPlanes = 1;
    d->bmiHeader.biBitCount = static_cast<uint16_t>(bits);
    return d;
}
}  // namespace

// Talks to the facility directly, without a CAviCap in between. Each test starts with two scripted
// drivers and one capture window on a plain widget, not yet connected to either driver.
class FacilityTest : public CaptureTest {
protected:
    void SetUp() override {
        Install(2);
        widget = std::make_unique<QWidget>();
        handle = facility->CreateCaptureWindow("AviCap_Basic", WS_CHILD, 1, 2, 30, 40, nullptr, 0xFFFF,
                                               widget.get());
        ASSERT_NE(handle, kNoCaptureWindow);
    }
    void TearDown() override {
        // The widget goes first, so that its capture window ends while the facility that owns it
        // still exists.
        widget.reset();
        CaptureTest::TearDown();
    }
    std::unique_ptr<QWidget> widget;
    // Passed as the context of RecordingCallback, which appends to it.
    std::vector<VIDEOHDR> seen;
    CaptureWindowHandle handle = kNoCaptureWindow;
};

TEST_F(FacilityTest, WindowTakesNameGeometryAndVisibility) {
    EXPECT_EQ(widget->objectName(), "AviCap_Basic");
    EXPECT_EQ(widget->geometry(), QRect(1, 2, 30, 40));
    // WS_VISIBLE was not among the styles in SetUp, so the widget stays hidden.
    EXPECT_TRUE(widget->isHidden());
    EXPECT_TRUE(facility->IsWindow(handle));
    // A widget can carry only one capture window, and without a widget there is nothing to attach
    // one to. Both cases answer with no window.
    EXPECT_EQ(facility->CreateCaptureWindow("x", 0, 0, 0, 1, 1, nullptr, 1, widget.get()), kNoCaptureWindow);
    EXPECT_EQ(facility->CreateCaptureWindow("x", 0, 0, 0, 1, 1, nullptr, 1, nullptr), kNoCaptureWindow);
}

TEST_F(FacilityTest, DescriptionsAreCutToTheBuffers) {
    Driver(1).name = std::string(100, 'n');
    char name[80], version[80];
    ASSERT_NE(facility->GetDriverDescription(1, name, 80, version, 80), 0);
    // 79 characters and the terminating zero fill the buffer of 80. With two drivers installed,
    // the indexes 2 and -1 below are out of range.
    EXPECT_EQ(std::strlen(name), 79u);
    EXPECT_STREQ(version, "Scripted 1");
    EXPECT_EQ(facility->GetDriverDescription(2, name, 80, version, 80), 0);
    EXPECT_EQ(facility->GetDriverDescription(-1, name, 80, version, 80), 0);
}

TEST_F(FacilityTest, OnlyTheFirstTenDriversAreOffered) {
    // The new installation replaced the facility from SetUp, so the fixture's handle is of no use
    // here and a window of its own is needed.
    Install(12);
    QWidget w;
    const CaptureWindowHandle h = facility->CreateCaptureWindow("AviCap_Basic", 0, 0, 0, 1, 1, nullptr, 0, &w);
    char name[80], version[80];
    EXPECT_NE(facility->GetDriverDescription(9, name, 80, version, 80), 0);
    EXPECT_EQ(facility->GetDriverDescription(10, name, 80, version, 80), 0);
    // The limit of ten holds for connecting as well as for listing, and it is applied before the
    // driver is touched.
    EXPECT_EQ(facility->DriverConnect(h, 10), 0);
    EXPECT_EQ(Driver(10).openCalls, 0);
}

// A driver is held by the window that connected it until that window lets go. The second window
// has to release driver 1 before the first can move to it, and moving closes driver 0 without a
// separate disconnect.
TEST_F(FacilityTest, ADriverServesOneWindowAtATime) {
    QWidget other;
    const CaptureWindowHandle second = facility->CreateCaptureWindow("AviCap_Basic", 0, 0, 0, 1, 1, nullptr, 0, &other);
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    EXPECT_EQ(facility->DriverConnect(second, 0), 0);  // busy
    EXPECT_NE(facility->DriverConnect(second, 1), 0);
    EXPECT_NE(facility->DriverDisconnect(second), 0);
    EXPECT_NE(facility->DriverConnect(handle, 1), 0);  // switching releases driver 0
    EXPECT_FALSE(Driver(0).IsOpen());
    EXPECT_TRUE(Driver(1).IsOpen());
}

// A request is answered with 0 when the window has no driver. The last two use handles that name
// no window at all and must fail in the same way.
TEST_F(FacilityTest, RequestsWithoutAConnectionAnswerZero) {
    CAPDRIVERCAPS caps{};
    CAPSTATUS status{};
    CAPTUREPARMS parms{};
    auto d = Header(320, 240, 24);
    EXPECT_EQ(facility->DriverGetCaps(handle, sizeof caps, &caps), 0);
    EXPECT_EQ(facility->GetStatus(handle, sizeof status, &status), 0);
    EXPECT_EQ(facility->GetSequenceSetup(handle, sizeof parms, &parms), 0);
    EXPECT_EQ(facility->GetVideoFormat(handle, 0, nullptr), 0);
    EXPECT_EQ(facility->SetVideoFormat(handle, 40, d.get()), 0);
    EXPECT_EQ(facility->SetPreview(handle, 1), 0);
    EXPECT_EQ(facility->GrabFrame(handle), 0);
    EXPECT_EQ(facility->DriverDisconnect(handle), 0);
    EXPECT_EQ(facility->DriverConnect(kNoCaptureWindow, 0), 0);
    EXPECT_EQ(facility->DriverConnect(handle + 1000, 0), 0);
}

TEST_F(FacilityTest, FormatIsReportedAndCopiedWithinTheBuffer) {
    Driver().current = CaptureFormat{320, 240, 8, 0};
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    // Without a buffer the call reports the size needed: 40 for the header and 256 * 4 for the
    // colours of an 8-bit format make 1064.
    EXPECT_EQ(facility->GetVideoFormat(handle, 0, nullptr), 1064);

    FormatBlock block = AllocateFormatBlock(1064);
    ASSERT_NE(facility->GetVideoFormat(handle, 1064, block.get()), 0);
    EXPECT_EQ(block->bmiHeader.biWidth, 320);
    EXPECT_EQ(block->bmiHeader.biBitCount, 8);
    // One byte per pixel, and a row of 320 is already a multiple of 4, so no padding is added:
    // 76800 bytes.
    EXPECT_EQ(block->bmiHeader.biSizeImage, 320u * 240u);
    EXPECT_EQ(block->bmiColors[0].rgbRed, 0);

    FormatBlock small = AllocateFormatBlock(sizeof(BITMAPINFO));
    // One byte less than the header is refused. With exactly 40 the header is copied, the colour
    // table is left out and the number of bytes copied comes back.
    EXPECT_EQ(facility->GetVideoFormat(handle, 39, small.get()), 0);
    EXPECT_EQ(facility->GetVideoFormat(handle, 40, small.get()), 40);  // only the header fits
}

// Success does not mean the driver took the size asked for: 300x220 settles on 320x240. Callers
// have to read the format back afterwards.
TEST_F(FacilityTest, SetFormatAsksTheDriverAndRefusesBadSizes) {
    Driver().SettleOnNearest({{320, 240}, {640, 480}});
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    auto asked = Header(300, 220, 24);
    ASSERT_NE(facility->SetVideoFormat(handle, 40, asked.get()), 0);
    FormatBlock back = AllocateFormatBlock(40);
    facility->GetVideoFormat(handle, 40, back.get());
    EXPECT_EQ(back->bmiHeader.biWidth, 320);
    EXPECT_EQ(back->bmiHeader.biHeight, 240);

    // The counter shows that bad sizes, a buffer that is too short and a null header are turned
    // away before the driver is asked.
    const int callsBefore = Driver().setFormatCalls;
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 240}, {320, -240}, {100000, 10}}) {
        auto bad = Header(w, h, 24);
        EXPECT_EQ(facility->SetVideoFormat(handle, 40, bad.get()), 0) << w << "x" << h;
    }
    EXPECT_EQ(facility->SetVideoFormat(handle, 39, asked.get()), 0);
    EXPECT_EQ(facility->SetVideoFormat(handle, 40, nullptr), 0);
    EXPECT_EQ(Driver().setFormatCalls, callsBefore);
}

// The callback runs inside GrabFrame, so its record is there as soon as the call returns. A row of
// 4 pixels at 24 bits is 12 bytes and needs no padding, so two rows make 24.
TEST_F(FacilityTest, GrabRunsTheCallbackBeforeItAnswers) {
    Driver().current = CaptureFormat{4, 2, 24, 0};
    Driver().fillColour = 0x102030;
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    ASSERT_NE(facility->SetCallbackFrame(handle, RecordingCallback, &seen), 0);
    ASSERT_NE(facility->GrabFrame(handle), 0);
    ASSERT_EQ(seen.size(), 1u);
    const VIDEOHDR& h = seen[0];
    ASSERT_NE(h.lpData, nullptr);
    EXPECT_EQ(h.dwBytesUsed, 24u);
    EXPECT_GE(h.dwBufferLength, 24u);
    // Blue comes first in memory: 0x102030 is stored as 0x30, 0x20, 0x10.
    EXPECT_EQ(h.lpData[0], 0x30);
    EXPECT_EQ(h.lpData[2], 0x10);
    EXPECT_EQ(h.dwFlags & VHDR_DONE, VHDR_DONE);
}

// GrabFrame keeps waiting for a frame until its time limit has passed, then answers 0 without
// calling the callback. The time is read from the fake clock, and the wait may overrun the limit
// by less than 50 ms.
TEST_F(FacilityTest, GrabGivesUpWhenNoFrameArrives) {
    Driver().frameReady = false;
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    facility->SetCallbackFrame(handle, RecordingCallback, &seen);
    const uint32_t start = clock.now;
    EXPECT_EQ(facility->GrabFrame(handle), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_GE(clock.now - start, DriverFacility::kGrabTimeoutMs);
    EXPECT_LT(clock.now - start, DriverFacility::kGrabTimeoutMs + 50);
}

// Unlike the tests that call PreviewTick, this one lets the real timer run in Qt's event loop.
// Setting the rate alone does not start it.
TEST_F(FacilityTest, PreviewTimerDeliversFramesToTheCallback) {
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    facility->SetCallbackFrame(handle, RecordingCallback, &seen);
    ASSERT_NE(facility->SetPreviewRate(handle, 1), 0);
    EXPECT_FALSE(facility->PreviewRunning(handle));
    ASSERT_NE(facility->SetPreview(handle, 1), 0);
    EXPECT_TRUE(facility->PreviewRunning(handle));
    ASSERT_TRUE(QTest::qWaitFor([this] { return seen.size() >= 3; }, 5000));
    // One buffer for every frame: the header and pixels stay put.
    EXPECT_EQ(seen.front().lpData, seen.back().lpData);

    ASSERT_NE(facility->SetPreview(handle, 0), 0);
    const size_t before = seen.size();
    // Ten times the preview interval of 1 ms, so a timer still running would have delivered more
    // frames by then.
    QTest::qWait(10);
    EXPECT_EQ(seen.size(), before);
}

// When the device disappears, ticks deliver nothing and requests answer 0, but the window still
// counts as connected. Disconnecting must succeed, as it is what closes the driver and frees it.
TEST_F(FacilityTest, VanishedDriverAnswersZeroButReleases) {
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    facility->SetCallbackFrame(handle, RecordingCallback, &seen);
    facility->PreviewTick(handle);
    ASSERT_EQ(seen.size(), 1u);
    Driver().Vanish();
    facility->PreviewTick(handle);
    EXPECT_EQ(seen.size(), 1u);
    CAPSTATUS status{};
    EXPECT_EQ(facility->GetStatus(handle, sizeof status, &status), 0);
    EXPECT_EQ(facility->GetVideoFormat(handle, 0, nullptr), 0);
    EXPECT_EQ(facility->SetPreviewRate(handle, 10), 0);
    EXPECT_EQ(facility->DlgVideoSource(handle), 0);
    EXPECT_NE(facility->DriverDisconnect(handle), 0);
    EXPECT_FALSE(Driver().IsOpen());
}

TEST_F(FacilityTest, DialogsNeedTheDriversDialog) {
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    // Set after connecting: the capabilities are read from the driver at the time of the request.
    Driver().hasSourceDialog = true;
    CAPDRIVERCAPS caps{};
    ASSERT_NE(facility->DriverGetCaps(handle, sizeof caps, &caps), 0);
    EXPECT_EQ(caps.fHasDlgVideoSource, 1);
    EXPECT_EQ(caps.fHasDlgVideoFormat, 0);
    EXPECT_EQ(caps.fHasDlgVideoDisplay, 0);
    EXPECT_NE(facility->DlgVideoSource(handle), 0);
    // A dialog the driver does not have is refused by the facility, so the driver's own counter
    // stays at 0.
    EXPECT_EQ(facility->DlgVideoFormat(handle), 0);
    EXPECT_EQ(facility->DlgVideoDisplay(handle), 0);
    EXPECT_EQ(Driver().sourceDialogCalls, 1);
    EXPECT_EQ(Driver().formatDialogCalls, 0);
}

TEST_F(FacilityTest, DestroyedWidgetEndsItsWindow) {
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    // Destroying the widget is enough to end the capture window and close its driver; no
    // disconnect is needed first.
    widget.reset();
    EXPECT_FALSE(facility->IsWindow(handle));
    EXPECT_FALSE(Driver().IsOpen());
}

// Handles belong to the facility that gave them out. After a replacement the old handle has to be
// unknown, not matched to some window of the new one.
TEST_F(FacilityTest, ANewFacilityDoesNotKnowTheOldWindows) {
    ASSERT_NE(facility->DriverConnect(handle, 0), 0);
    InstallCaptureFacility(CreateDriverFacility({}));
    drivers.clear();  // they went with their facility
    // Asked through the installed facility, since the one the fixture used has just been replaced.
    EXPECT_FALSE(InstalledCaptureFacility().IsWindow(handle));
    EXPECT_EQ(InstalledCaptureFacility().DriverConnect(handle, 0), 0);
}
