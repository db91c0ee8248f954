// CAviCap: creation, connection, preview requests, placement in the parent,
// format descriptions, the device summary and the driver list.
#include <QApplication>
#include <QMouseEvent>

#include "CaptureTestRig.h"

namespace {
// The entries of `log` that are in `wanted`, in order.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::set<std::string>& wanted) {
    // Order and repeats are both kept, so a result can be compared with an exact request sequence,
    // not only tested for membership.
    std::vector<std::string> out;
    for (const auto& entry : log)
        if (wanted.count(entry)) out.push_back(entry);
    return out;
}
}  // namespace

// Creating the window connects no driver, so driverIndex is still -1 afterwards. A CAviCap carries
// one capture window in its life here: the second Create has to fail without disturbing the first.
TEST_F(CaptureTest, CreateMakesTheNamedChildWindowOnce) {
    Install(1);
    CreateWindow(800, 600);
    EXPECT_EQ(recorder->lastName, "AviCap_Basic");
    EXPECT_EQ(recorder->lastId, 0xFFFF);
    EXPECT_EQ(cap->parentWidget(), parent.get());
    EXPECT_EQ(cap->geometry(), QRect(0, 0, 800, 600));
    EXPECT_FALSE(cap->isHidden());
    EXPECT_EQ(cap->driverIndex, -1);

    const CaptureWindowHandle first = cap->windowHandle;
    // The geometry differs on purpose. The refusal comes before the facility is asked, which is
    // why the handle is unchanged and the creation count below stays at 1.
    EXPECT_FALSE(cap->Create(WS_CHILD, QRect(0, 0, 10, 10), parent.get(), 0));
    EXPECT_EQ(cap->windowHandle, first);
    EXPECT_TRUE(cap->IsLiveWindow());
    EXPECT_EQ(cap->autoSize, 1);
    EXPECT_EQ(recorder->Count("CreateCaptureWindow"), 1);
}

TEST_F(CaptureTest, CreateFailsWhenTheFacilityGivesNoWindow) {
    Install(1);
    // A name in `refused` makes the recorder fail that request until it is removed. The attempt is
    // still counted in the log, which other tests rely on to see retries.
    recorder->refused.insert("CreateCaptureWindow");
    CAviCap window;
    EXPECT_FALSE(window.Create(WS_CHILD, QRect(0, 0, 10, 10), nullptr, 1));
    EXPECT_EQ(window.windowHandle, kNoCaptureWindow);
    // Without a capture window ConnectDriver answers 0, the same value as a refused connection, so
    // callers need only one check.
    EXPECT_EQ(window.ConnectDriver(-1), 0);
}

// Index -1 means "pick one for me". With no names listed it falls to driver 0, and that request is
// sent even when no driver exists, so it is the facility that refuses.
TEST_F(CaptureTest, ConnectMinusOneWithAnEmptyListTriesDriverZero) {
    Install(0);
    CreateWindow();
    EXPECT_EQ(cap->ConnectDriver(-1), 0);
    EXPECT_EQ(recorder->connectIndexes, std::vector<int>{0});
    EXPECT_EQ(cap->driverIndex, -1);
    // Qt keeps override cursors on a stack, so one left behind by ConnectDriver would stay for the
    // whole application. Both the failing path here and the successful one below must end with
    // none.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    Install(1);
    CreateWindow();
    EXPECT_NE(cap->ConnectDriver(-1), 0);
    EXPECT_EQ(cap->driverIndex, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ConnectDriver checks its index against the number of listed names, so the list has to be filled
// first. With two names the indexes 0, 1 and 2 are passed on, 3 and -2 are dropped, and -1 has its
// own meaning.
TEST_F(CaptureTest, ConnectIndexRangeFollowsTheListedDrivers) {
    Install(2);
    CreateWindow();
    cap->EnumerateDrivers();
    ASSERT_EQ(cap->driverNames.size(), 2u);

    EXPECT_EQ(cap->ConnectDriver(2), 0);  // equal to the count: tried, refused
    EXPECT_EQ(recorder->connectIndexes, std::vector<int>{2});
    EXPECT_EQ(cap->ConnectDriver(3), 0);  // beyond: not tried
    EXPECT_EQ(cap->ConnectDriver(-2), 0);
    // Still the single entry from the first attempt: neither 3 nor -2 produced a request.
    EXPECT_EQ(recorder->connectIndexes, std::vector<int>{2});
    EXPECT_EQ(cap->driverIndex, -1);

    EXPECT_NE(cap->ConnectDriver(1), 0);
    EXPECT_EQ(cap->driverIndex, 1);
    EXPECT_TRUE(Driver(1).IsOpen());
}

// Pins the whole connection sequence. The driver is queried first, then ten frames are grabbed
// under the timing callback, then the forwarding and skipping callbacks are installed in turn, and
// last the changed sequence setup is written and read back.
TEST_F(CaptureTest, ConnectQueriesPreparesAndInstallsTheSkippingCallback) {
    Install(1);
    Driver().hasSourceDialog = true;
    CreateWindow();
    std::vector<bool> hiddenDuringSearch;
    // Progress is reported while the buffer search runs, so each report is a chance to sample
    // whether the window is hidden at that moment.
    cap->progressCallback = [&](const char*, int) { hiddenDuringSearch.push_back(cap->isHidden()); };

    ASSERT_NE(cap->ConnectDriver(-1), 0);
    std::vector<std::string> expected = {"DriverConnect", "DriverGetCaps", "GetSequenceSetup", "GetStatus",
                                         "GetVideoFormatSize", "GetVideoFormat", "SetCallbackFrame"};
    expected.insert(expected.end(), 10, "GrabFrame");
    expected.insert(expected.end(), {"SetCallbackFrame", "SetCallbackFrame", "SetSequenceSetup", "GetSequenceSetup"});
    // Only the listed requests are compared. Others may appear in the log between them without
    // breaking this test, but a new or moved call to a listed one will.
    EXPECT_EQ(Only(recorder->log, {"DriverConnect", "DriverGetCaps", "GetSequenceSetup", "GetStatus",
                                   "GetVideoFormatSize", "GetVideoFormat", "SetSequenceSetup", "SetCallbackFrame",
                                   "GrabFrame"}),
              expected);
    // The three SetCallbackFrame requests in order. The timing callback must be in place before
    // the grabs, and the skipping one is left installed at the end, so a connected window forwards
    // nothing until SetFrameCallback is called.
    EXPECT_EQ(recorder->frameCallbacks,
              (std::vector<CaptureCallback>{CAviCap::TimingFrameCallback, CAviCap::ForwardingFrameCallback,
                                            CAviCap::SkippingFrameCallback}));
    // Each is called with the window that installed it.
    EXPECT_EQ(recorder->frameContexts, (std::vector<void*>(3, cap.get())));
    // 20000 microseconds per frame is 20 ms, or 50 frames a second. captureParms is checked too
    // because it is filled by reading the setup back after writing it.
    EXPECT_EQ(recorder->lastSequenceSetup.dwRequestMicroSecPerFrame, 20000u);
    EXPECT_EQ(recorder->lastSequenceSetup.fYield, 1);
    EXPECT_EQ(cap->captureParms.dwRequestMicroSecPerFrame, 20000u);
    EXPECT_EQ(cap->driverCaps.fHasDlgVideoSource, 1);
    EXPECT_EQ(cap->captureStatus.uiImageWidth, 640u);
    // Each size must have been passed at least once; neither the order nor the request that used
    // it is checked.
    for (uint32_t size : {44u, 76u, 96u})
        EXPECT_NE(std::find(recorder->sizes.begin(), recorder->sizes.end(), size), recorder->sizes.end());

    // all_of is true for an empty range, so without this check the next line would pass even if
    // progress had never been reported.
    ASSERT_FALSE(hiddenDuringSearch.empty());
    EXPECT_TRUE(std::all_of(hiddenDuringSearch.begin(), hiddenDuringSearch.end(), [](bool h) { return h; }));
    EXPECT_FALSE(cap->isHidden());
    EXPECT_EQ(cap->previewOn, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Once the driver is connected, a failing query has to undo the connection. Leaving it open would
// keep the driver busy for other windows while this one reports no driver.
TEST_F(CaptureTest, ConnectDisconnectsWhenAQueryFails) {
    for (const char* failing : {"DriverGetCaps", "GetSequenceSetup", "GetStatus", "GetVideoFormatSize"}) {
        SCOPED_TRACE(failing);
        // Installing afresh for each case gives a new recorder state, so one refusal does not
        // carry over into the next round.
        Install(1);
        recorder->refused.insert(failing);
        CreateWindow();
        EXPECT_EQ(cap->ConnectDriver(0), 0);
        EXPECT_EQ(cap->driverIndex, -1);
        EXPECT_EQ(recorder->Count("DriverDisconnect"), 1);
        EXPECT_FALSE(Driver().IsOpen());
        EXPECT_EQ(cap->format, nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(CaptureTest, RefusedConnectionChangesNothing) {
    Install(1);
    // Here the driver itself declines to open, unlike the refusals made by the recorder. No query
    // may follow, as there is nothing to ask.
    Driver().refuseOpen = true;
    CreateWindow();
    EXPECT_EQ(cap->ConnectDriver(0), 0);
    EXPECT_EQ(cap->driverIndex, -1);
    EXPECT_EQ(recorder->Count("DriverGetCaps"), 0);
}

// RefreshCaps tries twice with a 20 ms pause between, then gives up. The pause is taken on the
// fake clock, so the test does not really wait.
TEST_F(CaptureTest, RefreshCapsRetriesOnceAfterTwentyMilliseconds) {
    Connect();
    // Set to a nonzero value so that the 0 expected below proves the status was cleared and was
    // not merely empty from the start.
    cap->captureStatus.uiImageWidth = 640;
    recorder->refused.insert("DriverGetCaps");
    const uint64_t sleptBefore = clock.slept;
    EXPECT_FALSE(cap->RefreshCaps());
    EXPECT_EQ(recorder->Count("DriverGetCaps"), 2);
    EXPECT_EQ(clock.slept - sleptBefore, 20u);
    // A failed refresh clears the capabilities and the status together, so no stale values of the
    // connection can be read after it.
    EXPECT_EQ(cap->driverCaps.fCaptureInitialized, 0);
    EXPECT_EQ(cap->captureStatus.uiImageWidth, 0u);

    recorder->refused.clear();
    EXPECT_TRUE(cap->RefreshCaps());
    EXPECT_EQ(cap->driverCaps.fCaptureInitialized, 1);
}

// SetPreview compares the wish with previewOn and sends a request only when they differ, yet
// answers true in both cases.
TEST_F(CaptureTest, SetPreviewSendsOnlyChanges) {
    Connect();
    EXPECT_TRUE(cap->SetPreview(true));
    EXPECT_TRUE(cap->SetPreview(true));
    EXPECT_EQ(recorder->Count("SetPreview"), 1);
    EXPECT_EQ(cap->previewOn, 1);
    EXPECT_TRUE(facility->PreviewRunning(cap->windowHandle));

    // After a refusal previewOn must keep its old value. If it went to 0 here, the retry below
    // would look like no change, no request would be sent and the preview would keep running.
    recorder->refused.insert("SetPreview");
    EXPECT_FALSE(cap->SetPreview(false));
    EXPECT_EQ(cap->previewOn, 1);
    recorder->refused.clear();
    EXPECT_TRUE(cap->SetPreview(false));
    EXPECT_EQ(cap->previewOn, 0);
    EXPECT_FALSE(facility->PreviewRunning(cap->windowHandle));
}

// The sign is checked before anything is sent, so the count stays at 0. The accepted value reaches
// the facility unchanged as its preview interval.
TEST_F(CaptureTest, SetPreviewRateRefusesNegativeWithoutARequest) {
    Connect();
    EXPECT_FALSE(cap->SetPreviewRate(-1));
    EXPECT_EQ(recorder->Count("SetPreviewRate"), 0);
    EXPECT_TRUE(cap->SetPreviewRate(100));
    EXPECT_EQ(facility->PreviewInterval(cap->windowHandle), 100);
}

// The window exists but nothing is connected. Each operation has to fail by itself, without
// sending a request that needs a driver.
TEST_F(CaptureTest, OperationsThatNeedADriverFailWithoutOne) {
    Install(1);
    CreateWindow();
    CaptureDeviceSummary summary{};
    EXPECT_FALSE(cap->Disconnect());
    EXPECT_FALSE(cap->SetPreview(true));
    EXPECT_FALSE(cap->SetPreviewRate(100));
    EXPECT_FALSE(cap->SetFrameCallback([](CaptureWindowHandle, VIDEOHDR*) { return 1; }));
    EXPECT_FALSE(cap->GetDeviceSummary(&summary));
    EXPECT_FALSE(cap->SetFrameSize(320, 240));
    EXPECT_FALSE(cap->SetBitDepth(24));
    EXPECT_FALSE(cap->ShowFormatDialog());
    EXPECT_EQ(cap->GetFrameSize(), QSize(0, 0));
    // A callback that was turned down is not kept either, so it cannot start running after a later
    // connection.
    EXPECT_FALSE(cap->frameCallback);
    // The log is checked as well as the answers: a false that came from the facility refusing
    // would look the same to the caller.
    EXPECT_EQ(Only(recorder->log, {"SetPreview", "SetPreviewRate", "DriverDisconnect", "SetVideoFormat"}).size(), 0u);
}

// The frame is centred on each axis separately and never placed at a negative position. For
// 801x600 and 640x480 that is (801 - 640) / 2 = 80, rounded down, and (600 - 480) / 2 = 60. A
// parent 300 high is shorter than 480, so y is 0 while x is still centred at 30.
TEST_F(CaptureTest, WindowIsPlacedInItsParent) {
    struct Case {
        int parentW, parentH, frameW, frameH;
        QRect placed;
    };
    const Case cases[] = {
        {801, 600, 640, 480, QRect(80, 60, 640, 480)},
        {800, 600, 1280, 1024, QRect(0, 0, 1280, 1024)},
        {700, 300, 640, 480, QRect(30, 0, 640, 480)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frameW);
        Connect(c.frameW, c.frameH, 24, c.parentW, c.parentH);
        EXPECT_EQ(cap->geometry(), c.placed);
    }
}

// With autoSize 0 the window keeps the size it has: (800 - 448) / 2 = 176 and (600 - 336) / 2 =
// 132. With autoSize 1 it first returns to the frame size 640x480, which puts it at 80, 60.
TEST_F(CaptureTest, FitToParentOnlyCentresWithoutAutoSize) {
    Connect(640, 480, 24, 800, 600);
    cap->resize(448, 336);
    cap->autoSize = 0;
    cap->FitToParent();
    EXPECT_EQ(cap->geometry(), QRect(176, 132, 448, 336));

    cap->autoSize = 1;
    cap->FitToParent();
    EXPECT_EQ(cap->geometry(), QRect(80, 60, 640, 480));
}

// RefreshFormat answers 0 for both failures but leaves different states behind, so callers must
// not take 0 to mean that `format` is null, or that it is still there.
TEST_F(CaptureTest, RefreshFormatKeepsOrDropsTheFormat) {
    Connect(320, 240);
    ASSERT_NE(cap->format, nullptr);
    EXPECT_EQ(cap->format->bmiHeader.biSize, 40u);

    recorder->refused.insert("GetVideoFormatSize");  // no format reported: the old one stays
    EXPECT_EQ(cap->RefreshFormat(), 0);
    ASSERT_NE(cap->format, nullptr);
    EXPECT_EQ(cap->GetFrameSize(), QSize(320, 240));

    // Assigning replaces the whole set, so the size query is answered again and only the copy
    // fails.
    recorder->refused = {"GetVideoFormat"};  // copying fails: no format at all
    EXPECT_EQ(cap->RefreshFormat(), 0);
    EXPECT_EQ(cap->format, nullptr);
    EXPECT_EQ(cap->GetFrameSize(), QSize(0, 0));
}

// The result is the 40-byte header plus 4 bytes for each colour. At 8 bits that is 40 + 256 * 4 =
// 1064, but with biClrUsed 16 only 40 + 16 * 4 = 104. One bit gives 2 colours and 48 bytes. The
// depths above 8 bits tested here have no table.
TEST_F(CaptureTest, FormatByteSizeCountsHeaderAndColourTable) {
    struct Case {
        int bits;
        uint32_t clrUsed;
        uint32_t bytes;
    };
    const Case cases[] = {{24, 0, 40}, {8, 0, 1064}, {8, 16, 104}, {1, 0, 48}, {4, 0, 104}, {32, 0, 40}, {16, 0, 40}};
    for (const Case& c : cases) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biBitCount = static_cast<uint16_t>(c.bits);
        info.bmiHeader.biClrUsed = c.clrUsed;
        EXPECT_EQ(CAviCap::FormatByteSize(&info), c.bytes) << c.bits << " bits, " << c.clrUsed << " colours";
    }
    BITMAPINFO wide{};
    wide.bmiHeader.biSize = 0x10028;  // taken as 16 bits: 40
    wide.bmiHeader.biBitCount = 24;
    EXPECT_EQ(CAviCap::FormatByteSize(&wide), 40u);
}

// A depth of 0 means the depth of the current format, 32 here, and a nonzero depth is used as
// given. Without a current format the result is 24 bits, even though 8 was asked for.
TEST_F(CaptureTest, MakeFormatHeaderTakesTheCurrentDepth) {
    CAviCap noFormat;
    FormatBlock d = noFormat.MakeFormatHeader(8, 320, 240);
    EXPECT_EQ(d->bmiHeader.biBitCount, 24);

    Connect(640, 480, 32);
    d = cap->MakeFormatHeader(0, 320, 240);
    const BITMAPINFOHEADER& h = d->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 320);
    EXPECT_EQ(h.biHeight, 240);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);
    // A zero image size is allowed for uncompressed bitmaps, so the header leaves it for the
    // driver side to work out.
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(cap->MakeFormatHeader(16, 1, 1)->bmiHeader.biBitCount, 16);
    EXPECT_EQ(CAviCap::FormatByteSize(cap->MakeFormatHeader(8, 1, 1).get()), 1064u);
}

// The summary is assembled from what the window has cached, not asked from the driver. The names,
// capabilities and format therefore have to be refreshed before a change in the driver shows up in
// it.
TEST_F(CaptureTest, DeviceSummaryCopiesTheConnectionAndJudgesNtsc) {
    Connect(640, 480, 24);
    Driver().hasFormatDialog = true;
    cap->EnumerateDrivers();
    // The format dialog was switched on after connecting, so the cached capabilities do not know
    // of it until this call.
    ASSERT_TRUE(cap->RefreshCaps());
    cap->supportedBitsMask = kBits24;
    CaptureDeviceSummary summary{};
    EXPECT_FALSE(cap->GetDeviceSummary(nullptr));
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_STREQ(summary.driverName, "Scripted camera 0");
    EXPECT_EQ(summary.bitDepth, 24);
    EXPECT_EQ(summary.width, 640);
    EXPECT_EQ(summary.height, 480);
    EXPECT_EQ(summary.supportedBitsMask, kBits24);
    EXPECT_EQ(summary.hasFormatDialog, 1);
    EXPECT_EQ(summary.hasSourceDialog, 0);
    EXPECT_EQ(summary.isNtsc, 1);  // no sizes searched: the current width 640

    EXPECT_EQ(summary.hasDisplayDialog, 0);
    EXPECT_EQ(summary.compression, 0);
    EXPECT_EQ(summary.bufferCount, 0);

    Driver().current.compression = 2;  // a compressed current format
    Driver().hasDisplayDialog = true;
    // Both refreshes are needed: the first brings in the compression, the second the display
    // dialog. bufferCount is a plain field of the window and is set directly.
    ASSERT_NE(cap->RefreshFormat(), 0);
    ASSERT_TRUE(cap->RefreshCaps());
    cap->bufferCount = 3;
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_EQ(summary.compression, 2);
    EXPECT_EQ(summary.bufferCount, 3);
    EXPECT_EQ(summary.hasDisplayDialog, 1);
    EXPECT_EQ(summary.hasFormatDialog, 1);

    // Once there are searched sizes they decide in place of the current format, which is still 640
    // wide. Widths 384 and 768 alone give 0; adding 400x300 is enough to turn the answer to 1.
    cap->frameSizes = {PackFrameSize(384, 288), PackFrameSize(768, 576)};
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_EQ(summary.isNtsc, 0);
    cap->frameSizes.push_back(PackFrameSize(400, 300));
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_EQ(summary.isNtsc, 1);
}

TEST_F(CaptureTest, DeviceSummaryOfA352WideFormatIsNotNtscAndKeepsAnUnlistedName) {
    Connect(352, 288, 24);
    CaptureDeviceSummary summary{};
    // Filled beforehand to show that the name is left untouched when the driver is not in the
    // list. A caller that reuses a summary would see the earlier name.
    std::strcpy(summary.driverName, "kept");
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_EQ(summary.isNtsc, 0);
    EXPECT_STREQ(summary.driverName, "kept");  // the list was never enumerated
}

// At most ten drivers are listed, so index 9 is the last. The window is never created here, as
// listing needs no capture window, and either output may be null.
TEST_F(CaptureTest, TwelveDriversListTen) {
    Install(12);
    CAviCap window;
    std::vector<std::string> names, versions;
    EXPECT_EQ(window.GetDriverList(&names, &versions), 10);
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[9], "Scripted camera 9");
    EXPECT_EQ(versions[0], "Scripted 0");
    EXPECT_EQ(window.GetDriverList(nullptr, nullptr), 10);
    // Ten requests after two calls: the second call answered from the stored list, and drivers
    // beyond the tenth were not asked about.
    EXPECT_EQ(recorder->Count("GetDriverDescription"), 10);  // enumerated once
}

// The callbacks are removed before the driver is released, so no frame can reach this window while
// the connection is being taken down.
TEST_F(CaptureTest, DisconnectRemovesCallbacksAndFreesTheFormat) {
    Connect();
    EXPECT_TRUE(cap->Disconnect());
    EXPECT_EQ(Only(recorder->log, {"SetCallbackFrame", "SetCallbackVideoStream", "DriverDisconnect"}),
              (std::vector<std::string>{"SetCallbackFrame", "SetCallbackVideoStream", "DriverDisconnect"}));
    EXPECT_EQ(recorder->frameCallbacks.back(), nullptr);
    EXPECT_EQ(cap->driverIndex, -1);
    EXPECT_EQ(cap->format, nullptr);
    EXPECT_EQ(cap->GetFrameSize(), QSize(0, 0));
    EXPECT_FALSE(Driver().IsOpen());
}

// The driver is still connected, so the index stays and a later attempt remains possible. The
// format is freed regardless, so the frame size reads 0x0 until the format is refreshed.
TEST_F(CaptureTest, RefusedDisconnectKeepsTheIndexButFreesTheFormat) {
    Connect();
    recorder->refused.insert("DriverDisconnect");
    EXPECT_FALSE(cap->Disconnect());
    EXPECT_EQ(cap->driverIndex, 0);
    EXPECT_EQ(cap->format, nullptr);
    EXPECT_EQ(cap->GetFrameSize(), QSize(0, 0));
}

TEST_F(CaptureTest, DestroyingTheWindowDisconnects) {
    Connect();
    // Copied first, because the object that holds the handle is gone after the reset.
    const CaptureWindowHandle handle = cap->windowHandle;
    cap.reset();
    EXPECT_FALSE(Driver().IsOpen());
    EXPECT_FALSE(facility->IsWindow(handle));
}

// An unchanged size succeeds without a request. A new one keeps the depth, refreshes format and
// status, and places the window again: (800 - 320) / 2 = 240 and (600 - 240) / 2 = 180.
TEST_F(CaptureTest, SetFrameSizeAsksOnlyForANewSizeAndRefits) {
    Connect(640, 480, 24, 800, 600);
    EXPECT_TRUE(cap->SetFrameSize(640, 480));
    EXPECT_EQ(recorder->Count("SetVideoFormat"), 0);

    EXPECT_TRUE(cap->SetFrameSize(320, 240));
    EXPECT_EQ(Driver().current.width, 320);
    EXPECT_EQ(Driver().current.bitsPerPixel, 24);
    EXPECT_EQ(cap->GetFrameSize(), QSize(320, 240));
    EXPECT_EQ(cap->captureStatus.uiImageWidth, 320u);
    EXPECT_EQ(cap->geometry(), QRect(240, 180, 320, 240));

    Driver().AcceptSizes({{320, 240}, {640, 480}});
    // The driver now takes only the two sizes above. After a refusal the window must go on
    // reporting the size in use, not the one asked for.
    EXPECT_FALSE(cap->SetFrameSize(100, 75));
    EXPECT_EQ(cap->GetFrameSize(), QSize(320, 240));
}

// Changing the depth keeps the frame size, and a refused depth leaves the current format as it
// was.
TEST_F(CaptureTest, SetBitDepthNeedsASupportedDepth) {
    Connect(640, 480, 24);
    EXPECT_TRUE(cap->SetBitDepth(32));
    EXPECT_EQ(cap->format->bmiHeader.biBitCount, 32);
    EXPECT_EQ(Driver().current.width, 640);
    EXPECT_FALSE(cap->SetBitDepth(8));
    EXPECT_FALSE(cap->SetBitDepth(2));
    EXPECT_EQ(cap->format->bmiHeader.biBitCount, 32);
}

TEST_F(CaptureTest, DriverDialogsReachTheDriver) {
    Connect();
    Driver().hasFormatDialog = true;
    // Stands for a user picking another format in the dialog: the driver's format changes without
    // the window having asked for it.
    Driver().onDialog = [this] { Driver().current = CaptureFormat{320, 240, 24, 0}; };
    EXPECT_TRUE(cap->ShowFormatDialog());
    // The driver has only the format dialog, so the other two requests answer false.
    EXPECT_FALSE(cap->ShowSourceDialog());
    EXPECT_FALSE(cap->ShowDisplayDialog());
    EXPECT_EQ(Driver().formatDialogCalls, 1);
    cap->FitToParent();
    EXPECT_EQ(cap->GetFrameSize(), QSize(320, 240));
}

// Qt passes a mouse event on to the parent widget when the child ignores it, and that is what a
// plain QWidget does. The parent counts presses and double clicks, so 0 shows that the capture
// window accepted them itself.
TEST_F(CaptureTest, MouseClicksAreSwallowed) {
    struct CountingParent : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
        void mouseDoubleClickEvent(QMouseEvent*) override { ++presses; }
    };
    Install(1);
    CountingParent counting;
    counting.resize(200, 100);
    // Declared after its parent so that it is destroyed first. The other way round, the parent
    // would delete a child that lives on the stack.
    CAviCap window;
    ASSERT_TRUE(window.Create(WS_CHILD | WS_VISIBLE, QRect(0, 0, 100, 100), &counting, 0));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    }
    EXPECT_EQ(counting.presses, 0);
}

// Runs the calls in the order of a real start-up: connect, rate, summary, preview, and the
// callback last. Frames are then driven by hand through PreviewTick, so the test does not depend
// on the timer.
TEST_F(CaptureTest, StartUpOrderDeliversPreviewFramesToTheCallback) {
    Install(1);
    Driver().current = CaptureFormat{320, 240, 32, 0};
    // Pixels are stored with the lowest byte of the colour first, so this value makes the first
    // byte of the frame 0xAA.
    Driver().fillColour = 0x0000AA;
    CreateWindow(800, 600);
    int startedFrames = 0;
    QSize startedSize;
    uint8_t firstByte = 0;
    ASSERT_NE(cap->ConnectDriver(-1), 0);
    ASSERT_TRUE(cap->SetPreviewRate(100));
    ASSERT_TRUE(cap->GetDeviceSummary(&g_deviceSummary));
    ASSERT_TRUE(cap->SetPreview(true));
    // As the view's frame callback does: the geometry from the window.
    ASSERT_TRUE(cap->SetFrameCallback([&](CaptureWindowHandle window, VIDEOHDR* header) {
        EXPECT_EQ(window, cap->windowHandle);
        ++startedFrames;
        cap->RefreshFormat();
        startedSize = cap->GetFrameSize();
        firstByte = header->lpData[0];
        header->lpData[0] = 0x55;  // frames may be changed in place
        return 1;
    }));
    EXPECT_EQ(startedFrames, 0);  // the buffer search's grabs are not forwarded

    facility->PreviewTick(cap->windowHandle);
    facility->PreviewTick(cap->windowHandle);
    EXPECT_EQ(startedFrames, 2);
    EXPECT_EQ(startedSize, QSize(320, 240));
    EXPECT_EQ(firstByte, 0xAA);
    // The change made inside the callback is visible here, so the header given to the callback and
    // the one the window keeps refer to the same pixels.
    EXPECT_EQ(cap->lastFrameHeader->lpData[0], 0x55);
    EXPECT_EQ(g_deviceSummary.bitDepth, 32);
    EXPECT_EQ(facility->PreviewInterval(cap->windowHandle), 100);
}

// The static callbacks get the installing window as their context, and this is what keeps two
// windows apart. Different colours and a different number of ticks would reveal any frame
// delivered to the wrong one.
TEST_F(CaptureTest, TwoWindowsHandTheirFramesEachToItsOwnOwner) {
    Install(2);
    Driver(0).fillColour = 0x000011;
    Driver(1).fillColour = 0x000022;
    CreateWindow();
    CAviCap second;
    ASSERT_TRUE(second.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent->rect(), parent.get(), 1));
    // Driver 1 is in range only once the list has been filled; index 0 passes even with an empty
    // list.
    second.EnumerateDrivers();
    ASSERT_NE(cap->ConnectDriver(0), 0);
    ASSERT_NE(second.ConnectDriver(1), 0);
    std::vector<uint8_t> first, other;
    // push_back returns nothing, so the comma is there to make the lambda return the 1 the
    // callback type needs.
    ASSERT_TRUE(cap->SetFrameCallback([&](CaptureWindowHandle, VIDEOHDR* h) { return first.push_back(h->lpData[0]), 1; }));
    ASSERT_TRUE(second.SetFrameCallback([&](CaptureWindowHandle, VIDEOHDR* h) { return other.push_back(h->lpData[0]), 1; }));

    facility->PreviewTick(cap->windowHandle);
    facility->PreviewTick(second.windowHandle);
    facility->PreviewTick(second.windowHandle);
    EXPECT_EQ(first, (std::vector<uint8_t>{0x11}));
    EXPECT_EQ(other, (std::vector<uint8_t>{0x22, 0x22}));
    EXPECT_NE(cap->lastFrameHeader, second.lastFrameHeader);
    EXPECT_EQ(cap->forwardedFrames, 1);
    EXPECT_EQ(second.forwardedFrames, 2);
}

// Works without the fixture, through the facility installed for the whole process.
TEST(ScriptedDrivers, InstallAsTheProcessFacility) {
    FakeCaptureClock clock;
    ScriptedDrivers scripted = InstallScriptedDrivers(3);
    // Renamed after installation: the facility shares these driver objects, so the list read below
    // already shows the new name.
    scripted[2].name = "Third";
    {
        CAviCap window;
        ASSERT_TRUE(window.Create(WS_CHILD, QRect(0, 0, 64, 48), nullptr, 1));
        std::vector<std::string> names;
        // Besides returning the names this fills the window's own list, which lets index 2 pass
        // the range check in ConnectDriver.
        EXPECT_EQ(window.GetDriverList(&names, nullptr), 3);
        EXPECT_EQ(names[2], "Third");
        ASSERT_NE(window.ConnectDriver(2), 0);
        EXPECT_TRUE(scripted[2].IsOpen());
        EXPECT_TRUE(scripted.facility->IsWindow(window.windowHandle));
    }
    // The window went out of scope above, and its destruction closed the driver without an
    // explicit Disconnect.
    EXPECT_FALSE(scripted[2].IsOpen());
    // The facility is process-wide, so an empty one is put in its place to keep the scripted
    // drivers out of later tests.
    InstallCaptureFacility(CreateDriverFacility({}));
}
