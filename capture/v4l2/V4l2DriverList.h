// Finds the V4L2 capture nodes (/dev/videoN, in numeric order) and makes a
// driver for each.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureDriver.h"
#include "capture/v4l2/V4l2Device.h"

using V4l2DeviceMaker = std::function<std::unique_ptr<V4l2Device>(const std::string& path)>;

// The paths of the entries named video<digits> in `dir`, in numeric order
// (video2 before video10).
std::vector<std::string> ListVideoNodes(const std::string& dir = "/dev");

// True for /dev/video<digits> and nothing else.
bool IsVideoNodePath(const std::string& path);

// A driver for the node, or null with the reason in `why` when it is not
// there or is not a video capture device. A busy node, or one the user may not
// open, still gets a driver (named by its path): its Open says why it fails.
std::unique_ptr<CaptureDriver> ProbeV4l2Node(const std::string& path, const V4l2DeviceMaker& make,
                                             std::string* why = nullptr);

// One driver per capture node of `paths`, in that order; other nodes skipped.
CaptureDriverList ListV4l2Drivers(const std::vector<std::string>& paths, const V4l2DeviceMaker& make);

// The system's capture nodes through libv4l2.
CaptureDriverList ListV4l2Drivers();
