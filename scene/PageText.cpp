// Text columns from a small vocabulary, laid out with real font metrics.
#include "scene/PageText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <random>

namespace {

const char* const kWords[] = {
    "the", "council", "said", "on", "Monday", "that", "a", "new", "bridge", "would", "open", "in", "spring",
    "after", "two", "years", "of", "work", "residents", "welcomed", "plan", "weather", "rain", "sunny", "later",
    "market", "prices", "rose", "by", "3.5%", "while", "shares", "fell", "game", "ended", "2-1", "for", "home",
    "team", "season", "tickets", "from", "12", "June", "page", "14", "letters", "editor", "school", "report",
    "and", "to", "was", "it", "is", "with", "as", "his", "her", "they", "at", "be", "this", "have", "not",
};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);
const QColor kTextInk(40, 40, 44);

}  // namespace

void DrawTextColumns(PageSurface& surface, const QRectF& area, const std::vector<QRectF>& keepOut,
                     double columnWidth, double lineHeight, uint32_t seed) {
    if (area.isEmpty() || columnWidth <= 0 || lineHeight <= 0) return;
    // Each word's outline and advance once; a line is laid out from them.
    struct Word {
        QPainterPath path;
        double advance = 0;
    };
    static const std::vector<Word> words = [] {
        QFont font("Nimbus Roman");
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        std::vector<Word> w;
        for (const char* text : kWords) {
            Word word;
            word.path.addText(0, 0, font, QString::fromLatin1(text));
            word.advance = metrics.horizontalAdvance(QString::fromLatin1(text) + ' ');
            w.push_back(word);
        }
        return w;
    }();
    static const double fontHeight = QFontMetricsF([] {
        QFont font("Nimbus Roman");
        font.setPixelSize(100);
        return font;
    }()).height();
    const double scale = 0.72 * lineHeight / fontHeight;
    const double gutter = 0.06 * columnWidth;
    // Columns and lines counted from the page's origin, so that text keeps its
    // place whatever area is asked for.
    const int c0 = static_cast<int>(std::floor(area.left() / (columnWidth + gutter)));
    const int c1 = static_cast<int>(std::ceil(area.right() / (columnWidth + gutter)));
    const int l0 = static_cast<int>(std::floor(area.top() / lineHeight));
    const int l1 = static_cast<int>(std::ceil(area.bottom() / lineHeight));
    for (int c = c0; c < c1; ++c)
        for (int l = l0; l < l1; ++l) {
            QRectF box(c * (columnWidth + gutter), l * lineHeight, columnWidth, lineHeight);
            if (!area.contains(box)) continue;
            // A line that runs into a kept-out rectangle keeps the wider part
            // beside it, so that text reaches close to the puzzle on all sides.
            for (const QRectF& k : keepOut) {
                if (!k.intersects(box)) continue;
                const double leftPart = k.left() - box.left(), rightPart = box.right() - k.right();
                if (leftPart >= rightPart)
                    box.setRight(k.left());
                else
                    box.setLeft(k.right());
            }
            if (box.width() < 0.25 * columnWidth) continue;
            // Words until the column is full; a paragraph's last line is short.
            std::mt19937 lineRng(seed * 2246822519u + static_cast<uint32_t>(c * 7919 + l * 104729));
            const double room = (lineRng() % 7 == 0 ? 0.55 : 1.0) * box.width() / scale;
            QPainterPath line;
            for (double x = 0;;) {
                const Word& w = words[lineRng() % words.size()];
                if (x + w.advance > room) break;
                line.addPath(w.path.translated(x, 0));
                x += w.advance;
            }
            if (!line.isEmpty()) surface.Shape(line, QPointF(box.left(), box.top() + 0.8 * lineHeight), scale, kTextInk);
        }
}

void DrawHeadline(PageSurface& surface, const QString& text, double left, double baseline, double height) {
    QFont font("Nimbus Sans");
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const double h = path.boundingRect().height();
    if (h <= 0) return;
    surface.Shape(path, QPointF(left, baseline), height / h, kTextInk);
}
