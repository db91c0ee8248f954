// Where a page is drawn: through the pose's homography onto a flat page, or
// point by point through a bent page's mapping. Page coordinates as in
// ScenePose.h.
#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <functional>

class PageSurface {
public:
    virtual ~PageSurface() = default;
    virtual void FillRect(const QRectF& rect, const QColor& colour) = 0;
    virtual void Line(QPointF from, QPointF to, const QPen& pen) = 0;
    // The path scaled by `scale` about its origin, which lands at `at`.
    virtual void Shape(const QPainterPath& path, QPointF at, double scale, const QColor& colour) = 0;
};

// The painter draws the page with its own transform: antialiased vector
// drawing, exactly as a flat page always was.
class FlatSurface final : public PageSurface {
public:
    FlatSurface(QPainter& painter, const QTransform& pose);
    void FillRect(const QRectF& rect, const QColor& colour) override;
    void Line(QPointF from, QPointF to, const QPen& pen) override;
    void Shape(const QPainterPath& path, QPointF at, double scale, const QColor& colour) override;

private:
    QPainter& painter_;
};

// Every outline is flattened in page coordinates, cut into pieces short
// enough to follow the bend, mapped vertex by vertex and filled in picture
// coordinates.
class WarpedSurface final : public PageSurface {
public:
    WarpedSurface(QPainter& painter, std::function<QPointF(QPointF)> pageToPicture);
    void FillRect(const QRectF& rect, const QColor& colour) override;
    void Line(QPointF from, QPointF to, const QPen& pen) override;
    void Shape(const QPainterPath& path, QPointF at, double scale, const QColor& colour) override;

private:
    void Fill(const QPainterPath& pagePath, const QTransform& toPage, const QColor& colour);
    QPainter& painter_;
    std::function<QPointF(QPointF)> map_;
};
