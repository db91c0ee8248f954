// Drawing of a captured frame (bottom-up rows, packed) into a window.
#include "capture/FramePainting.h"

#include <QImage>
#include <QPainter>
#include <QVector>

// Draws packed bottom-up frames upright. PackedFrameBytes rounds each row up to whole bytes only,
// so 5 pixels at 24 bits take 15 bytes, and DrawBottomUpFrame uses that total both to refuse short
// buffers and to derive the row stride.
size_t PackedFrameBytes(int width, int height, int bits) {
    if (width <= 0 || height <= 0 || bits <= 0) return 0;
    return (static_cast<size_t>(width) * static_cast<size_t>(bits) + 7) / 8 * static_cast<size_t>(height);
}

bool DrawBottomUpFrame(QPainter& painter, const QRect& target, const uint8_t* data, size_t available, int width,
                       int height, int bits, const RGBQUAD* colourTable, int colours) {
    const size_t needed = PackedFrameBytes(width, height, bits);
    if (!data || needed == 0 || available < needed || target.isEmpty()) return false;
    QImage::Format qtFormat;
    switch (bits) {
    case 8: qtFormat = QImage::Format_Indexed8; break;
    case 16: qtFormat = QImage::Format_RGB555; break;
    case 24: qtFormat = QImage::Format_BGR888; break;
    case 32: qtFormat = QImage::Format_RGB32; break;
    default: return false;
    }
    const qsizetype stride = static_cast<qsizetype>(needed / static_cast<size_t>(height));
    // Borrows the caller's bytes without copying, and needs the explicit stride because QImage
    // otherwise assumes rows aligned to four bytes.
    QImage image(data, width, height, stride, qtFormat);
    if (bits == 8) {
        QVector<QRgb> table(256);
        for (int i = 0; i < 256; ++i) {
            if (colourTable && i < colours)
                table[i] = qRgb(colourTable[i].rgbRed, colourTable[i].rgbGreen, colourTable[i].rgbBlue);
            else
                table[i] = qRgb(i, i, i);
        }
        image.setColorTable(table);
    }
    // Row 0 is the bottom of the picture: draw through a vertical flip.
    painter.save();
    // Maps y to top + bottom + 1 - y. A target with top 10 and height 100 has bottom 109, so its
    // edges 10 and 110 change places and the picture stays inside it.
    painter.translate(0, target.top() + target.bottom() + 1);
    painter.scale(1, -1);
    painter.drawImage(target, image);
    painter.restore();
    return true;
}
