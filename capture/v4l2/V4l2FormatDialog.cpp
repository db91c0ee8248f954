// The V4L2 format dialog and the enumeration of the camera's native formats.
#include "capture/v4l2/V4l2FormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// Asks the device once for its native formats and frame sizes, then lets the user browse them in a
// format box and a size list. The constructor keeps the result in formats_, and FillSizes rebuilds
// the list from it whenever the box changes, tagging each row with its width and height.
// ChosenWidth and ChosenHeight read those tags back from the current row; nothing here sets a
// format on the device.
constexpr V4l2FrameSize kUsualSizes[] = {{160, 120}, {176, 144}, {320, 240}, {352, 288}, {640, 480},
                                         {800, 600}, {1024, 768}, {1280, 720}, {1280, 960}, {1920, 1080}};

std::string FourCc(uint32_t f) {
    // The lowest byte is the first character: 0x56595559 gives 59 55 59 56, which reads "YUYV".
    return {char(f & 0xFF), char((f >> 8) & 0xFF), char((f >> 16) & 0xFF), char((f >> 24) & 0xFF)};
}

std::vector<V4l2FrameSize> RangeSizes(const v4l2_frmsize_stepwise& s) {
    // A step of 0 would make the % below divide by zero, so it counts as 1.
    const uint32_t sw = std::max<uint32_t>(s.step_width, 1), sh = std::max<uint32_t>(s.step_height, 1);
    std::vector<V4l2FrameSize> sizes{{int(s.min_width), int(s.min_height)}};
    for (const V4l2FrameSize& u : kUsualSizes) {
        const uint32_t w = uint32_t(u.width), h = uint32_t(u.height);
        // Steps count from the minimum: with a minimum height of 32 and a step of 16, 720 fits
        // (688 = 43 x 16) and 1080 does not (1048 leaves 8). The strict width tests keep the two
        // end sizes from being listed twice.
        if (w > s.min_width && w < s.max_width && h >= s.min_height && h <= s.max_height &&
            (w - s.min_width) % sw == 0 && (h - s.min_height) % sh == 0)
            sizes.push_back(u);
    }
    if (s.max_width != s.min_width || s.max_height != s.min_height)
        sizes.push_back({int(s.max_width), int(s.max_height)});
    return sizes;
}

}  // namespace

std::vector<V4l2NativeFormat> EnumerateNativeFormats(V4l2Device& device) {
    std::vector<V4l2NativeFormat> formats;
    for (uint32_t i = 0; i < 64; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Any error counts as the end of the list; the bound of 64 stops a device that never
        // reports one.
        if (device.EnumFmt(d) != 0) break;
        if (d.flags & V4L2_FMT_FLAG_EMULATED) continue;
        V4l2NativeFormat f;
        f.pixelFormat = d.pixelformat;
        const char* text = reinterpret_cast<const char*>(d.description);
        f.description = std::string(text, strnlen(text, sizeof d.description)) + " (" + FourCc(d.pixelformat) + ")";
        for (uint32_t k = 0; k < 256; ++k) {
            v4l2_frmsizeenum s{};
            s.index = k;
            s.pixel_format = d.pixelformat;
            if (device.EnumFrameSizes(s) != 0) break;
            if (s.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                f.sizes.push_back({int(s.discrete.width), int(s.discrete.height)});
            } else {
                f.sizes = RangeSizes(s.stepwise);
                break;  // a range is the only entry
            }
        }
        // A format whose sizes cannot be listed is still kept, with an empty size list.
        formats.push_back(std::move(f));
    }
    return formats;
}

V4l2FormatDialog::V4l2FormatDialog(V4l2Device& device, int width, int height, QWidget* parent)
    : QDialog(parent), formats_(EnumerateNativeFormats(device)), width_(width), height_(height) {
    setWindowTitle(tr("Video Format"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    formatBox_ = new QComboBox(this);
    for (const V4l2NativeFormat& f : formats_) formatBox_->addItem(QString::fromStdString(f.description));
    form->addRow(tr("Format:"), formatBox_);
    sizeList_ = new QListWidget(this);
    form->addRow(tr("Frame size:"), sizeList_);
    layout->addLayout(form);
    if (formats_.empty()) layout->addWidget(new QLabel(tr("The camera lists no formats."), this));
    layout->addWidget(new QLabel(tr("Frames are delivered as 24-bit BGR whatever the camera's own format."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected only after the box is filled, so adding items does not trigger FillSizes; the call
    // below does the first fill, with index -1 if there are no formats.
    connect(formatBox_, &QComboBox::currentIndexChanged, this, &V4l2FormatDialog::FillSizes);
    FillSizes(formatBox_->currentIndex());
}

void V4l2FormatDialog::FillSizes(int formatIndex) {
    sizeList_->clear();
    if (formatIndex < 0 || formatIndex >= int(formats_.size())) return;
    for (const V4l2FrameSize& s : formats_[formatIndex].sizes) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 x %2").arg(s.width).arg(s.height), sizeList_);
        item->setData(Qt::UserRole, s.width);
        item->setData(Qt::UserRole + 1, s.height);
        // Matches the size given to the constructor, not a row picked under another format.
        // Without a match no row is current, and the Chosen methods return that original size.
        if (s.width == width_ && s.height == height_) sizeList_->setCurrentItem(item);
    }
}

int V4l2FormatDialog::ChosenWidth() const {
    const QListWidgetItem* item = sizeList_->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : width_;
}

int V4l2FormatDialog::ChosenHeight() const {
    const QListWidgetItem* item = sizeList_->currentItem();
    return item ? item->data(Qt::UserRole + 1).toInt() : height_;
}
