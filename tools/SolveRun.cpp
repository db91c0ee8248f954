// Feeds image copies or camera frames through RunFramePipeline and times each frame.
#include "tools/SolveRun.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "pipeline/FramePipeline.h"
#include "tools/CameraFrames.h"

namespace {

// One frame through the pipeline, timed as the view times it.
void RunTimed(const FrameView& frame, const DisplayOptions& options, Engine engine, PipelineSession& session,
              FrameRun& run) {
    // A steady clock, so a change of the system time cannot distort the result. Only the pipeline
    // call is measured, not the copying of images around it.
    const auto start = std::chrono::steady_clock::now();
    run.last = RunFramePipeline(frame, options, engine, session);
    run.lastMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++run.framesRun;
}

}  // namespace

// One session serves all passes, so what the pipeline remembers carries over while the picture
// starts fresh each time. The last painted copy stays in lastFrame.
FrameRun RunImageFrames(const Frame& image, int frames, const DisplayOptions& options, Engine engine) {
    auto session = std::make_unique<PipelineSession>();
    FrameRun run;
    for (int i = 0; i < frames; ++i) {
        run.lastFrame = image;  // the pipeline paints into its frame
        RunTimed(run.lastFrame.View(), options, engine, *session, run);
    }
    return run;
}

bool RunCameraSourceFrames(const std::string& source, int frames, int bitsPerPixel, const DisplayOptions& options,
                           Engine engine, FrameRun& run, std::string& error) {
    auto session = std::make_unique<PipelineSession>();
    // Clears results of an earlier call. If the camera stops early, run still holds the frames
    // processed until then.
    run = FrameRun{};
    const bool ok = RunCameraFrames(
        source, frames, bitsPerPixel,
        [&](const FrameView& frame) {
            RunTimed(frame, options, engine, *session, run);
            // Keep a copy of what the pipeline painted, for -o.
            const size_t bytes = static_cast<size_t>(std::max(frame.width, 0)) * std::max(frame.height, 0) *
                                 (frame.bitsPerPixel / 8);
            // A tightly packed 640 x 480 frame at 24 bits needs 640 * 480 * 3 = 921600 bytes; a
            // buffer that is shorter is not read. The copy is needed because the frame is valid
            // only during the callback.
            if (frame.data && bytes <= frame.byteCount) {
                run.lastFrame.width = frame.width;
                run.lastFrame.height = frame.height;
                run.lastFrame.bitsPerPixel = frame.bitsPerPixel;
                run.lastFrame.pixels.assign(frame.data, frame.data + bytes);
            } else {
                // Drops the previous picture, so it is not paired with this frame's result.
                run.lastFrame = Frame();
            }
        },
        error);
    if (ok && run.framesRun == 0) {
        error = "the source delivered no frame";
        return false;
    }
    return ok;
}
