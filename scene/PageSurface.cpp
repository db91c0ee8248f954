// Flat and warped drawing of a page.
#include "scene/PageSurface.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <cmath>

// Puts the same page drawing into a picture in two ways. The flat surface gives the pose to the
// painter as its transform; the warped one turns rectangles, lines and shapes into outlines that
// Fill maps point by point. Both set the painter's transform on construction and do not restore
// it, and both keep only a reference, so the painter must outlive them.
FlatSurface::FlatSurface(QPainter& painter, const QTransform& pose) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setTransform(pose);
}

void FlatSurface::FillRect(const QRectF& rect, const QColor& colour) { painter_.fillRect(rect, colour); }

void FlatSurface::Line(QPointF from, QPointF to, const QPen& pen) {
    painter_.setPen(pen);
    painter_.drawLine(from, to);
}

void FlatSurface::Shape(const QPainterPath& path, QPointF at, double scale, const QColor& colour) {
    painter_.save();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(colour);
    // Moving before scaling keeps `at` in page units; the restore below brings the pose back for
    // the next call.
    painter_.translate(at.x(), at.y());
    painter_.scale(scale, scale);
    painter_.drawPath(path);
    painter_.restore();
}

WarpedSurface::WarpedSurface(QPainter& painter, std::function<QPointF(QPointF)> pageToPicture)
    : painter_(painter), map_(std::move(pageToPicture)) {
    painter_.setRenderHint(QPainter::Antialiasing);
    // Fill hands over picture coordinates, which a transform left on the painter would move again.
    painter_.resetTransform();
}

void WarpedSurface::FillRect(const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRect(rect);
    Fill(path, QTransform(), colour);
}

void WarpedSurface::Line(QPointF from, QPointF to, const QPen& pen) {
    QPainterPath line(from);
    line.lineTo(to);
    // The stroke becomes an outline while still in page units, so the line's width follows the
    // bend too.
    QPainterPathStroker stroker(pen);
    Fill(stroker.createStroke(line), QTransform(), pen.color());
}

void WarpedSurface::Shape(const QPainterPath& path, QPointF at, double scale, const QColor& colour) {
    // The left factor applies first: with scale 2 and `at` (5, 5), the point (10, 0) lands at (25,
    // 5).
    Fill(path, QTransform::fromScale(scale, scale) * QTransform::fromTranslate(at.x(), at.y()), colour);
}

void WarpedSurface::Fill(const QPainterPath& pagePath, const QTransform& toPage, const QColor& colour) {
    // Pieces of at most a page pixel: the bend moves a piece's middle by far
    // less than that from its chord.
    constexpr double kPiece = 1.0;
    QPainterPath out;
    // Carried over so that the holes in digits and letters are filled by the same rule as in the
    // source path.
    out.setFillRule(pagePath.fillRule());
    for (const QPolygonF& polygon : pagePath.toSubpathPolygons(toPage)) {
        if (polygon.size() < 2) continue;
        QPolygonF mapped;
        for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
            const QPointF a = polygon[i], b = polygon[i + 1];
            // An edge of length 2.5 gives 3 pieces, and one of length zero still gives 1. Each
            // piece adds only its start point, so the last vertex follows after the loop.
            const int pieces = std::clamp(static_cast<int>(std::ceil(std::hypot(b.x() - a.x(), b.y() - a.y()) / kPiece)), 1, 100000);
            for (int k = 0; k < pieces; ++k) mapped << map_(a + (b - a) * (static_cast<double>(k) / pieces));
        }
        mapped << map_(polygon.back());
        out.addPolygon(mapped);
        out.closeSubpath();
    }
    painter_.fillPath(out, colour);
}
