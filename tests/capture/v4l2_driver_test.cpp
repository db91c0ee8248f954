// The V4L2 driver against the fake UVC camera: listing, formats, frames,
// busy and vanishing devices; and one real camera when there is one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "FakeV4l2Device.h"
#include "capture/v4l2/PixelConversion.h"
#include "capture/v4l2/V4l2Driver.h"
#include "capture/v4l2/V4l2DriverList.h"

namespace {

// Runs V4l2Driver and the node listing against FakeCamera objects held in memory. MakerFor turns a
// map of paths into the device factory that probing calls, and DriverFor probes one camera with
// it. The test and the driver's device share the camera, so a test sets up a fault or delivers
// frames on the camera, calls the driver, then checks both sides. Frames have to be delivered
// before ReadFrame, which otherwise finds none. The last test uses real hardware and skips itself
// when there is none to open.
V4l2DeviceMaker MakerFor(std::map<std::string, std::shared_ptr<FakeCamera>> cameras) {
    return [cameras](const std::string& path) -> std::unique_ptr<V4l2Device> {
        auto it = cameras.find(path);
        // A path missing from the map gets a fresh camera that fails to open with ENOENT, as a
        // node that does not exist would.
        auto camera = it != cameras.end() ? it->second : [] {
            auto c = std::make_shared<FakeCamera>();
            c->openError = ENOENT;
            return c;
        }();
        return std::make_unique<FakeV4l2Device>(camera);
    };
}

// Ownership moves from the probe's base-class pointer to the returned one. The static cast relies
// on ProbeV4l2Node having made a V4l2Driver; a null result stays null, so callers can still test
// for it.
std::unique_ptr<V4l2Driver> DriverFor(const std::shared_ptr<FakeCamera>& camera) {
    auto driver = ProbeV4l2Node("/dev/video0", MakerFor({{"/dev/video0", camera}}));
    return std::unique_ptr<V4l2Driver>(static_cast<V4l2Driver*>(driver.release()));
}

std::shared_ptr<FakeCamera> Bgr24Camera() {  // a camera as libv4l2 presents it
    auto c = std::make_shared<FakeCamera>();
    c->formats = {{V4L2_PIX_FMT_BGR24, "BGR3", V4L2_FMT_FLAG_EMULATED}};
    c->pix.pixelformat = V4L2_PIX_FMT_BGR24;
    c->Settle(c->pix);
    return c;
}

// Opens the driver and reads the camera's first 640 x 480 frame into `frame`.
void ReadFirstFrame(V4l2Driver& driver, FakeCamera& camera, std::vector<uint8_t>& frame) {
    // A failed ASSERT returns from this helper alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(driver.Open()) << driver.LastError();
    frame.assign(640 * 480 * 3, 0);
    camera.DeliverFrames(1);
    ASSERT_TRUE(driver.ReadFrame(frame.data(), frame.size())) << driver.LastError();
}

}  // namespace

TEST(V4l2DriverList, ListsCaptureNodesInOrderAndSkipsOthers) {
    auto camera = std::make_shared<FakeCamera>();
    auto metadata = std::make_shared<FakeCamera>();
    metadata->caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    auto busy = std::make_shared<FakeCamera>();
    busy->openError = EBUSY;
    CaptureDriverList drivers = ListV4l2Drivers(
        {"/dev/video0", "/dev/video1", "/dev/video2", "/dev/video3"},
        MakerFor({{"/dev/video0", camera}, {"/dev/video1", metadata}, {"/dev/video2", busy}}));
    // Of four paths two remain: video1 offers metadata but no video capture, and video3 is not in
    // the map and fails with ENOENT. The busy video2 stays listed, under its path because it
    // cannot be asked for a name.
    ASSERT_EQ(drivers.size(), 2u);
    EXPECT_EQ(drivers[0]->Name(), "Fake UVC Camera");
    EXPECT_EQ(drivers[0]->Version(), "uvcvideo 6.1.0");
    EXPECT_EQ(drivers[1]->Name(), "/dev/video2");
    EXPECT_FALSE(camera->open) << "listing leaves the device closed";
    EXPECT_FALSE(drivers[1]->Open());
    EXPECT_NE(static_cast<V4l2Driver&>(*drivers[1]).LastError().find("busy"), std::string::npos);
}

TEST(V4l2DriverList, VideoNodePathsAndNumericOrder) {
    for (const char* good : {"/dev/video0", "/dev/video12"}) EXPECT_TRUE(IsVideoNodePath(good)) << good;
    for (const char* bad : {"/dev/video", "/dev/video1a", "/dev/../dev/video0", "/tmp/video0", "video0",
                            "/dev/video0/", "/dev/vbi0", "/dev/video-1", "/dev/video 1", ""})
        EXPECT_FALSE(IsVideoNodePath(bad)) << bad;

    const std::string dir = testing::TempDir() + "v4l2_nodes";
    // Nodes left by an earlier run would show up in the listing, so the directory starts empty.
    // Plain files are enough, since the listing goes by name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const char* name : {"video10", "video2", "video0", "videoX", "vbi0", "video"})
        std::ofstream(dir + "/" + name).put('x');
    // Sorted as text, video10 would come before video2; the order has to follow the number.
    EXPECT_EQ(ListVideoNodes(dir),
              (std::vector<std::string>{dir + "/video0", dir + "/video2", dir + "/video10"}));
    EXPECT_TRUE(ListVideoNodes(dir + "/missing").empty());
}

TEST(V4l2Driver, OpenAsksBgr24AtTheCurrentSize) {
    auto camera = std::make_shared<FakeCamera>();
    auto driver = DriverFor(camera);
    ASSERT_TRUE(driver->Open()) << driver->LastError();
    const CaptureFormat f = driver->Format();
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    EXPECT_EQ(f.bitsPerPixel, 24);
    EXPECT_TRUE(camera->streaming);
    // One mapping for each of the four stream buffers; Close must release them all, or they would
    // add up over reopenings.
    EXPECT_EQ(camera->mappings, 4);
    driver->Close();
    EXPECT_FALSE(camera->open);
    EXPECT_EQ(camera->mappings, 0);
    ASSERT_TRUE(driver->Open()) << "a closed camera opens again";
}

TEST(V4l2Driver, SetFormatSettlesOnTheNearestSizeAndReadsItBack) {
    auto camera = std::make_shared<FakeCamera>();
    auto driver = DriverFor(camera);
    ASSERT_TRUE(driver->Open());
    // Each row is a request and the format it must settle on. For example, 1024 x 768 is 256 and
    // 48 away from 1280 x 720 but 384 and 288 away from 640 x 480, so the larger size wins. A
    // request for 16 bits comes back as 24.
    struct Case {
        int w, h, bits;
        int gotW, gotH, gotBits;
    } cases[] = {
        {320, 240, 24, 320, 240, 24},  {352, 288, 24, 320, 240, 24},   {1920, 1080, 24, 1280, 720, 24},
        {100, 80, 24, 160, 120, 24},   {640, 480, 32, 640, 480, 32},   {640, 480, 16, 640, 480, 24},
        {1024, 768, 32, 1280, 720, 32},
    };
    // Large enough for the biggest result, 1280 x 720 at 32 bits, so one buffer serves every case.
    std::vector<uint8_t> frame(1280 * 720 * 4);
    for (const Case& c : cases) {
        ASSERT_TRUE(driver->SetFormat({c.w, c.h, c.bits, 0})) << c.w << "x" << c.h << ": " << driver->LastError();
        const CaptureFormat f = driver->Format();
        EXPECT_EQ(f.width, c.gotW) << c.w << "x" << c.h;
        EXPECT_EQ(f.height, c.gotH) << c.w << "x" << c.h;
        EXPECT_EQ(f.bitsPerPixel, c.gotBits) << c.bits;
        camera->DeliverFrames(1);  // streams again at the new size
        EXPECT_TRUE(driver->ReadFrame(frame.data(), frame.size()));
    }
    // A zero width and a non-zero fourth field are both refused. The last case above left 1280 x
    // 720, which is what must still be in force.
    EXPECT_FALSE(driver->SetFormat({0, 480, 24, 0}));
    EXPECT_FALSE(driver->SetFormat({640, 480, 24, 1}));
    EXPECT_EQ(driver->Format().width, 1280) << "a refused request keeps the format";
}

TEST(V4l2Driver, ReadFrameTakesTheNewestFrameBottomUp) {
    auto camera = Bgr24Camera();
    // Padding after each camera row shows up any code that steps by width times 3 instead of by
    // the real row length.
    camera->stridePadding = 8;
    camera->Settle(camera->pix);
    auto driver = DriverFor(camera);
    ASSERT_TRUE(driver->Open());
    ASSERT_TRUE(driver->SetFormat({320, 240, 32, 0}));
    std::vector<uint8_t> frame(320 * 240 * 4, 0x77);
    camera->DeliverFrames(3);
    ASSERT_TRUE(driver->ReadFrame(frame.data(), frame.size()));
    // The fake paints each pixel as column plus frame number, then camera row, then frame number.
    // Output row 0 must therefore hold camera row 239, and the third byte 3 marks the last of
    // three frames. At column 319 the first byte is 322, which wraps to 66. The 0x77 fill proves
    // that the fourth byte is really written as 0.
    for (int r : {0, 1, 239})
        for (int x : {0, 5, 319}) {
            const uint8_t* p = &frame[(r * 320 + x) * 4];
            EXPECT_EQ(p[0], uint8_t(x + 3));
            EXPECT_EQ(p[1], uint8_t(239 - r)) << "row " << r;
            EXPECT_EQ(p[2], 3) << "the newest of three frames";
            EXPECT_EQ(p[3], 0);
        }
    EXPECT_EQ(camera->queue.size(), 4u) << "every buffer goes back to the camera";

    // No frame waiting: a bounded wait, then no frame.
    EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size()));
    EXPECT_EQ(camera->lastPollTimeout, V4l2Driver::kFrameWaitMs);
    // With a frame waiting, the one missing byte is the only reason left for the read to fail.
    camera->DeliverFrames(1);
    EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size() - 1)) << "buffer too small";
}

TEST(V4l2Driver, YuyvCameraFramesAreConverted) {
    auto camera = std::make_shared<FakeCamera>();
    auto driver = DriverFor(camera);
    ASSERT_TRUE(driver->Open());
    ASSERT_TRUE(driver->SetFormat({160, 120, 24, 0}));
    ASSERT_EQ(camera->pix.pixelformat, V4L2_PIX_FMT_YUYV);
    camera->DeliverFrames(1);
    std::vector<uint8_t> frame(160 * 120 * 3), expected(frame.size());
    ASSERT_TRUE(driver->ReadFrame(frame.data(), frame.size()));
    std::vector<uint8_t> raw(camera->pix.sizeimage);
    camera->Fill(raw, 1);
    // The expected picture is made by ConvertToBottomUp from the same raw bytes, frame number 1.
    // The test thus ties the driver's output to that function, not to known colours.
    ASSERT_TRUE(ConvertToBottomUp(V4L2_PIX_FMT_YUYV, raw.data(), raw.size(), camera->pix.bytesperline, 160, 120,
                                  expected.data(), 24));
    EXPECT_EQ(frame, expected);
}

TEST(V4l2Driver, BusyAndUnconvertibleCamerasFailOpenWithAReason) {
    auto busy = std::make_shared<FakeCamera>();
    busy->busy = true;
    auto mjpeg = std::make_shared<FakeCamera>();
    mjpeg->formats = {{V4L2_PIX_FMT_MJPEG, "Motion-JPEG"}};
    auto shortBuffers = Bgr24Camera();
    shortBuffers->bufferLength = 1000;
    auto narrowRows = Bgr24Camera();
    narrowRows->bytesPerLine = 100;
    auto hugeRows = Bgr24Camera();
    // As a signed 32-bit number this row length is -16, and 480 rows would come to -7680, which
    // passes a plain size check. The open must be refused all the same.
    hugeRows->bytesPerLine = 0xFFFFFFF0;
    struct Case {
        std::shared_ptr<FakeCamera> camera;
        const char* reason;
    } cases[] = {{busy, "busy"},
                 {mjpeg, "cannot be converted"},
                 {shortBuffers, "buffers hold 1000 bytes, a 640 x 480 frame needs 921600"},
                 {narrowRows, "rows of 100 bytes, a row of 640 pixels needs 1920"},
                 {hugeRows, "buffers hold 921600 bytes, a 640 x 480 frame needs"}};
    for (const Case& c : cases) {
        auto driver = DriverFor(c.camera);
        ASSERT_TRUE(driver);
        // Some of these faults show only once the device is open, so a refusal must also undo what
        // was done: device closed and nothing left mapped.
        EXPECT_FALSE(driver->Open());
        EXPECT_FALSE(driver->IsOpen());
        EXPECT_NE(driver->LastError().find(c.reason), std::string::npos) << driver->LastError();
        EXPECT_FALSE(c.camera->open);
        EXPECT_EQ(c.camera->mappings, 0);
    }
}

TEST(V4l2Driver, FramesThatDoNotMatchTheFormatAreDroppedWithAReason) {
    struct Case {
        const char* name;
        void (*spoil)(FakeCamera&);
        const char* reason;
    } cases[] = {
        {"short", [](FakeCamera& c) { c.bytesUsed = 1000; }, "1000 bytes arrived, 921600 expected for 640 x 480"},
        {"empty", [](FakeCamera& c) { c.bytesUsed = 0; }, "an empty frame"},
        {"flagged", [](FakeCamera& c) { c.errorFrames = 1; }, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = Bgr24Camera();
        auto driver = DriverFor(camera);
        ASSERT_TRUE(driver->Open());
        std::vector<uint8_t> frame(640 * 480 * 3, 0x55);
        const std::vector<uint8_t> untouched = frame;
        // The fault is set after Open, so the stream starts normally, and before DeliverFrames, so
        // that it hits the next frame.
        c.spoil(*camera);
        camera->DeliverFrames(1);
        EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size()));
        EXPECT_NE(driver->LastError().find(c.reason), std::string::npos) << driver->LastError();
        EXPECT_NE(driver->LastError().find("/dev/video0"), std::string::npos) << driver->LastError();
        EXPECT_EQ(frame, untouched) << "nothing stale or partial is delivered";
        EXPECT_EQ(driver->DroppedFrames(), 1u);
        EXPECT_EQ(driver->FrameProblem(), driver->LastError());
        EXPECT_EQ(camera->queue.size(), 4u) << "the buffer goes back to the camera";

        // Resetting bytesUsed ends the short and empty cases; the flagged case ends by itself,
        // because errorFrames asked for one bad frame.
        camera->bytesUsed = -1;  // the camera recovers: frames match again
        camera->DeliverFrames(1);
        EXPECT_TRUE(driver->ReadFrame(frame.data(), frame.size()));
        EXPECT_EQ(driver->LastError(), "") << "a good frame clears the complaint";
        EXPECT_EQ(driver->FrameProblem(), "");
    }
}

TEST(V4l2Driver, StrayBufferIndicesRestartTheStreamInsteadOfStarvingIt) {
    auto camera = Bgr24Camera();
    auto driver = DriverFor(camera);
    ASSERT_TRUE(driver->Open());
    std::vector<uint8_t> frame(640 * 480 * 3);
    // If each stray index cost the camera one queued buffer, the queue would be dry after four.
    // Frames five and six can still be reported only if the buffers are queued anew each time.
    camera->strayIndexFrames = 6;  // more than the four buffers
    for (int i = 0; i < 6; ++i) {
        camera->DeliverFrames(1);
        EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size())) << i;
        EXPECT_NE(driver->LastError().find("buffer 20"), std::string::npos) << driver->LastError();
    }
    EXPECT_EQ(camera->queue.size(), 4u);
    camera->DeliverFrames(1);
    EXPECT_TRUE(driver->ReadFrame(frame.data(), frame.size())) << driver->LastError();
    EXPECT_EQ(driver->DroppedFrames(), 6u);
}

TEST(V4l2Driver, ASourceChangeMidStreamIsFollowedToTheNewSize) {
    auto camera = Bgr24Camera();
    auto driver = DriverFor(camera);
    std::vector<uint8_t> frame;
    ASSERT_NO_FATAL_FAILURE(ReadFirstFrame(*driver, *camera, frame));

    camera->ChangeSource(320, 240);
    camera->DeliverFrames(1);
    // The read that notices the change delivers nothing, since the caller's buffer was sized for
    // the old format. By the time it returns, the driver is already streaming at 320 x 240, so the
    // caller asks for Format again and reads on.
    EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size()));
    EXPECT_NE(driver->LastError().find("changed its frame size to 320 x 240"), std::string::npos)
        << driver->LastError();
    EXPECT_EQ(driver->Format().width, 320);
    EXPECT_EQ(driver->Format().height, 240);
    EXPECT_EQ(driver->Format().bitsPerPixel, 24);
    EXPECT_TRUE(camera->streaming);
    EXPECT_EQ(camera->buffers.at(0).bytes.size(), 320u * 240 * 3) << "buffers of the new size";

    camera->DeliverFrames(1);
    std::vector<uint8_t> small(320 * 240 * 3);
    ASSERT_TRUE(driver->ReadFrame(small.data(), small.size())) << driver->LastError();
    EXPECT_EQ(small[0], uint8_t(camera->frameNumber)) << "bottom-left pixel of the newest frame";
    EXPECT_EQ(small[1], 239);
}

TEST(V4l2Driver, CameraUnpluggedMidStreamIsGone) {
    // The loss can strike at two points: while a waiting frame is being dequeued, or before the
    // read when no frame is waiting. Both must end in the same state.
    for (bool duringDequeue : {true, false}) {
        auto camera = Bgr24Camera();
        auto driver = DriverFor(camera);
        std::vector<uint8_t> frame;
        ASSERT_NO_FATAL_FAILURE(ReadFirstFrame(*driver, *camera, frame));
        if (duringDequeue) {
            camera->vanishAfterFrames = 1;
            camera->DeliverFrames(1);
        } else {
            camera->Unplug();
        }
        EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size()));
        EXPECT_TRUE(driver->IsGone());
        EXPECT_FALSE(driver->IsOpen());
        EXPECT_EQ(camera->mappings, 0) << "buffers released";
        EXPECT_NE(driver->LastError().find("disconnected"), std::string::npos);
        // Being gone is final for this driver object: each later request fails, Open included, and
        // Close must still be harmless.
        EXPECT_FALSE(driver->ReadFrame(frame.data(), frame.size()));
        EXPECT_FALSE(driver->SetFormat({320, 240, 24, 0}));
        EXPECT_FALSE(driver->Open());
        EXPECT_FALSE(driver->ShowSourceDialog(nullptr));
        driver->Close();
    }
}

TEST(V4l2RealCamera, OpensAndDeliversAFrame) {
    CaptureDriverList drivers = ListV4l2Drivers();
    if (drivers.empty()) GTEST_SKIP() << "no V4L2 capture device";
    auto& driver = static_cast<V4l2Driver&>(*drivers[0]);
    if (!driver.Open()) GTEST_SKIP() << driver.LastError();
    const CaptureFormat f = driver.Format();
    ASSERT_GT(f.width, 0);
    std::vector<uint8_t> frame(f.FrameBytes());
    bool got = false;
    // A real camera may need a while before its first frame, so up to 30 reads are tried. The loop
    // ends early on a frame or when the camera disappears.
    for (int i = 0; i < 30 && !got && !driver.IsGone(); ++i) got = driver.ReadFrame(frame.data(), frame.size());
    EXPECT_TRUE(got) << driver.LastError();
    driver.Close();
}
