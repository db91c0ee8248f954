// The V4L2 driver's source dialog, generated from the camera's own control
// list (integers as sliders, booleans as check boxes, menus as combo boxes)
// and its inputs. Changes go to the camera at once.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "capture/v4l2/V4l2Device.h"

class QComboBox;
class QLabel;

// The controls the camera lists, in its order (disabled ones left out).
std::vector<v4l2_queryctrl> EnumerateControls(V4l2Device& device);

class V4l2SourceDialog : public QDialog {
    Q_OBJECT
public:
    // beforeInputChange runs before S_INPUT, which most devices refuse while
    // they stream.
    V4l2SourceDialog(V4l2Device& device, QWidget* parent = nullptr,
                     std::function<void()> beforeInputChange = {});

    QComboBox* InputBox() const { return inputBox_; }
    QLabel* StatusLabel() const { return status_; }

private:
    QWidget* MakeControl(const v4l2_queryctrl& q);
    void Set(uint32_t id, int value);
    void ShowError(const std::string& what, int err);

    V4l2Device& device_;
    std::function<void()> beforeInputChange_;
    QComboBox* inputBox_ = nullptr;
    QLabel* status_ = nullptr;
};
