// The still-image camera: QImage load, bottom-up BGR frames.
#include "capture/ImageSource.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstring>

ImageSource::ImageSource(std::string path) : path_(std::move(path)) {}

std::string ImageSource::Name() const {
    std::string name = QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
    if (name.empty()) name = "Image";
    if (name.size() > 79) name.resize(79);
    return name;
}

bool ImageSource::Open() {
    if (open_) return true;
    lastError_.clear();
    const QString file = QString::fromStdString(path_);
    if (!QFileInfo(file).isFile()) {
        lastError_ = "Cannot open image " + path_ + ": no such file";
        return false;
    }
    QImageReader reader(file);
    reader.setAutoTransform(true);  // a photo as its camera meant it to be seen
    QImage image = reader.read();
    if (image.isNull()) {
        lastError_ = "Cannot read image " + path_ + ": " + reader.errorString().toStdString();
        return false;
    }
    image = image.convertToFormat(QImage::Format_BGR888);
    const int w = image.width(), h = image.height();
    const size_t row = static_cast<size_t>(w) * 3;
    pixels_.resize(row * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels_.data() + static_cast<size_t>(h - 1 - y) * row, image.constScanLine(y), row);
    format_ = {w, h, 24, 0};
    open_ = true;
    return true;
}

void ImageSource::Close() {
    open_ = false;
    pixels_.clear();
    pixels_.shrink_to_fit();
}

bool ImageSource::SetFormat(const CaptureFormat& requested) {
    if (!open_ || requested.compression != 0 || requested.width != format_.width ||
        requested.height != format_.height)
        return false;
    format_.bitsPerPixel = requested.bitsPerPixel == 32 ? 32 : 24;
    return true;
}

bool ImageSource::ReadFrame(uint8_t* dst, size_t size) {
    if (!open_ || !dst || size < format_.FrameBytes()) return false;
    if (format_.bitsPerPixel == 24) {
        std::memcpy(dst, pixels_.data(), pixels_.size());
        return true;
    }
    const uint8_t* s = pixels_.data();
    const size_t n = static_cast<size_t>(format_.width) * static_cast<size_t>(format_.height);
    for (size_t i = 0; i < n; ++i, s += 3, dst += 4) {
        dst[0] = s[0];
        dst[1] = s[1];
        dst[2] = s[2];
        dst[3] = 0;
    }
    return true;
}
