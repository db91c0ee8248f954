// Row-reversing copies between QImage pictures and bottom-up BGR frames.
#include "imageio/FrameImage.h"

// Two mirrored conversions that share no state: each checks its arguments, then copies pixel by
// pixel, reversing the row order and translating between packed blue-green-red bytes and 32-bit
// QRgb values. Bad arguments give an empty result without a reason, so callers must test for it.
std::vector<uint8_t> ImageToFrameBytes(const QImage& image, int bitsPerPixel) {
    if (image.isNull() || (bitsPerPixel != 24 && bitsPerPixel != 32)) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int w = rgb.width(), h = rgb.height(), bpp = bitsPerPixel / 8;
    std::vector<uint8_t> bytes(static_cast<size_t>(w) * h * bpp);
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(h - 1 - y));
        uint8_t* dst = bytes.data() + static_cast<size_t>(y) * w * bpp;
        for (int x = 0; x < w; ++x, dst += bpp) {
            dst[0] = static_cast<uint8_t>(qBlue(src[x]));
            dst[1] = static_cast<uint8_t>(qGreen(src[x]));
            dst[2] = static_cast<uint8_t>(qRed(src[x]));
            if (bpp == 4) dst[3] = 0;
        }
    }
    return bytes;
}

QImage FrameBytesToImage(const uint8_t* data, size_t byteCount, int width, int height, int bitsPerPixel) {
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width <= 0 || height <= 0 || !data) return {};
    const int bpp = bitsPerPixel / 8;
    // The match must be exact: 2 x 2 at 24 bits needs 12 bytes, so rows padded to four bytes (16
    // in all) are refused.
    if (byteCount != static_cast<size_t>(width) * height * bpp) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = data + static_cast<size_t>(height - 1 - y) * width * bpp;
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += bpp) dst[x] = qRgb(src[2], src[1], src[0]);
    }
    return image;
}
