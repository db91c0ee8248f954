// The demo camera's pose per frame and its choice of face.
#include "capture/demo/DemoMotion.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>
#include <numbers>

#include "capture/demo/DemoPuzzles.h"

// Derives a scene from the frame number alone, without state between calls, so a repeated number
// repeats its pose and noise seed. DemoFontFamily supplies the face, chosen once per process.
SceneOptions DemoSceneAt(const DemoSettings& settings, int64_t frameNumber, const CaptureFormat& format,
                         const std::string& fontFamily) {
    SceneOptions o;
    o.width = format.width;
    o.height = format.height;
    o.bitsPerPixel = format.bitsPerPixel;
    const auto& puzzles = DemoPuzzles();
    // An index outside the list falls back to the first puzzle.
    const size_t index = settings.puzzleIndex >= 0 && size_t(settings.puzzleIndex) < puzzles.size()
                             ? size_t(settings.puzzleIndex) : 0;
    o.givens = puzzles[index].givens;
    o.fontFamily = fontFamily;
    o.bold = true;
    o.onDesk = false;
    o.gridFraction = 0.7;
    o.noise = 1.5;
    o.seed = uint32_t(frameNumber) * 2654435761u + 1;
    // A still page keeps a fixed slight turn, while its noise seed still changes from frame to
    // frame.
    if (!settings.drifting) {
        o.rotationDegrees = 2;
        return o;
    }
    // Incommensurate periods so the motion does not visibly repeat.
    const double t = 2 * std::numbers::pi * double(frameNumber % (kDemoMotionPeriod * 1000)) / kDemoMotionPeriod;
    // Frame 50 is a quarter of the 200-frame period, so the turn peaks there at 7 degrees.
    o.rotationDegrees = kDemoMaxTurnDegrees * std::sin(t);
    o.tiltX = 4 * std::sin(0.83 * t + 1.0);
    o.tiltY = 3 * std::sin(1.27 * t + 2.0);
    o.offsetX = 0.03 * std::sin(1.61 * t);
    o.offsetY = 0.02 * std::sin(0.71 * t + 0.5);
    return o;
}

const std::string& DemoFontFamily() {
    // Runs on the first call and is then kept; the font query needs the GUI application to exist
    // by then.
    static const std::string family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* f : {"URW Gothic", "URW Gothic L", "DejaVu Serif", "Liberation Serif"}) {
            // Fontconfig may list a family once per foundry: "URW Gothic [urw]".
            const QString name = QString::fromLatin1(f);
            // The " [" keeps "URW Gothic" from matching "URW Gothic L".
            for (const QString& family : families)
                if (family == name || family.startsWith(name + " [")) return std::string(f);
        }
        return std::string("serif");
    }();
    return family;
}
