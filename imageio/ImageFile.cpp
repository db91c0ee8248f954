// Loads image files into bottom-up frames, with the checks a user needs, and saves frames as PNG.
#include "imageio/ImageFile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "imageio/FrameImage.h"

namespace {

// Decoder libraries (libpng, libjpeg) print their own complaints straight to
// stderr; the tool reports a failed image itself, in one line, so their
// output is silenced while an image is decoded.
class SilencedStderr {
public:
    SilencedStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~SilencedStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    SilencedStderr(const SilencedStderr&) = delete;
    SilencedStderr& operator=(const SilencedStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

bool LoadImageFrame(const std::string& path, int bitsPerPixel, Frame& frame, std::string& error) {
    const QString name = QString::fromStdString(path);
    const QFileInfo info(name);
    if (!info.exists()) {
        error = "no such file";
        return false;
    }
    if (info.isDir()) {
        error = "is a directory";
        return false;
    }
    if (!info.isFile()) {  // a device or a pipe could block or never end
        error = "not a regular file";
        return false;
    }
    if (!info.isReadable()) {
        error = "permission denied";
        return false;
    }
    if (info.size() == 0) {
        error = "empty file";
        return false;
    }

    QImageReader reader(name);
    reader.setAutoTransform(true);  // photos carry their orientation
    if (!reader.canRead()) {
        error = "not an image Qt can read";
        return false;
    }
    // The header's size guards the decoder; Qt's own allocation limit would
    // refuse large but legal images without a clear reason.
    const QSize size = reader.size();
    if (size.isValid() && static_cast<long long>(size.width()) * size.height() > kMaxImagePixels) {
        error = "image too large (" + std::to_string(size.width()) + " x " + std::to_string(size.height()) +
                ", at most 100 megapixels)";
        return false;
    }
    QImageReader::setAllocationLimit(1024);
    QImage image;
    bool decoded = false;
    {
        SilencedStderr quiet;
        decoded = reader.read(&image) && !image.isNull();
    }
    if (!decoded) {
        error = "cannot decode: " + reader.errorString().toStdString();
        return false;
    }
    if (static_cast<long long>(image.width()) * image.height() > kMaxImagePixels) {
        error = "image too large (at most 100 megapixels)";
        return false;
    }
    if (image.hasAlphaChannel()) {
        // Transparent parts show as paper, as a viewer shows them, not as
        // the black their colour bytes often hold.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    frame.width = image.width();
    frame.height = image.height();
    frame.bitsPerPixel = bitsPerPixel;
    frame.pixels = ImageToFrameBytes(image, bitsPerPixel);
    if (frame.pixels.empty()) {
        error = "out of memory";
        return false;
    }
    return true;
}

bool SaveFramePng(const Frame& frame, const std::string& path, std::string& error) {
    const QImage image =
        FrameBytesToImage(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height, frame.bitsPerPixel);
    if (image.isNull()) {
        error = "no frame to write";
        return false;
    }
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image)) {
        error = writer.errorString().toStdString();
        return false;
    }
    return true;
}
