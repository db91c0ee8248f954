// Draws a grid in the order a press would lay the inks down: fills, thin
// lines, thick lines over them (their square caps close the corners), digits.
#include "scene/PrintedGrid.h"

namespace {

const QColor kPatchColours[3] = {QColor(250, 236, 150), QColor(190, 220, 245), QColor(245, 200, 210)};

// The corners of a cell a candidate is pencilled into, in cell shares:
// candidate d sits where it would in a 3 x 3 keypad, the middle left out.
QPointF CandidatePlace(int digit) {
    const int k = digit - 1;
    return {(k % 3 + 0.5) / 3.0, (k / 3 + 0.5) / 3.0};
}

}  // namespace

void DrawPrintedGrid(PageSurface& surface, const PrintedGrid& g, const DigitShapes& givenShapes,
                     const DigitShapes& pencilShapes) {
    const int n = g.cells;
    if (n <= 0) return;
    const double half = g.side / 2, cell = g.side / n;
    const double left = g.centre.x() - half, top = g.centre.y() - half;
    auto cellRect = [&](int row, int col, int rows, int cols) {
        return QRectF(left + col * cell, top + row * cell, cols * cell, rows * cell);
    };

    if (g.boxShade.isValid())
        for (int br = 0; br * g.boxRows < n; ++br)
            for (int bc = 0; bc * g.boxColumns < n; ++bc)
                if ((br + bc) % 2 == 0) surface.FillRect(cellRect(br * g.boxRows, bc * g.boxColumns, g.boxRows, g.boxColumns), g.boxShade);
    for (size_t i = 0; i < g.patches.size() && i < static_cast<size_t>(n * n); ++i)
        if (g.patches[i] >= '1' && g.patches[i] <= '3')
            surface.FillRect(cellRect(static_cast<int>(i) / n, static_cast<int>(i) % n, 1, 1), kPatchColours[g.patches[i] - '1']);

    for (int thick = 0; thick < 2; ++thick) {
        const QPen pen(thick ? g.ink : g.thinInk, cell * (thick ? g.thickWidth : g.thinWidth), Qt::SolidLine,
                       thick ? Qt::SquareCap : Qt::FlatCap);
        for (int i = 0; i <= n; ++i) {
            const bool edge = i == 0 || i == n;
            if ((edge || i % g.boxColumns == 0) == (thick == 1))
                surface.Line(QPointF(left + i * cell, top), QPointF(left + i * cell, top + g.side), pen);
            if ((edge || i % g.boxRows == 0) == (thick == 1))
                surface.Line(QPointF(left, top + i * cell), QPointF(left + g.side, top + i * cell), pen);
        }
    }

    const double scale = g.digitHeight * cell / givenShapes.referenceHeight;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const size_t i = static_cast<size_t>(n * row + col);
            const char c = i < g.givens.size() ? g.givens[i] : '.';
            if (c < '1' || c > '9') continue;
            surface.Shape(givenShapes.paths[c - '0'], QPointF(left + (col + 0.5) * cell, top + (row + 0.5) * cell), scale,
                          g.givenInk);
        }

    const double pencilScale = 0.2 * cell / pencilShapes.referenceHeight;
    const QColor graphite(105, 105, 112);
    for (size_t i = 0; i < g.pencil.size() && i < static_cast<size_t>(n * n); ++i) {
        const char c = i < g.givens.size() ? g.givens[i] : '.';
        if (c >= '1' && c <= '9') continue;  // pencil goes into empty cells only
        const QPointF corner(left + static_cast<double>(i % n) * cell, top + static_cast<double>(i / n) * cell);
        for (char d : g.pencil[i])
            if (d >= '1' && d <= '9')
                surface.Shape(pencilShapes.paths[d - '0'], corner + CandidatePlace(d - '0') * cell, pencilScale, graphite);
    }
}
