// Chessboard, calendar, graph paper, a page of text and a 6 x 6 puzzle.
#include "scene/OtherPrints.h"

#include <QFont>
#include <QPainterPath>
#include <random>
#include <string>

#include "scene/PageText.h"
#include "scene/PrintedGrid.h"

namespace {

// Draws one print per call, chosen by the print option, in the place of a Sudoku. The helpers work
// in page coordinates around the origin and reach the picture only through PageSurface, so flat
// and bent pages share their code. The seed decides the calendar's days, the small puzzle's digits
// and the text; the chessboard and the graph paper do not depend on it.
const QColor kInk(28, 28, 32);

void Chessboard(PageSurface& s, double side) {
    const double half = side / 2, square = side / 8;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if ((r + c) % 2) s.FillRect(QRectF(-half + c * square, -half + r * square, square, square), kInk);
    // The light squares are bare paper, so without this frame the board would have no edge along
    // them.
    const QPen frame(kInk, 0.04 * square, Qt::SolidLine, Qt::SquareCap);
    for (int i = 0; i < 2; ++i) {
        s.Line(QPointF(-half, -half + i * side), QPointF(half, -half + i * side), frame);
        s.Line(QPointF(-half + i * side, -half), QPointF(-half + i * side, half), frame);
    }
}

void Calendar(PageSurface& s, double side, uint32_t seed) {
    // Seven columns, a header row of weekdays and six weeks: a table of
    // square-ish cells with numbers in their corners.
    const double half = side / 2, cw = side / 7, ch = side / 7;
    const QPen thin(kInk, 0.03 * cw, Qt::SolidLine, Qt::FlatCap), thick(kInk, 0.08 * cw, Qt::SolidLine, Qt::SquareCap);
    for (int i = 0; i <= 7; ++i) {
        const QPen& pen = i == 0 || i == 7 ? thick : thin;
        s.Line(QPointF(-half + i * cw, -half), QPointF(-half + i * cw, half), pen);
        s.Line(QPointF(-half, -half + i * ch), QPointF(half, -half + i * ch), i <= 1 || i == 7 ? thick : thin);
    }
    QFont font("Nimbus Sans");
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int c = 0; c < 7; ++c) {
        QPainterPath p;
        p.addText(0, 0, font, days[c]);
        // The font is 100 pixels high, so dividing by 100 makes the factor a text size of 0.3 of a
        // cell.
        s.Shape(p, QPointF(-half + (c + 0.2) * cw, -half + 0.65 * ch), 0.3 * ch / 100, kInk);
    }
    // Seed 10 starts the month in column 3 and gives it 30 days.
    const int first = static_cast<int>(seed % 7), days_in_month = 28 + static_cast<int>(seed % 4);
    for (int d = 1; d <= days_in_month; ++d) {
        // Row 0 is the header, so weeks start at row 1. The latest case, day 31 with first at 6,
        // gives 36, hence row 6 and column 1, still inside the table.
        const int at = first + d - 1, row = 1 + at / 7, col = at % 7;
        if (row > 6) break;
        QPainterPath p;
        p.addText(0, 0, font, QString::number(d));
        s.Shape(p, QPointF(-half + (col + 0.1) * cw, -half + (row + 0.35) * ch), 0.28 * ch / 100, kInk);
    }
    QPainterPath title;
    title.addText(0, 0, font, "MARCH 2027");
    // The title stands above the square, so this print reaches beyond `side`.
    s.Shape(title, QPointF(-half, -half - 0.15 * ch), 0.5 * ch / 100, kInk);
}

void GraphPaper(PageSurface& s, double side, const QRectF& page) {
    // A line every twentieth of the square, a bolder one every fifth line,
    // all over the visible page.
    const double step = side / 20;
    const QColor fine(120, 150, 175), bold(70, 100, 140);
    const int i0 = static_cast<int>(std::floor(page.left() / step)), i1 = static_cast<int>(std::ceil(page.right() / step));
    const int j0 = static_cast<int>(std::floor(page.top() / step)), j1 = static_cast<int>(std::ceil(page.bottom() / step));
    // The bold lines come second, so that they lie over the fine ones where they cross. The test
    // for every fifth line also holds for negative numbers, as -5 % 5 is 0.
    for (int pass = 0; pass < 2; ++pass) {
        const QPen pen(pass ? bold : fine, step * (pass ? 0.12 : 0.05), Qt::SolidLine, Qt::FlatCap);
        for (int i = i0; i <= i1; ++i)
            if ((i % 5 == 0) == (pass == 1)) s.Line(QPointF(i * step, page.top()), QPointF(i * step, page.bottom()), pen);
        for (int j = j0; j <= j1; ++j)
            if ((j % 5 == 0) == (pass == 1)) s.Line(QPointF(page.left(), j * step), QPointF(page.right(), j * step), pen);
    }
}

void SixBySix(PageSurface& s, double side, uint32_t seed, const DigitShapes& digits) {
    // A valid 6 x 6 solution, shifted by the seed, with about a third shown.
    std::mt19937 rng(seed * 747796405u + 1);
    std::string givens(36, '.');
    const int shift = static_cast<int>(rng() % 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            // Before the shift, rows start at 0, 3, 1, 4, 2 and 5, all different, so no column
            // repeats a digit. The two rows of a box differ by 3, so its three columns hold all
            // six digits. With shift 0, row 3 reads 5 6 1 2 3 4.
            const int v = (c + 3 * (r % 2) + r / 2 + shift) % 6;
            if (rng() % 3 == 0) givens[static_cast<size_t>(6 * r + c)] = static_cast<char>('1' + v);
        }
    PrintedGrid g;
    g.side = side;
    g.cells = 6;
    g.boxColumns = 3;
    g.boxRows = 2;
    g.givens = givens;
    g.ink = g.thinInk = g.givenInk = kInk;
    DrawPrintedGrid(s, g, digits, digits);
}

}  // namespace

// Only the 6 x 6 puzzle uses `digits`, and only the graph paper and the text use `page`. Other
// print options draw nothing.
void DrawOtherPrint(PageSurface& surface, const SceneOptions& o, double side, const QRectF& page,
                    const DigitShapes& digits) {
    switch (o.print) {
        case ScenePrint::Chessboard: Chessboard(surface, side); break;
        case ScenePrint::Calendar: Calendar(surface, side, o.seed); break;
        case ScenePrint::GraphPaper: GraphPaper(surface, side, page); break;
        case ScenePrint::Text: DrawTextColumns(surface, page, {}, 0.9 * side, side / 24, o.seed); break;
        case ScenePrint::Sudoku6: SixBySix(surface, side, o.seed, digits); break;
        default: break;
    }
}
