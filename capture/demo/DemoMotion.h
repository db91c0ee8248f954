// How the demo camera's page moves: a pose for every frame number, as a hand
// holding a printed puzzle close to a webcam would drift and turn it.
#pragma once

#include <cstdint>
#include <string>

#include "capture/CaptureDriver.h"
#include "scene/PuzzleScene.h"

struct DemoSettings {
    int puzzleIndex = 0;  // into DemoPuzzles()
    bool drifting = true;  // false: the page is held still
};

// Frames per cycle of the slowest motion; at the preview's 10 frames a
// second the page sways over about twenty seconds.
inline constexpr int kDemoMotionPeriod = 200;
inline constexpr double kDemoMaxTurnDegrees = 7;

// The scene of frame `frameNumber`: the paper fills the picture, the grid
// about 70% of the frame's height; drifting, it turns within
// kDemoMaxTurnDegrees, leans a few degrees and slides a few percent;
// every frame has fresh sensor noise.
SceneOptions DemoSceneAt(const DemoSettings& settings, int64_t frameNumber, const CaptureFormat& format,
                         const std::string& fontFamily);

// The face the digit classifier reads best among those installed: URW
// Gothic (bold geometric), else a bold serif.
const std::string& DemoFontFamily();
