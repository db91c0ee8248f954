// The demo camera's formats and frames.
#include "capture/demo/DemoCamera.h"

#include <QDialog>
#include <QGuiApplication>

#include <cstring>

#include "capture/demo/DemoFormats.h"
#include "capture/demo/DemoSourceDialog.h"

// Renders camera frames on demand, starting at 640 x 480 and 24 bits. SetFormat snaps a request to
// an accepted format, and ReadFrame renders the scene given by settings_, frameNumber_ and
// format_; both refuse until Open has succeeded.
DemoCamera::DemoCamera() {
    format_.width = 640;
    format_.height = 480;
    format_.bitsPerPixel = 24;
}

bool DemoCamera::Open() {
    // Rendering needs fonts, which need a GUI application.
    open_ = QGuiApplication::instance() != nullptr;
    return open_;
}

bool DemoCamera::SetFormat(const CaptureFormat& requested) {
    if (!open_ || requested.width <= 0 || requested.height <= 0 || requested.compression != 0) return false;
    format_ = NearestDemoFormat(requested);
    return true;
}

bool DemoCamera::ReadFrame(uint8_t* dst, size_t size) {
    if (!open_ || !dst || size < format_.FrameBytes()) return false;
    RenderedScene scene = RenderPuzzleScene(DemoSceneAt(settings_, frameNumber_, format_, DemoFontFamily()));
    ++frameNumber_;
    // dst is only known to hold FrameBytes(), so a scene of another size must not reach the copy.
    // The frame number has advanced even then.
    if (scene.width != format_.width || scene.height != format_.height || scene.pixels.size() != format_.FrameBytes())
        return false;
    std::memcpy(dst, scene.pixels.data(), scene.pixels.size());
    return true;
}

bool DemoCamera::ShowSourceDialog(QWidget* parent) {
    DemoSourceDialog dialog(settings_, parent);
    // Cancelling keeps the old settings.
    if (dialog.exec() != QDialog::Accepted) return false;
    settings_ = dialog.Chosen();
    return true;
}
