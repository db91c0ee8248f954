// A rendered scene held before the camera: the same picture frame after
// frame through the one pipeline, as a still page gives it.
#pragma once

#include "analysis/DisplayOptions.h"
#include "pipeline/FramePipeline.h"
#include "pipeline/PipelineSession.h"
#include "scene/PuzzleScene.h"

struct SceneRun {
    RenderedScene scene;     // as drawn, with its crossings
    PipelineSession session;  // of this run alone: nothing carried in
    Frame last;               // the last frame as the pipeline painted it
    FrameOutcome outcome;     // of the last frame
};

// Renders the scene and runs `frames` frames (at least one) through the
// pipeline, each on a fresh copy of the scene, with the application's display
// switches; the session carries over from frame to frame. False when the
// scene did not render (nothing runs).
inline bool RunScene(const SceneOptions& options, Engine engine, int frames, SceneRun& run) {
    run.scene = RenderPuzzleScene(options);
    if (run.scene.pixels.empty()) return false;
    const DisplayOptions display;
    for (int i = 0; i < (frames < 1 ? 1 : frames); ++i) {
        run.last = run.scene;
        run.outcome = RunFramePipeline(run.last.View(), display, engine, run.session);
    }
    return true;
}
