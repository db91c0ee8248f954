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
// find the picture in the window and measure its size.
class FramedPage {
public:
    FramedPage() {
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
        painter.drawRect(0, 0, all.width(), kBorder);
        painter.drawRect(0, all.height() - kBorder, all.width(), kBorder);
        painter.drawRect(0, 0, kBorder, all.height());
        painter.drawRect(all.width() - kBorder, 0, kBorder, all.height());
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

// No frame arrives: the window stays the same for a while.
bool Still(AppSession& app) {
    QImage last = app.Grab();
    int unchanged = 0;
    return app.WaitFor(
        [&](const QImage& now) {
            unchanged = now == last ? unchanged + 1 : 0;
            last = now;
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

}  // namespace
