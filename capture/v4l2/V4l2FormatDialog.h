// The V4L2 driver's format dialog: the camera's native formats and their frame
// sizes, as ENUM_FMT and ENUM_FRAMESIZES list them; the user picks a size.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "capture/v4l2/V4l2Device.h"

class QComboBox;
class QListWidget;

struct V4l2FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const V4l2FrameSize&) const = default;
};

struct V4l2NativeFormat {
    uint32_t pixelFormat = 0;
    std::string description;       // "YUYV 4:2:2 (YUYV)"
    std::vector<V4l2FrameSize> sizes;
};

// The formats the camera itself delivers (libv4l2's emulated ones left out).
// A stepwise or continuous range becomes its smallest size, the usual sizes
// inside it and its largest size.
std::vector<V4l2NativeFormat> EnumerateNativeFormats(V4l2Device& device);

class V4l2FormatDialog : public QDialog {
    Q_OBJECT
public:
    V4l2FormatDialog(V4l2Device& device, int width, int height, QWidget* parent = nullptr);

    const std::vector<V4l2NativeFormat>& Formats() const { return formats_; }
    QComboBox* FormatBox() const { return formatBox_; }
    QListWidget* SizeList() const { return sizeList_; }

    // The size selected (the current one until the user picks another).
    int ChosenWidth() const;
    int ChosenHeight() const;

private:
    void FillSizes(int formatIndex);

    std::vector<V4l2NativeFormat> formats_;
    QComboBox* formatBox_ = nullptr;
    QListWidget* sizeList_ = nullptr;
    int width_;
    int height_;
};
