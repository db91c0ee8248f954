// Loads image files into bottom-up frames, with the checks a user needs, and saves frames as PNG.
#include "imageio/ImageFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>

#include "imageio/DecoderMessages.h"
#include "imageio/FileAccess.h"
#include "imageio/FrameImage.h"
#include "imageio/ImageCompleteness.h"

namespace {

std::string Megapixels(long long pixels) {
    return pixels >= 1'000'000 ? std::to_string(pixels / 1'000'000) + " megapixels" : std::to_string(pixels) + " pixels";
}

}  // namespace

bool LoadImageFrame(const std::string& path, int bitsPerPixel, Frame& frame, std::string& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, kMaxImageFileBytes, bytes, error)) return false;
    return DecodeImageFrame(bytes.data(), bytes.size(), bitsPerPixel, frame, error);
}

bool DecodeImageFrame(const uint8_t* data, size_t size, int bitsPerPixel, Frame& frame, std::string& error,
                      long long maxPixels) {
    if (!data || size == 0) {
        error = "empty file";
        return false;
    }
    const QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer;
    buffer.setData(raw);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
    {
        // Decoder libraries (libpng, libjpeg) and Qt complain on their own;
        // the caller reports a failed image in one line, with their reason.
        DecoderMessages messages;
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);  // photos carry their orientation
        if (!reader.canRead()) {
            error = "not an image Qt can read";
            return false;
        }
        // The header's size guards the decoder; Qt's own allocation limit would
        // refuse large but legal images without a clear reason.
        const QSize header = reader.size();
        if (header.isValid() && static_cast<long long>(header.width()) * header.height() > maxPixels) {
            error = "image too large (" + std::to_string(header.width()) + " x " + std::to_string(header.height()) +
                    ", at most " + Megapixels(maxPixels) + ")";
            return false;
        }
        const std::string problem = ImageFileProblem(data, size);
        if (!problem.empty()) {
            error = problem;
            return false;
        }
        // Qt's own limit, in megabytes, for what the header does not say.
        QImageReader::setAllocationLimit(maxPixels >= kMaxImagePixels ? 1024
                                                                       : static_cast<int>(std::max(16LL, maxPixels >> 17)));
        const bool decoded = reader.read(&image) && !image.isNull();
        // A decoder that complained may still hand back a picture, with the
        // part it could not read filled in: that is no picture of the file.
        const std::string complaint = messages.FirstComplaint();
        if (!decoded || !complaint.empty()) {
            error = "cannot decode: " + (complaint.empty() ? reader.errorString().toStdString() : complaint);
            return false;
        }
    }
    if (static_cast<long long>(image.width()) * image.height() > maxPixels) {
        error = "image too large (at most " + Megapixels(maxPixels) + ")";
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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        error = writer.errorString().toStdString();
        return false;
    }
    return WriteWholeFile(path, reinterpret_cast<const uint8_t*>(png.constData()), static_cast<size_t>(png.size()),
                          error);
}
