// The frame formats the demo camera accepts: the PAL sizes 384 x 288 and
// 768 x 576, and every 4:3 size whose width is a multiple of 20 from 60 x 45
// up to 1280 x 960 (which holds the NTSC sizes and every step of the format
// search), at 24 or 32 bits.
#pragma once

#include "capture/CaptureDriver.h"

// What the demo camera settles on for a request, as a camera would: the
// accepted size closest to the request (least area outside their overlap),
// and 32 bits only when 32 were asked, 24 otherwise.
CaptureFormat NearestDemoFormat(const CaptureFormat& requested);
