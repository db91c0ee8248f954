// The V4L2 format and source dialogs, built from the fake camera's lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTimer>

#include "FakeV4l2Device.h"
#include "capture/v4l2/V4l2Driver.h"
#include "capture/v4l2/V4l2DriverList.h"
#include "capture/v4l2/V4l2FormatDialog.h"
#include "capture/v4l2/V4l2SourceDialog.h"

namespace {

// Checks that the V4L2 dialogs show what the camera lists and write the user's choices back to it.
// CameraWithControls fills a shared FakeCamera and a FakeV4l2Device wraps it, so a test acts on
// widgets and then reads the result from the same camera object. One test goes through a probed
// driver instead and answers its modal dialog from a timer.
std::shared_ptr<FakeCamera> CameraWithControls() {
    auto c = std::make_shared<FakeCamera>();
    c->formats.push_back({V4L2_PIX_FMT_BGR24, "BGR3", V4L2_FMT_FLAG_EMULATED});
    c->AddIntegerControl(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0);
    c->AddControl(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 1, 1);
    // The empty entry at menu index 1 is a hole, so combo box rows and menu values part company
    // there: row 1 stands for value 2.
    c->AddControl(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 2, 1,
                  {"Disabled", "", "60 Hz"});
    c->AddControl(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", 10, 0, {}, V4L2_CTRL_FLAG_DISABLED);
    c->inputs = {"Camera 1", "Camera 2"};
    c->open = true;
    return c;
}

}  // namespace

TEST(V4l2FormatDialog, OffersTheNativeFormatsAndTheirSizes) {
    auto camera = CameraWithControls();
    FakeV4l2Device device(camera);
    const auto formats = EnumerateNativeFormats(device);
    ASSERT_EQ(formats.size(), 2u) << "libv4l2's emulated BGR3 left out";
    EXPECT_EQ(formats[0].description, "YUYV 4:2:2 (YUYV)");
    EXPECT_EQ(formats[1].pixelFormat, V4L2_PIX_FMT_MJPEG);
    EXPECT_EQ(formats[0].sizes, (std::vector<V4l2FrameSize>{{160, 120}, {320, 240}, {640, 480}, {1280, 720}}));

    V4l2FormatDialog dialog(device, 640, 480);
    EXPECT_EQ(dialog.FormatBox()->count(), 2);
    EXPECT_EQ(dialog.SizeList()->count(), 4);
    EXPECT_EQ(dialog.ChosenWidth(), 640) << "the current size is selected";
    dialog.SizeList()->setCurrentRow(3);
    EXPECT_EQ(dialog.ChosenWidth(), 1280);
    EXPECT_EQ(dialog.ChosenHeight(), 720);
}

TEST(V4l2FormatDialog, DriverAppliesTheChosenSize) {
    auto camera = std::make_shared<FakeCamera>();
    auto probed = ProbeV4l2Node("/dev/video0", [camera](const std::string&) {
        return std::make_unique<FakeV4l2Device>(camera);
    });
    ASSERT_TRUE(probed->Open());
    // ShowFormatDialog blocks in the dialog's own event loop, so the answer has to be queued
    // before the call. The timer fires inside that loop, when the dialog is the active modal
    // widget; row 1 is 320 x 240.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<V4l2FormatDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->SizeList()->setCurrentRow(1);
        dialog->accept();
    });
    EXPECT_TRUE(probed->ShowFormatDialog(nullptr));
    EXPECT_EQ(probed->Format().width, 320);
    EXPECT_EQ(probed->Format().height, 240);
    EXPECT_FALSE(probed->HasDisplayDialog());
}

TEST(V4l2SourceDialog, GeneratedFromTheControlListAndInputs) {
    auto camera = CameraWithControls();
    FakeV4l2Device device(camera);
    int released = 0;
    V4l2SourceDialog dialog(device, nullptr, [&] { ++released; });

    auto* brightness = dialog.findChild<QSlider*>("Brightness");
    ASSERT_TRUE(brightness);
    EXPECT_EQ(brightness->minimum(), -64);
    EXPECT_EQ(brightness->maximum(), 64);
    brightness->setValue(20);
    EXPECT_EQ(camera->Control(V4L2_CID_BRIGHTNESS)->value, 20);

    auto* balance = dialog.findChild<QCheckBox*>("White Balance, Automatic");
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->isChecked());
    balance->setChecked(false);
    EXPECT_EQ(camera->Control(V4L2_CID_AUTO_WHITE_BALANCE)->value, 0);

    auto* power = dialog.findChild<QComboBox*>("Power Line Frequency");
    ASSERT_TRUE(power);
    ASSERT_EQ(power->count(), 2) << "the menu's hole is left out";
    EXPECT_EQ(power->itemText(1), "60 Hz");
    // QComboBox does not send activated when code changes the index, so the signal is emitted by
    // hand in place of a user's pick. Row 1 must write menu value 2, not 1.
    emit power->activated(1);
    EXPECT_EQ(camera->Control(V4L2_CID_POWER_LINE_FREQUENCY)->value, 2);

    EXPECT_FALSE(dialog.findChild<QSlider*>("Gain")) << "disabled controls are not shown";

    ASSERT_TRUE(dialog.InputBox());
    EXPECT_EQ(dialog.InputBox()->count(), 2);
    // Switching inputs has to run the release callback, here exactly once, as well as select input
    // 1 on the camera.
    emit dialog.InputBox()->activated(1);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(camera->input, 1);

    camera->Unplug();
    // The value must differ from the 20 set earlier: QSlider sends valueChanged only on a real
    // change, and the failed write is what tells the dialog of the loss.
    brightness->setValue(5);
    EXPECT_EQ(dialog.StatusLabel()->text(), "The camera was disconnected.");
}
