// The capture drivers a `--camera` option lists: auto, demo, none,
// /dev/videoN or image:FILE.
#pragma once

#include <string>

#include "capture/CaptureDriver.h"
#include "capture/v4l2/V4l2DriverList.h"

// auto: the V4L2 capture devices, then the demo camera; demo: the demo
// camera; none: no driver; /dev/videoN: that device only (nothing else of
// /dev is accepted); image:FILE: the still image. An unknown value, or a
// node that is missing or not a capture device, gives an empty list and the
// reason in `error` (when given); otherwise `error` is left empty.
CaptureDriverList MakeCaptureDrivers(const std::string& cameraOption, std::string* error);

// The same with V4L2 nodes found and made by the caller (tests).
CaptureDriverList MakeCaptureDrivers(const std::string& cameraOption, std::string* error,
                                     const std::vector<std::string>& videoNodes, const V4l2DeviceMaker& make);

// How a --camera option names the driver: "/dev/videoN", "demo" or
// "image:FILE"; "" for any other driver.
std::string CaptureSourceId(const CaptureDriver& driver);

// Why the driver's last Open (or read) failed, as a user should read it; ""
// when it does not say.
std::string CaptureDriverError(const CaptureDriver& driver);
