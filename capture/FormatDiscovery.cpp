// CAviCap's format discovery: which bit depths and frame sizes the driver
// keeps, found by asking for each and reading back what it settled on; and
// the buffer search of the connection.
#include <cstdlib>

#include "capture/AviCap.h"
#include "capture/BusyCursor.h"
#include "capture/CaptureClock.h"
#include "capture/CaptureFacility.h"

namespace {
// Finds out what the driver supports by trial: each candidate is set through the capture facility,
// read back, and counted only when the driver kept it. TestBitDepths fills supportedBitsMask and
// SearchFrameSizes fills frameSizes, and the two query methods run them when these are still
// empty. Trials change the driver's live format, so both searches hold paintEnabled at 0 and put
// back the block kept in format. SearchBuffers stands apart: it times grabs through a temporary
// frame callback.
constexpr const char* kBuffersText = "Seaching for buffers...";
constexpr const char* kDepthsText = "Testing resolutions...";
constexpr const char* kPalText = "Seaching for PAL/SECAM formats...";
constexpr const char* kNtscText = "Seaching for NTSC formats...";

struct DepthRow {
    int bits;
    // One bit of supportedBitsMask; TestBitDepths sets it and IsBitDepthSupported reads it back
    // through the same row.
    int flag;
    int position;  // progress after the row's trial
};
constexpr DepthRow kDepthRows[] = {
    {1, kBits1, 15}, {4, kBits4, 30}, {8, kBits8, 45}, {16, kBits16, 60}, {24, kBits24, 75}, {32, kBits32, 90},
};

// Step candidates around a base: upward to lastUp, then downward to
// lastDown, 20 x 15 per candidate.
struct StepRow {
    int baseWidth, baseHeight;
    // Inclusive width limits; the height just follows. Around 320 x 240 the candidates run from
    // 340 x 255 up to 620 x 465, then from 300 x 225 down to 180 x 135.
    int lastUpWidth, lastDownWidth;
};
// SearchFrameSizes picks rows by position, so their order must stay 320, 640, 160.
constexpr StepRow kStepRows[] = {
    {320, 240, 620, 180},
    {640, 480, 1200, 380},
    {160, 120, 300, 80},
};

constexpr uint32_t kFastGrabMs = 20;

CaptureFacility& Facility() { return InstalledCaptureFacility(); }
}  // namespace

// Tries the depth at the current frame size. The driver is left in the trial format, so the caller
// must call RestoreFormat afterwards.
bool CAviCap::TestBitDepth(int bits) {
    if (!format && !RefreshFormat()) return false;
    FormatBlock d = MakeFormatHeader(bits, format->bmiHeader.biWidth, format->bmiHeader.biHeight);
    if (!IsLiveWindow()) return false;
    const auto size = static_cast<uint16_t>(FormatByteSize(d.get()));
    if (!Facility().SetVideoFormat(windowHandle, size, d.get())) return false;
    // A driver may accept the request and still settle on another depth, so the block is
    // overwritten with its answer before the comparison.
    Facility().GetVideoFormat(windowHandle, size, d.get());
    return d->bmiHeader.biBitCount == bits;
}

int CAviCap::RestoreFormat() {
    // Without a starting format there is nothing to put back.
    if (!format || !IsLiveWindow()) return 0;
    return Facility().SetVideoFormat(windowHandle, static_cast<uint16_t>(FormatByteSize(format.get())), format.get());
}

// The result tells whether the old format went back, not whether any depth was found. A driver
// that keeps only 8 and 24 bits leaves kBits8 | kBits24 in the mask.
int CAviCap::TestBitDepths() {
    const int savedPaint = paintEnabled;
    paintEnabled = 0;
    supportedBitsMask = 0;
    for (const DepthRow& row : kDepthRows) {
        if (TestBitDepth(row.bits)) supportedBitsMask |= row.flag;
        Progress(kDepthsText, row.position);
    }
    // Comes before painting is enabled again, so that no painting resumes while a trial format is
    // set.
    const int result = RestoreFormat();
    Progress(kDepthsText, 100);
    paintEnabled = savedPaint;
    return result;
}

bool CAviCap::TestFrameSize(int width, int height) {
    if (!format && !RefreshFormat()) return false;
    const int bits = format->bmiHeader.biBitCount;
    // The trial borrows the depth of the current format; a depth outside the tested six gives no
    // size at all.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    FormatBlock d = MakeFormatHeader(bits, width, height);
    if (!IsLiveWindow()) return false;
    const auto size = static_cast<uint16_t>(FormatByteSize(d.get()));
    if (!Facility().SetVideoFormat(windowHandle, size, d.get())) return false;
    Facility().GetVideoFormat(windowHandle, size, d.get());
    return d->bmiHeader.biWidth == width && d->bmiHeader.biHeight == height;
}

int CAviCap::SearchFrameSizes() {
    const int savedPaint = paintEnabled;
    paintEnabled = 0;
    frameSizes.clear();
    // Sizes are stored in the order they are kept, and that order is the index
    // GetSupportedFrameSize takes.
    auto tryAppend = [this](int w, int h) {
        if (!TestFrameSize(w, h)) return false;
        frameSizes.push_back(PackFrameSize(w, h));
        return true;
    };

    // stage 1. the fixed PAL/SECAM sizes
    Progress(kPalText, 0);
    tryAppend(384, 288);
    Progress(kPalText, 50);
    tryAppend(768, 576);
    Progress(kPalText, 100);

    // stage 2. the fixed NTSC sizes
    Progress(kNtscText, 0);
    const bool found160 = tryAppend(160, 120);
    Progress(kNtscText, 10);
    const bool found320 = tryAppend(320, 240);
    Progress(kNtscText, 20);
    const bool found640 = tryAppend(640, 480);
    Progress(kNtscText, 30);

    // stage 3. learn the step from the first accepted candidate around a base
    const StepRow* base = found320 ? &kStepRows[0] : found640 ? &kStepRows[1] : found160 ? &kStepRows[2] : nullptr;
    // Both stay 0 unless a candidate is kept; stepW then decides between stage 4 and stage 5.
    int stepW = 0, stepH = 0;
    if (base) {
        // Only measures the step and does not list the candidate. If 360 x 270 is the first size
        // kept around 320 x 240, the step is 40 x 30; abs makes a downward find positive too.
        auto tryStep = [&](int w, int h) {
            if (!TestFrameSize(w, h)) return false;
            stepW = std::abs(w - base->baseWidth);
            stepH = std::abs(h - base->baseHeight);
            return true;
        };
        // Shared by both loops: smaller candidates are tried only when no larger one was kept.
        bool found = false;
        for (int w = base->baseWidth + 20, h = base->baseHeight + 15; !found && w <= base->lastUpWidth;
             w += 20, h += 15)
            found = tryStep(w, h);
        for (int w = base->baseWidth - 20, h = base->baseHeight - 15; !found && w >= base->lastDownWidth;
             w -= 20, h -= 15)
            found = tryStep(w, h);
    }

    // With a step of 40 x 30 this tries widths 360 to 1000, then 280 down to 80. It skips 640 x
    // 480 and 160 x 120, which stage 2 has already tried, so they cannot be listed twice.
    if (stepW > 0) {
        // stage 4. extend in equal steps from 320 x 240, whatever the base
        for (int w = 320 + stepW, h = 240 + stepH; w <= 1024; w += stepW, h += stepH)
            if (!(w == 640 && h == 480)) tryAppend(w, h);
        Progress(kNtscText, 50);
        for (int w = 320 - stepW, h = 240 - stepH; w >= 60; w -= stepW, h -= stepH)
            if (!(w == 160 && h == 120)) tryAppend(w, h);
        Progress(kNtscText, 100);
        paintEnabled = savedPaint;
        return RestoreFormat();
    }

    // stage 5. no step: at least the current size, when the driver keeps it
    Progress(kNtscText, 90);
    RestoreFormat();
    // Sizes kept in stages 1 and 2 are enough; the current size is only a last resort.
    if (frameSizes.empty() && format) {
        const int w = format->bmiHeader.biWidth, h = format->bmiHeader.biHeight;
        tryAppend(w, h);
    }
    Progress(kNtscText, 100);
    paintEnabled = savedPaint;
    return 1;
}

bool CAviCap::IsBitDepthSupported(int bits) {
    if (!HasDriver()) return false;
    // Zero means both untested and nothing supported, so a driver that keeps no depth is tested
    // again on every call.
    if (supportedBitsMask == 0) {
        BusyCursor busy;
        TestBitDepths();
    }
    for (const DepthRow& row : kDepthRows)
        if (row.bits == bits) return (supportedBitsMask & row.flag) != 0;
    return false;
}

bool CAviCap::GetSupportedFrameSize(int index, int& width, int& height) {
    if (!HasDriver()) return false;
    if (frameSizes.empty()) {
        BusyCursor busy;
        SearchFrameSizes();
        // A search that finds nothing leaves the list empty, so the next call searches again.
        if (frameSizes.empty()) return false;
    }
    if (index < 0 || index >= static_cast<int>(frameSizes.size())) return false;
    // Width sits in the upper 16 bits: 0x028001E0 is 640 x 480. On false, both outputs are left
    // untouched.
    width = static_cast<int>(frameSizes[index] >> 16);
    height = static_cast<int>(frameSizes[index] & 0xFFFF);
    return true;
}

int CAviCap::SearchBuffers() {
    const int savedPaint = paintEnabled;
    Progress(kBuffersText, 0);
    if (!IsLiveWindow() || !Facility().SetCallbackFrame(windowHandle, TimingFrameCallback, this)) {
        bufferCount = 0;
        return 0;
    }
    paintEnabled = 0;
    SleepMs(100);
    Progress(kBuffersText, 50);
    // A grab answered within 20 ms took a frame that was already waiting;
    // stop at the first that had to wait.
    for (int k = 1; k <= 10; ++k) {
        // Stamped right before the grab so that the time measured covers the grab alone.
        grabStartTime = timeGetTime();
        if (IsLiveWindow()) Facility().GrabFrame(windowHandle);
        Progress(kBuffersText, 50 + 10 * k);
        if (grabLatencyMs >= kFastGrabMs) break;
    }
    // The timing callback must not stay installed once the search is over.
    if (IsLiveWindow()) Facility().SetCallbackFrame(windowHandle, ForwardingFrameCallback, this);
    bufferCount = 0;
    framesToSkip = 0;
    Progress(kBuffersText, 100);
    paintEnabled = savedPaint;
    return bufferCount;
}
