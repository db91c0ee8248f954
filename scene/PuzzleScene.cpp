// Renders a printed puzzle page with QPainter and hands it over as a capture frame.
#include "scene/PuzzleScene.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <array>

#include "imageio/FrameImage.h"
#include "scene/SceneEffects.h"
#include "scene/ScenePose.h"

namespace {

const QColor kPaper(236, 236, 231);
const QColor kInk(28, 28, 32);

// Share of a cell the digits' height takes, and the line widths in cells.
constexpr double kDigitHeight = 0.6;
constexpr double kThinLine = 0.03;
constexpr double kThickLine = 0.085;

// The nine digit outlines at a common scale: every digit as tall as the face
// draws it, each centred on its own bounding box.
struct DigitShapes {
    std::array<QPainterPath, 10> paths;
    double referenceHeight = 1;
};

DigitShapes MakeDigitShapes(const SceneOptions& o) {
    QFont font(QString::fromStdString(o.fontFamily));
    font.setPixelSize(200);
    font.setWeight(o.bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferOutline);
    DigitShapes shapes;
    for (int d = 1; d <= 9; ++d) {
        QPainterPath p;
        p.addText(0, 0, font, QString(QChar('0' + d)));
        shapes.paths[d] = p.translated(-p.boundingRect().center());
    }
    const double h = shapes.paths[8].boundingRect().height();
    if (h > 0) shapes.referenceHeight = h;
    return shapes;
}

// Given digit of reading-order cell (row, col), 0 when empty.
int GivenAt(const std::string& givens, int row, int col) {
    const size_t i = static_cast<size_t>(9 * row + col);
    if (i >= givens.size()) return 0;
    const char c = givens[i];
    return c >= '1' && c <= '9' ? c - '0' : 0;
}

void DrawPage(QPainter& painter, const SceneOptions& o, double side) {
    const double half = side / 2, cell = side / 9;
    if (o.onDesk) {
        const double m = o.paperMargin * side;
        painter.fillRect(QRectF(-half - m, -half - m, side + 2 * m, side + 2 * m), kPaper);
    }

    // Thin lines first, thick ones over them; thick caps close the corners.
    for (int thick = 0; thick < 2; ++thick) {
        QPen pen(kInk, cell * (thick ? kThickLine : kThinLine), Qt::SolidLine, thick ? Qt::SquareCap : Qt::FlatCap);
        painter.setPen(pen);
        for (int i = 0; i <= 9; ++i) {
            if ((i % 3 == 0) != (thick == 1)) continue;
            const double at = -half + i * cell;
            painter.drawLine(QPointF(at, -half), QPointF(at, half));
            painter.drawLine(QPointF(-half, at), QPointF(half, at));
        }
    }

    const DigitShapes shapes = MakeDigitShapes(o);
    const double scale = kDigitHeight * cell / shapes.referenceHeight;
    painter.setPen(Qt::NoPen);
    painter.setBrush(kInk);
    for (int row = 0; row < 9; ++row)
        for (int col = 0; col < 9; ++col) {
            const int d = GivenAt(o.givens, row, col);
            if (!d) continue;
            painter.save();
            painter.translate(-half + (col + 0.5) * cell, -half + (row + 0.5) * cell);
            painter.scale(scale, scale);
            painter.drawPath(shapes.paths[d]);
            painter.restore();
        }
}

}  // namespace

RenderedScene RenderPuzzleScene(const SceneOptions& o) {
    RenderedScene scene;
    const int bits = o.bitsPerPixel == 32 ? 32 : 24;
    if (o.width <= 0 || o.height <= 0) return scene;
    QImage image(o.width, o.height, QImage::Format_RGB32);
    if (image.isNull()) return scene;

    if (o.onDesk)
        PaintDeskTexture(image, o.seed);
    else
        image.fill(kPaper);  // close up: the paper fills the picture

    const QTransform pose = ScenePoseTransform(o);
    const double side = o.gridFraction * o.height;
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(pose);
        DrawPage(painter, o, side);
    }
    DarkenTowardsCorner(image, o.unevenLight);
    GaussianBlur(image, o.blur);
    AddSensorNoise(image, o.noise, o.seed);

    scene.width = o.width;
    scene.height = o.height;
    scene.bitsPerPixel = bits;
    scene.pixels = ImageToFrameBytes(image, bits);

    // Line r from the bottom of the page, column c from its left.
    for (int r = 0; r <= 9; ++r)
        for (int c = 0; c <= 9; ++c) {
            const QPointF p = pose.map(QPointF(-side / 2 + c * side / 9, side / 2 - r * side / 9));
            scene.corners[10 * r + c] = {p.x() - 0.5, o.height - 0.5 - p.y()};
        }
    return scene;
}
