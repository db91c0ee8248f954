// Seeded objects on the desk, each a shape with straight edges or a ruled
// surface: what a grid finder must look past.
#include "scene/DeskClutter.h"

#include <QPainter>
#include <QPainterPath>
#include <random>

// Scatters random objects over the image, with every choice drawn in turn from one generator, so
// one more or one less draw changes all the objects after it. Each object gets its own shifted and
// turned coordinate system and is drawn centred on the origin; save and restore keep its transform
// from adding to the next one's. Sizes follow the shorter image side.
void PaintDeskClutter(QImage& image, int objects, uint32_t seed) {
    const int w = image.width(), h = image.height();
    if (objects <= 0 || w <= 0 || h <= 0) return;
    // The unsigned product wraps, so any seed is valid; seed 0 starts the generator at 11.
    std::mt19937 rng(seed * 2891336453u + 11);
    std::uniform_real_distribution<double> unit(0, 1);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(w, h);
    for (int i = 0; i < objects; ++i) {
        p.save();
        // The centre falls within the image, but the object may hang over its edge.
        p.translate(unit(rng) * w, unit(rng) * h);
        p.rotate(360 * unit(rng));
        switch (rng() % 4) {
            case 0: {  // a sheet with ruled lines
                const double sw = scale * (0.3 + 0.3 * unit(rng)), sh = sw * 1.3;
                p.fillRect(QRectF(-sw / 2, -sh / 2, sw, sh), QColor(226, 226, 218));
                p.setPen(QPen(QColor(120, 140, 190), std::max(1.0, sw / 200)));
                // The first line lies two spacings below the top edge, which leaves a margin and
                // about 22 lines.
                for (double y = -sh / 2 + sh / 12; y < sh / 2; y += sh / 24) p.drawLine(QPointF(-sw / 2, y), QPointF(sw / 2, y));
                break;
            }
            case 1: {  // a sheet printed with a table
                const double sw = scale * (0.25 + 0.25 * unit(rng)), sh = sw * 0.8;
                p.fillRect(QRectF(-sw / 2, -sh / 2, sw, sh), QColor(232, 232, 226));
                p.setPen(QPen(QColor(30, 30, 34), std::max(1.0, sw / 150)));
                // Gives 3 to 7 columns and 4 to 11 rows; the loops below draw one line more than
                // that, which closes the table on both sides.
                const int cols = 3 + static_cast<int>(rng() % 5), rows = 4 + static_cast<int>(rng() % 8);
                for (int c = 0; c <= cols; ++c) p.drawLine(QPointF(-sw / 2 + c * sw / cols, -sh / 2), QPointF(-sw / 2 + c * sw / cols, sh / 2));
                for (int r = 0; r <= rows; ++r) p.drawLine(QPointF(-sw / 2, -sh / 2 + r * sh / rows), QPointF(sw / 2, -sh / 2 + r * sh / rows));
                break;
            }
            case 2: {  // a pen
                const double len = scale * (0.3 + 0.2 * unit(rng)), thick = len / 14;
                QPainterPath pen;
                pen.addRoundedRect(QRectF(-len / 2, -thick / 2, len, thick), thick / 2, thick / 2);
                p.fillPath(pen, rng() % 2 ? QColor(25, 40, 120) : QColor(20, 20, 22));
                break;
            }
            default: {  // a phone, screen dark
                const double pw = scale * (0.15 + 0.08 * unit(rng)), ph = 2 * pw;
                QPainterPath body;
                body.addRoundedRect(QRectF(-pw / 2, -ph / 2, pw, ph), pw / 8, pw / 8);
                p.fillPath(body, QColor(15, 15, 18));
                // The screen is inset by pw / 14 at the sides and pw / 6 at the ends, so its size
                // loses twice that: pw / 7 and pw / 3.
                p.fillRect(QRectF(-pw / 2 + pw / 14, -ph / 2 + pw / 6, pw - pw / 7, ph - pw / 3), QColor(40, 44, 52));
                break;
            }
        }
        p.restore();
    }
}
