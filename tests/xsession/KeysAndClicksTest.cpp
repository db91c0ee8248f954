// The application's keys as a person presses them: key events from the X
// server (not posted Qt events), results read from the window's pixels.
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppSession.h"
#include "imageio/FrameImage.h"
#include "scene/PuzzleScene.h"

namespace {

const char* const kPuzzle = "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79";
constexpr int kBorder = 16;

bool IsBorderGreen(QRgb p) { return qGreen(p) > 170 && qRed(p) < 90 && qBlue(p) < 90; }

// The picture's green frame: how much of it shows, and where.
struct GreenArea {
    long long pixels = 0;
    QRect box;
};

GreenArea FindGreen(const QImage& image) {
    GreenArea area;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (!IsBorderGreen(row[x])) continue;
            ++area.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right >= 0) area.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return area;
}

// A printed page as a still camera picture, framed in green so the test can
// find the picture in the window and measure its size; with `cornersOnly`,
// green squares in its corners only (a frame all round is a rectangle the
// classic engine takes for the puzzle's).
class FramedPage {
public:
    explicit FramedPage(bool cornersOnly = false) {
        SceneOptions options;
        options.givens = kPuzzle;
        options.gridFraction = 0.62;
        scene = RenderPuzzleScene(options);
        QImage image = FrameBytesToImage(scene.pixels.data(), scene.pixels.size(), scene.width, scene.height,
                                         scene.bitsPerPixel);
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 220, 0));
        const QRect all = image.rect();
        if (cornersOnly) {
            for (const QPoint& at : {all.topLeft(), all.topRight() - QPoint(kBorder - 1, 0),
                                     all.bottomLeft() - QPoint(0, kBorder - 1),
                                     all.bottomRight() - QPoint(kBorder - 1, kBorder - 1)})
                painter.drawRect(QRect(at, QSize(kBorder, kBorder)));
        } else {
            painter.drawRect(0, 0, all.width(), kBorder);
        painter.drawRect(0, all.height() - kBorder, all.width(), kBorder);
        painter.drawRect(0, 0, kBorder, all.height());
            painter.drawRect(all.width() - kBorder, 0, kBorder, all.height());
        }
        painter.end();
        path = dir.filePath(QStringLiteral("page.png"));
        image.save(path);
    }

    QTemporaryDir dir;
    RenderedScene scene;
    QString path;
};

// Frames keep arriving: two grabs a little apart differ.
bool Moving(AppSession& app) {
    const QImage before = app.Grab();
    return app.WaitFor([&](const QImage& now) { return now != before; }, 1500);
}

// No frame arrives (or every frame looks the same): the window, or `area`
// of it, stays the same for a while.
bool Still(AppSession& app, const QRect& area = QRect()) {
    auto part = [&](const QImage& image) { return area.isNull() ? image : image.copy(area); };
    QImage last = part(app.Grab());
    int unchanged = 0;
    return app.WaitFor(
        [&](const QImage& now) {
            const QImage shown = part(now);
            unchanged = shown == last ? unchanged + 1 : 0;
            last = shown;
            return unchanged >= 8;  // about a third of a second without a change
        },
        4000);
}

TEST(XSession, SpacePausesAndResumesTheLivePicture) {
    AppSession app({QStringLiteral("--camera"), QStringLiteral("demo")});
    // The demo page drifts and every frame has fresh noise.
    ASSERT_TRUE(app.WaitForStartup([&](const QImage&) { return Moving(app); })) << app.Output().toStdString();

    ASSERT_TRUE(app.Key(QStringLiteral("space")));
    EXPECT_TRUE(Still(app)) << "Space did not pause";
    ASSERT_TRUE(app.Key(QStringLiteral("space")));
    EXPECT_TRUE(Moving(app)) << "Space did not resume";
}

TEST(XSession, KeypadPlusAndMinusZoomTheMainKeyboardsDoNot) {
    FramedPage page;
    AppSession app({QStringLiteral("--camera"), QStringLiteral("image:") + page.path});
    long long full = 0;
    ASSERT_TRUE(app.WaitForStartup([&](const QImage& image) {
        full = FindGreen(image).pixels;
        return full > 0 && FindGreen(image).box.width() == page.scene.width;
    })) << app.Output().toStdString();

    auto share = [&](const QImage& image) { return double(FindGreen(image).pixels) / double(full); };
    // Zoom out: each side to 70%, so about half the area.
    ASSERT_TRUE(app.Key(QStringLiteral("KP_Subtract")));
    EXPECT_TRUE(app.WaitFor([&](const QImage& image) { return share(image) < 0.75; }))
        << "keypad minus did not zoom out";
    const QImage zoomed = app.Grab();
    EXPECT_NEAR(FindGreen(zoomed).box.width(), page.scene.width * 70 / 100, 2);

    // The main keyboard's minus and plus are not bound.
    ASSERT_TRUE(app.Key(QStringLiteral("minus")));
    ASSERT_TRUE(app.Key(QStringLiteral("plus")));
    Still(app);
    EXPECT_EQ(FindGreen(app.Grab()).box.width(), FindGreen(zoomed).box.width());

    ASSERT_TRUE(app.Key(QStringLiteral("KP_Add")));
    EXPECT_TRUE(app.WaitFor([&](const QImage& image) { return share(image) > 0.95; }))
        << "keypad plus did not zoom in";
}

// Pixels that differ between two grabs of the same size inside `area`.
long long Differing(const QImage& a, const QImage& b, const QRect& area) {
    long long n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

long long Orange(const QImage& image) {
    long long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) > 80 && qGreen(p) < 170 && qBlue(p) < 70) ++n;
        }
    return n;
}

TEST(XSession, AClickAndADigitCorrectACellOfThePausedPicture) {
    FramedPage page(true);
    // The classic engine reads the 3 of the first row as a 2 on this page:
    // no solution until that cell is corrected.
    AppSession app({QStringLiteral("--camera"), QStringLiteral("image:") + page.path},
                   QStringLiteral("[Settings]\nEngine=classic\n"));
    ASSERT_TRUE(app.WaitForStartup([&](const QImage& image) { return FindGreen(image).box.width() == page.scene.width; }))
        << app.Output().toStdString();
    const QRect picture = FindGreen(app.Grab()).box;
    // The frame time in the status bar changes with every frame; the picture does not.
    ASSERT_TRUE(Still(app, picture));
    auto crossing = [&](int r, int c) {
        const ScenePoint& p = page.scene.corners[10 * r + c];
        return QPointF(p.x + 0.5, page.scene.height - 0.5 - p.y) + picture.topLeft();
    };
    // Row 0, column 1 of the puzzle: its centre in the window.
    const QPoint cell = ((crossing(9, 1) + crossing(9, 2) + crossing(8, 1) + crossing(8, 2)) / 4).toPoint();
    const QRect grid = QRectF(crossing(9, 0), crossing(0, 9)).normalized().toAlignedRect();

    ASSERT_TRUE(app.Key(QStringLiteral("space")));
    ASSERT_TRUE(Still(app));
    const QImage unsolved = app.Grab();
    ASSERT_TRUE(app.Click(cell));
    EXPECT_TRUE(app.WaitFor([](const QImage& image) { return Orange(image) > 40; })) << "the click selected nothing";
    const QImage selected = app.Grab();
    EXPECT_LT(Differing(selected, unsolved, grid), 1500);

    // 3: the board solves, and its solution is painted into the cells.
    ASSERT_TRUE(app.Key(QStringLiteral("3")));
    EXPECT_TRUE(app.WaitFor([&](const QImage& image) { return Differing(image, selected, grid) > 3000; }))
        << "the corrected board was not solved again";
    // 5 clashes with the row's 5: nothing to paint again.
    ASSERT_TRUE(app.Key(QStringLiteral("5")));
    EXPECT_TRUE(app.WaitFor([&](const QImage& image) { return Differing(image, selected, grid) < 1500; }))
        << "a second digit did not replace the first";
    // Delete: the cell empty, the rest of the board solves.
    ASSERT_TRUE(app.Key(QStringLiteral("Delete")));
    EXPECT_TRUE(app.WaitFor([&](const QImage& image) { return Differing(image, selected, grid) > 3000; }))
        << "Delete did not clear the cell";
    ASSERT_TRUE(app.Key(QStringLiteral("Escape")));
    EXPECT_TRUE(app.WaitFor([](const QImage& image) { return Orange(image) == 0; })) << "Escape kept the selection";
}

}  // namespace
