// A capture driver whose behaviour a test scripts, a fake capture clock, and
// helpers that install scripted drivers as the process's capture facility.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/CaptureClock.h"
#include "capture/CaptureDriver.h"
#include "capture/DriverFacility.h"

class ScriptedCaptureDriver : public CaptureDriver {
public:
    // --- the script ---
    std::string name = "Scripted camera";
    std::string version = "Scripted 1.0";
    CaptureFormat current{640, 480, 24, 0};

    // Which formats the driver keeps. Empty: every size, depths 24 and 32.
    std::function<bool(int width, int height)> acceptsSize;
    std::function<bool(int bits)> acceptsDepth;
    // What the driver makes of a request before the tests above (nearest
    // size, another depth); empty: the request itself.
    std::function<CaptureFormat(const CaptureFormat& requested)> settle;
    bool refuseEverything = false;  // every SetFormat answers false
    bool refuseOpen = false;

    // Frames: filled with fillColour (0xRRGGBB), or painted by paintFrame
    // (frame bytes, format, frame number counted from 0).
    uint32_t fillColour = 0x808080;
    std::function<void(uint8_t* data, const CaptureFormat& format, int frameNumber)> paintFrame;
    bool frameReady = true;       // false: ReadFrame finds no frame
    std::string frameProblem;     // why frames are dropped, as a camera says it
    uint32_t frameLatencyMs = 0;  // each ReadFrame waits this long (SleepMs)

    bool hasFormatDialog = false, hasSourceDialog = false, hasDisplayDialog = false;
    // What a dialog does when it is shown (e.g. changes the format).
    std::function<void()> onDialog;

    // --- what happened ---
    int openCalls = 0, closeCalls = 0, setFormatCalls = 0, readFrameCalls = 0, framesDelivered = 0;
    int formatDialogCalls = 0, sourceDialogCalls = 0, displayDialogCalls = 0;

    // --- convenience scripts ---
    void AcceptSizes(std::vector<std::pair<int, int>> sizes) {
        acceptsSize = [sizes](int w, int h) {
            for (const auto& s : sizes)
                if (s.first == w && s.second == h) return true;
            return false;
        };
    }
    void AcceptDepths(std::vector<int> depths) {
        acceptsDepth = [depths](int bits) {
            for (int d : depths)
                if (d == bits) return true;
            return false;
        };
    }
    // Every request is accepted but ends on the nearest of `sizes`.
    void SettleOnNearest(std::vector<std::pair<int, int>> sizes) {
        settle = [sizes](const CaptureFormat& r) {
            CaptureFormat f = r;
            long best = -1;
            for (const auto& s : sizes) {
                long d = std::labs(long(s.first) - r.width) + std::labs(long(s.second) - r.height);
                if (best < 0 || d < best) {
                    best = d;
                    f.width = s.first;
                    f.height = s.second;
                }
            }
            return f;
        };
    }
    // The device vanishes (unplugged): every later call fails.
    void Vanish() { gone = true; }

    // --- CaptureDriver ---
    std::string Name() const override { return name; }
    std::string Version() const override { return version; }
    bool Open() override {
        ++openCalls;
        if (refuseOpen || gone) return false;
        open = true;
        return true;
    }
    void Close() override {
        ++closeCalls;
        open = false;
    }
    bool IsOpen() const override { return open; }
    CaptureFormat Format() const override { return current; }
    bool SetFormat(const CaptureFormat& requested) override {
        ++setFormatCalls;
        if (gone || refuseEverything) return false;
        CaptureFormat f = settle ? settle(requested) : requested;
        bool sizeOk = acceptsSize ? acceptsSize(f.width, f.height) : (f.width > 0 && f.height > 0);
        bool depthOk = acceptsDepth ? acceptsDepth(f.bitsPerPixel) : (f.bitsPerPixel == 24 || f.bitsPerPixel == 32);
        if (!sizeOk || !depthOk) return false;
        current = f;
        return true;
    }
    bool ReadFrame(uint8_t* dst, size_t size) override {
        ++readFrameCalls;
        if (gone) return false;
        if (frameLatencyMs) SleepMs(frameLatencyMs);
        if (!frameReady || size < current.FrameBytes()) return false;
        if (paintFrame) {
            paintFrame(dst, current, framesDelivered);
        } else {
            const size_t pixelBytes = current.bitsPerPixel / 8;
            for (size_t i = 0; pixelBytes >= 3 && i + pixelBytes <= current.FrameBytes(); i += pixelBytes) {
                dst[i] = fillColour & 0xFF;
                dst[i + 1] = (fillColour >> 8) & 0xFF;
                dst[i + 2] = (fillColour >> 16) & 0xFF;
                if (pixelBytes == 4) dst[i + 3] = 0;
            }
        }
        ++framesDelivered;
        return true;
    }
    bool IsGone() const override { return gone; }
    std::string FrameProblem() const override { return frameProblem; }
    bool HasFormatDialog() const override { return hasFormatDialog; }
    bool HasSourceDialog() const override { return hasSourceDialog; }
    bool HasDisplayDialog() const override { return hasDisplayDialog; }
    bool ShowFormatDialog(QWidget*) override { return RunDialog(hasFormatDialog, formatDialogCalls); }
    bool ShowSourceDialog(QWidget*) override { return RunDialog(hasSourceDialog, sourceDialogCalls); }
    bool ShowDisplayDialog(QWidget*) override { return RunDialog(hasDisplayDialog, displayDialogCalls); }

private:
    bool RunDialog(bool has, int& counter) {
        ++counter;
        if (!has) return false;
        if (onDialog) onDialog();
        return true;
    }
    bool open = false;
    bool gone = false;
};

// A capture clock that only moves when something sleeps (or the test
// advances it). Installed for its lifetime.
class FakeCaptureClock {
public:
    FakeCaptureClock() {
        SetCaptureClock({[this] { return now; }, [this](uint32_t ms) {
                             now += ms;
                             slept += ms;
                         }});
    }
    ~FakeCaptureClock() { SetCaptureClock({}); }
    FakeCaptureClock(const FakeCaptureClock&) = delete;
    FakeCaptureClock& operator=(const FakeCaptureClock&) = delete;

    uint32_t now = 1000;
    uint64_t slept = 0;  // total milliseconds slept
};

// Scripted drivers installed as the process's capture facility. The
// pointers stay valid until another facility is installed.
struct ScriptedDrivers {
    std::vector<ScriptedCaptureDriver*> drivers;
    DriverFacility* facility = nullptr;
    ScriptedCaptureDriver& operator[](size_t i) const { return *drivers.at(i); }
};

inline ScriptedDrivers InstallScriptedDrivers(int count) {
    ScriptedDrivers out;
    CaptureDriverList list;
    for (int i = 0; i < count; ++i) {
        auto d = std::make_unique<ScriptedCaptureDriver>();
        d->name = "Scripted camera " + std::to_string(i);
        out.drivers.push_back(d.get());
        list.push_back(std::move(d));
    }
    auto facility = std::make_unique<DriverFacility>(std::move(list));
    out.facility = facility.get();
    InstallCaptureFacility(std::move(facility));
    return out;
}
