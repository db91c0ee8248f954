// The driver information report.
#include "app/DriverReport.h"

#include <cstdio>
#include <vector>

#include "capture/AviCap.h"

namespace {

// Formats in two passes: the first snprintf only measures, so a driver name of any length fits.
// The buffer gets one extra byte for the terminating NUL, which the resize then cuts off again. An
// empty result or a formatting error leaves the text as it was.
template <typename... Args>
void Append(std::string& text, const char* format, Args... args) {
    int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return;
    std::string piece(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(piece.data(), piece.size(), format, args...);
    piece.resize(static_cast<size_t>(length));
    text += piece;
}

}  // namespace

std::string BuildDriverReport(CAviCap& capture) {
    capture.GetDeviceSummary(&g_deviceSummary);
    std::string text;

    std::vector<std::string> names;
    std::vector<std::string> versions;
    int count = capture.GetDriverList(&names, &versions);
    Append(text, "\r\n\tTotal capture drivers installed:%d\r\n\r\n", count);
    // The list counts from 1 but driverIndex from 0, so driver 0 appears as " 1.". Both vectors
    // must hold at least count entries here.
    for (int i = 0; i < count; ++i) Append(text, " %d. %s.%s\r\n", i + 1, names[i].c_str(), versions[i].c_str());
    text += "\r\n";
    text += "\t\tCurrent Driver info\r\n";
    text += "\r\n";

    // The command runs only with a driver connected; a list that lost the
    // entry meanwhile gives empty names rather than a read past its end.
    int index = capture.driverIndex;
    bool listed = index >= 0 && index < count;
    Append(text, "Capture driver:\t%s\r\n", listed ? names[index].c_str() : "");
    Append(text, "Driver version:\t%s\r\n", listed ? versions[index].c_str() : "");
    Append(text, "Buffers  count:\t%d\r\n", g_deviceSummary.bufferCount);
    Append(text, "Compression:\t%s\r\n", g_deviceSummary.compression != 0 ? "Yes" : "No");
    // Any value of isNtsc other than 1 is reported as PAL/SECAM.
    Append(text, "Video standard:\t%s\r\n", g_deviceSummary.isNtsc == 1 ? "NTSC" : "PAL/SECAM");

    // The format is fetched again before its bit depth is read; with no format the report says 0
    // bits.
    capture.RefreshFormat();
    Append(text, "Bits resolution:\t%d bits\r\n", capture.format ? capture.format->bmiHeader.biBitCount : 0);
    text += "++Supported bits resolution:\r\n";
    static const struct {
        int bits;
        const char* line;
    } depths[] = {{1, "\t\t\t1 bit\r\n"},   {4, "\t\t\t4 bits\r\n"},  {8, "\t\t\t8 bits\r\n"},
                  {16, "\t\t\t16 bits\r\n"}, {24, "\t\t\t24 bits\r\n"}, {32, "\t\t\t32 bits\r\n"}};
    for (const auto& depth : depths)
        if (capture.IsBitDepthSupported(depth.bits)) text += depth.line;

    QSize size = capture.GetFrameSize();
    Append(text, "Frame size:\t%dx%d pixels\r\n", size.width(), size.height());
    text += "++Supported frame sizes:\r\n";
    int width = 0;
    int height = 0;
    // The index is the only end condition: sizes are asked for from 0 upwards until the call
    // returns false, and each successful call fills in width and height.
    for (int i = 0; capture.GetSupportedFrameSize(i, width, height); ++i)
        Append(text, "\t\t\t%dx%d pixels\r\n", width, height);
    return text;
}
