// The built-in demo camera: a printed puzzle held in front of a webcam,
// rendered frame by frame. What a user sees without a webcam, and what the
// tests capture from.
#pragma once

#include <cstdint>
#include <string>

#include "capture/CaptureDriver.h"
#include "capture/demo/DemoMotion.h"

class DemoCamera final : public CaptureDriver {
public:
    DemoCamera();

    std::string Name() const override { return "Ninelight demo camera"; }
    std::string Version() const override { return "Printed puzzle 1.0"; }

    bool Open() override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }

    CaptureFormat Format() const override { return format_; }
    // Settles on the nearest accepted format (see DemoFormats.h); refuses
    // only what no camera could show (no size, compressed).
    bool SetFormat(const CaptureFormat& requested) override;
    // Renders the next frame; the motion follows the frame counter, so the
    // same counter gives the same picture.
    bool ReadFrame(uint8_t* dst, size_t size) override;

    bool HasSourceDialog() const override { return true; }
    bool ShowSourceDialog(QWidget* parent) override;

    const DemoSettings& Settings() const { return settings_; }
    void SetSettings(const DemoSettings& settings) { settings_ = settings; }
    int64_t FrameNumber() const { return frameNumber_; }
    void SetFrameNumber(int64_t n) { frameNumber_ = n; }

private:
    bool open_ = false;
    CaptureFormat format_;
    DemoSettings settings_;
    int64_t frameNumber_ = 0;
};
