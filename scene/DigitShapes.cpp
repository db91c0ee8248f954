// Outlines of the digits from a real font, drawn once per scene.
#include "scene/DigitShapes.h"

// Builds the givens' font at 200 pixels, where a positive fontWeight overrides the bold flag, and
// turns its digits 1 to 9 into centred outlines.
QFont GivensFont(const SceneOptions& o) {
    QFont font(QString::fromStdString(o.fontFamily));
    font.setPixelSize(200);
    font.setWeight(o.fontWeight > 0 ? static_cast<QFont::Weight>(std::clamp(o.fontWeight, 1, 1000))
                                    : o.bold ? QFont::Bold : QFont::Normal);
    if (o.italic) font.setItalic(true);
    if (o.fontStretch > 0) font.setStretch(std::clamp(o.fontStretch, 1, 4000));
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

DigitShapes MakeDigitShapes(const QFont& font) {
    DigitShapes shapes;
    for (int d = 1; d <= 9; ++d) {
        QPainterPath p;
        p.addText(0, 0, font, QString(QChar('0' + d)));
        // Entry 0 stays an empty path, so that a digit is its own index.
        shapes.paths[d] = p.translated(-p.boundingRect().center());
    }
    const double h = shapes.paths[8].boundingRect().height();
    // An 8 without an outline leaves the default of 1, so the height is not zero.
    if (h > 0) shapes.referenceHeight = h;
    return shapes;
}
