// What a robust session keeps from frame to frame.
#pragma once

namespace vision {

struct RobustSessionState {
};

}  // namespace vision
