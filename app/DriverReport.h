// The "Driver info..." report: the installed capture drivers and the
// connected one, as plain text with CR LF line ends.
#pragma once

#include <string>

class CAviCap;

// Takes a fresh device summary into g_deviceSummary first; the first report
// also runs the bit-depth test and the frame-size search.
std::string BuildDriverReport(CAviCap& capture);
