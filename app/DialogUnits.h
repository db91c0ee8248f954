// Dialog units to pixels through the dialog font's base units, so every
// dialog keeps its proportions whatever the desktop font.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

// The desktop's sans font at its usual size: what the dialogs are laid out in.
QFont DialogFont();

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font = DialogFont());

    // A horizontal unit is a quarter of the font's average character width,
    // a vertical unit an eighth of its height.
    int X(int units) const { return (units * baseX_ + 2) / 4; }
    int Y(int units) const { return (units * baseY_ + 4) / 8; }
    QRect Rect(int x, int y, int width, int height) const { return QRect(X(x), Y(y), X(width), Y(height)); }
    QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    int baseX_;
    int baseY_;
};
