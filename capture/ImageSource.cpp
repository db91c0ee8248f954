// The still-image camera: the one image loader, bottom-up BGR frames.
#include "capture/ImageSource.h"

#include <QFileInfo>

#include <cstring>

#include "imageio/ImageFile.h"

// Serves one decoded picture as endless identical frames. Open decodes the file once into pixels_
// at 24 bits, SetFormat changes only the output depth, and ReadFrame copies or widens the stored
// pixels. Close drops the pixels but keeps the path, so the source can be opened again.
ImageSource::ImageSource(std::string path) : path_(std::move(path)) {}

std::string ImageSource::Name() const {
    std::string name = QFileInfo(QString::fromStdString(path_)).fileName().toStdString();
    // A path ending in a slash has no file name.
    if (name.empty()) name = "Image";
    if (name.size() > 79) name.resize(79);
    return name;
}

bool ImageSource::Open() {
    if (open_) return true;
    lastError_.clear();
    Frame frame;
    std::string reason;
    if (!LoadImageFrame(path_, 24, frame, reason)) {
        lastError_ = "Cannot read image " + path_ + ": " + reason;
        return false;
    }
    pixels_ = std::move(frame.pixels);
    format_ = {frame.width, frame.height, 24, 0};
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
    // Asking for 16 bits succeeds but gives 24, so callers must read Format() back before sizing a
    // buffer.
    format_.bitsPerPixel = requested.bitsPerPixel == 32 ? 32 : 24;
    return true;
}

bool ImageSource::ReadFrame(uint8_t* dst, size_t size) {
    if (!open_ || !dst || size < format_.FrameBytes()) return false;
    if (format_.bitsPerPixel == 24) {
        std::memcpy(dst, pixels_.data(), pixels_.size());
        return true;
    }
    // The stored pixels stay at 3 bytes each; widening happens anew for each frame, with a zero
    // fourth byte.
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
