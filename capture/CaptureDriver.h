// A capture driver: one camera (or camera-like source) behind the capture
// facility. Drivers deliver frames in the one layout the pipeline knows:
// width x height pixels of 24 or 32 bits, rows bottom-up, blue first, no
// padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QWidget;

struct CaptureFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    uint32_t compression = 0;  // 0 = uncompressed RGB

    // Bytes of one frame (rows packed without padding); 0 for a size or
    // depth that is not positive.
    size_t FrameBytes() const {
        if (width <= 0 || height <= 0 || bitsPerPixel <= 0) return 0;
        const size_t rowBytes = (static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 7) / 8;
        return rowBytes * static_cast<size_t>(height);
    }
};

class CaptureDriver {
public:
    virtual ~CaptureDriver() = default;

    // Description as listed: name and version, each under 80 characters.
    virtual std::string Name() const = 0;
    virtual std::string Version() const = 0;

    // Connect and disconnect the device. Open may fail (busy, gone).
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // The current format. SetFormat asks for a format; the driver may settle
    // on another (nearest size, other depth): read it back with Format().
    // False when the request is refused outright.
    virtual CaptureFormat Format() const = 0;
    virtual bool SetFormat(const CaptureFormat& requested) = 0;

    // Copies the newest frame into dst (Format().FrameBytes() bytes).
    // False when no frame is ready or the device is gone.
    virtual bool ReadFrame(uint8_t* dst, size_t size) = 0;

    // True once the device has vanished (unplugged); every later call fails.
    virtual bool IsGone() const { return false; }
    // Why frames are being dropped right now (they arrive but do not match
    // the format); "" while frames arrive as they should.
    virtual std::string FrameProblem() const { return {}; }

    // The driver's own dialogs, modal; false when it has none.
    virtual bool HasFormatDialog() const { return false; }
    virtual bool HasSourceDialog() const { return false; }
    virtual bool HasDisplayDialog() const { return false; }
    virtual bool ShowFormatDialog(QWidget* /*parent*/) { return false; }
    virtual bool ShowSourceDialog(QWidget* /*parent*/) { return false; }
    virtual bool ShowDisplayDialog(QWidget* /*parent*/) { return false; }
};

using CaptureDriverList = std::vector<std::unique_ptr<CaptureDriver>>;
