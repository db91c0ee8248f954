// The --camera option: which drivers each value lists.
#include <gtest/gtest.h>

#include <QImage>

#include "FakeV4l2Device.h"
#include "capture/DriverFactory.h"
#include "capture/ImageSource.h"
#include "capture/demo/DemoCamera.h"
#include "capture/v4l2/V4l2Driver.h"

namespace {

// /dev/video0 a camera, /dev/video1 its metadata node, /dev/video4 a second
// camera; nothing else exists.
V4l2DeviceMaker TwoCameras() {
    // Each call makes a new fake camera set up by its path. Any other path fails to open with
    // ENOENT, as a missing device node would.
    return [](const std::string& path) -> std::unique_ptr<V4l2Device> {
        auto c = std::make_shared<FakeCamera>();
        if (path == "/dev/video0") c->card = "Front camera";
        else if (path == "/dev/video4") c->card = "USB camera";
        else if (path == "/dev/video1") c->caps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
        else c->openError = ENOENT;
        return std::make_unique<FakeV4l2Device>(c);
    };
}

// Handed to the factory as the list of nodes to look at, so the result does not depend on the
// devices of the machine running the tests.
const std::vector<std::string> kNodes = {"/dev/video0", "/dev/video1", "/dev/video4"};

std::vector<std::string> Names(const CaptureDriverList& drivers) {
    std::vector<std::string> names;
    for (const auto& d : drivers) names.push_back(d->Name());
    return names;
}

}  // namespace

TEST(DriverFactory, EachOptionListsItsDrivers) {
    // The image option needs a file that can really be opened, so a small one is written first.
    const std::string image = testing::TempDir() + "factory.png";
    ASSERT_TRUE(QImage(8, 6, QImage::Format_RGB32).save(QString::fromStdString(image)));
    struct Case {
        std::string option;
        std::vector<std::string> names;
    } cases[] = {
        {"auto", {"Front camera", "USB camera", "Ninelight demo camera"}},
        {"demo", {"Ninelight demo camera"}},
        {"none", {}},
        {"/dev/video4", {"USB camera"}},
        {"image:" + image, {"factory.png"}},
    };
    // "auto" skips the metadata node and puts the demo camera after the real ones. The error text
    // starts out as "stale" to show that success clears it.
    for (const Case& c : cases) {
        std::string error = "stale";
        CaptureDriverList drivers = MakeCaptureDrivers(c.option, &error, kNodes, TwoCameras());
        EXPECT_EQ(Names(drivers), c.names) << c.option;
        EXPECT_EQ(error, "") << c.option;
    }
    // The error pointer may be null. Once opened, the driver takes its frame size from the image,
    // 8 wide.
    CaptureDriverList images = MakeCaptureDrivers("image:" + image, nullptr, kNodes, TwoCameras());
    ASSERT_TRUE(images[0]->Open());
    EXPECT_EQ(images[0]->Format().width, 8);
}

// The option must match exactly, including case, and a device path must be a plain /dev/video
// name: starting with one, as "/dev/video0/../sda" does, is not enough. Only parts of the messages
// are compared.
TEST(DriverFactory, BadValuesGiveNoDriverAndAReason) {
    struct Case {
        std::string option, reason;
    } cases[] = {
        {"webcam", "Unknown camera 'webcam'"},
        {"", "Unknown camera ''"},
        {"AUTO", "Unknown camera"},
        {"/dev/sda", "Unknown camera"},
        {"/dev/video0/../sda", "Unknown camera"},
        {"/tmp/video0", "Unknown camera"},
        {"/dev/video1", "not a video capture device"},
        {"/dev/video7", "no such device"},
        {"image:", "needs a file name"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(MakeCaptureDrivers(c.option, &error, kNodes, TwoCameras()).empty()) << c.option;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.option << ": " << error;
    }
}

// A missing image file is not noticed when the list is made. The driver is there, its Open fails,
// and the reason with the path is then read from the driver.
TEST(DriverFactory, DriverErrorsAreReadable) {
    CaptureDriverList drivers = MakeCaptureDrivers("image:/nonexistent/p.png", nullptr, {}, TwoCameras());
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_FALSE(drivers[0]->Open());
    EXPECT_NE(CaptureDriverError(*drivers[0]).find("/nonexistent/p.png"), std::string::npos);
    DemoCamera demo;
    ASSERT_TRUE(demo.Open());
    // A driver that has had no failure reports an empty text.
    EXPECT_EQ(CaptureDriverError(demo), "");
}
