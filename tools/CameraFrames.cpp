// Camera sources for ninelight-solve; this build has none.
#include "tools/CameraFrames.h"

bool RunCameraFrames(const std::string&, int, const std::function<void(const FrameBuffer&)>&, std::string& error) {
    error = "camera sources are not available in this build";
    return false;
}
