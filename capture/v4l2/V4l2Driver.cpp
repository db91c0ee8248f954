// The V4L2 capture driver: open, format, streaming and the newest frame.
#include "capture/v4l2/V4l2Driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/v4l2/PixelConversion.h"
#include "capture/v4l2/V4l2FormatDialog.h"
#include "capture/v4l2/V4l2SourceDialog.h"

namespace {

// One less than 80, which leaves room for a terminating zero in such a field.
constexpr size_t kMaxDescription = 79;  // the facility's 80-character fields

// The read is bounded by the field size, because a field that is filled completely need not end in
// a zero byte.
std::string CString(const uint8_t* text, size_t size) {
    const char* s = reinterpret_cast<const char*>(text);
    return std::string(s, strnlen(s, size));
}

std::string Clip(std::string s) {
    if (s.size() > kMaxDescription) s.resize(kMaxDescription);
    return s;
}

}  // namespace

std::string V4l2VersionText(uint32_t version) {
    return std::to_string((version >> 16) & 0xFF) + "." + std::to_string((version >> 8) & 0xFF) + "." +
           std::to_string(version & 0xFF);
}

// `capabilities` covers the whole physical device, `device_caps` only the node that was opened.
// One camera can have several nodes, so the narrower set decides whenever the driver fills it in.
// Both capture and streaming are required, since frames are fetched only through mapped buffers.
bool IsV4l2CaptureNode(const v4l2_capability& cap) {
    const uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

std::string V4l2ErrorText(const std::string& path, int err) {
    switch (err) {
    case EBUSY: return path + " is busy: another program is using the camera";
    case EACCES:
    case EPERM: return path + ": permission denied (is the user in the 'video' group?)";
    case ENODEV:
    case ENXIO: return path + ": the camera was disconnected";
    case ENOENT: return path + ": no such device";
    default: return path + ": " + std::strerror(err);
    }
}

// `cap` may be all zeros, as it is for a node that could not be opened while listing. The name
// then falls back to the path and the version reads "v4l2 0.0.0".
V4l2Driver::V4l2Driver(std::string path, std::unique_ptr<V4l2Device> device, const v4l2_capability& cap)
    : path_(std::move(path)), device_(std::move(device)) {
    name_ = CString(cap.card, sizeof cap.card);
    if (name_.empty()) name_ = path_;
    name_ = Clip(name_);
    std::string driver = CString(cap.driver, sizeof cap.driver);
    version_ = Clip((driver.empty() ? std::string("v4l2") : driver) + " " + V4l2VersionText(cap.version));
}

V4l2Driver::~V4l2Driver() { Close(); }

// The result is false in every case, so callers can write `return Fail(...)`. On ENODEV this goes
// further than recording text: MarkGone empties buffers_ and closes the device, so a caller that
// continues afterwards has to check gone_ before it touches a buffer.
bool V4l2Driver::Fail(int err, const std::string& what) {
    lastError_ = what.empty() ? V4l2ErrorText(path_, err) : path_ + ": " + what + ": " + std::strerror(err);
    if (err == ENODEV) MarkGone();
    return false;
}

// Nothing in the class sets gone_ back to false, so a camera that is plugged in again needs a new
// driver object. The buffers are only unmapped here; no STREAMOFF or REQBUFS is sent to a device
// that has left.
void V4l2Driver::MarkGone() {
    if (gone_) return;
    gone_ = true;
    lastError_ = V4l2ErrorText(path_, ENODEV);
    // Nothing the device says matters any more; release what we hold.
    for (Mapped& m : buffers_) device_->Munmap(m.start, m.length);
    buffers_.clear();
    streaming_ = false;
    device_->Close();
    open_ = false;
}

// Keeps the size the camera is already set to and changes only the pixel format, then starts the
// stream. A second call on an open driver does nothing and succeeds.
bool V4l2Driver::Open() {
    if (gone_) return false;
    if (open_) return true;
    lastError_.clear();
    dropping_ = false;
    if (int e = device_->Open(path_)) return Fail(e, "");
    v4l2_capability cap{};
    if (int e = device_->QueryCap(cap)) {
        Fail(e, "");
        device_->Close();
        return false;
    }
    // Checked again although the list was filtered, because a node that was busy at that time was
    // listed without its capabilities being known.
    if (!IsV4l2CaptureNode(cap)) {
        lastError_ = path_ + " is not a video capture device";
        device_->Close();
        return false;
    }
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int e = device_->GetFmt(current)) {
        Fail(e, "");
        device_->Close();
        return false;
    }
    // Set before the format and stream steps because Close returns at once while open_ is false;
    // the failure path below relies on it to release the device.
    open_ = true;
    // Each Open starts again at 24 bits. Adopt fills in the size and compression but leaves the
    // depth alone.
    format_.bitsPerPixel = 24;
    if (!Apply(static_cast<int>(current.fmt.pix.width), static_cast<int>(current.fmt.pix.height)) ||
        !StartStreaming()) {
        const std::string why = lastError_;
        Close();
        lastError_ = why;
        return false;
    }
    return true;
}

// After MarkGone open_ is already false, so the destructor can call this without releasing
// anything twice.
void V4l2Driver::Close() {
    if (!open_) return;
    StopStreaming();
    device_->Close();
    open_ = false;
}

// The size is a request: a device may settle on a different one, and format_ then holds what it
// chose. Any failure leaves format_, pix_ and stated_ as they were.
bool V4l2Driver::Apply(int width, int height) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<uint32_t>(width);
    f.fmt.pix.height = static_cast<uint32_t>(height);
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    f.fmt.pix.field = V4L2_FIELD_ANY;
    if (int e = device_->SetFmt(f)) return Fail(e, "");
    // What S_FMT hands back is what the device settled on; G_FMT confirms it.
    v4l2_format back{};
    back.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int e = device_->GetFmt(back)) return Fail(e, "");
    return Adopt(back.fmt.pix);
}

// All checks come before the first assignment, so a refused format changes no member except
// lastError_.
bool V4l2Driver::Adopt(const v4l2_pix_format& p) {
    if (!IsConvertiblePixelFormat(p.pixelformat)) {
        char fourcc[5] = {char(p.pixelformat), char(p.pixelformat >> 8), char(p.pixelformat >> 16),
                          char(p.pixelformat >> 24), 0};
        lastError_ = path_ + " delivers frames in " + fourcc + ", which cannot be converted";
        return false;
    }
    if (p.width == 0 || p.height == 0 || p.width > 0x7FFF || p.height > 0x7FFF) {
        lastError_ = path_ + " settled on an unusable frame size";
        return false;
    }
    const int width = static_cast<int>(p.width);
    // The length of one row without padding, for example 1920 bytes for 640 pixels of BGR24. A
    // stated stride may be longer than this but not shorter, and a stated 0 is replaced by this
    // value.
    const size_t packedRow = SourceFrameBytes(p.pixelformat, width, 1, 0);
    if (p.bytesperline != 0 && p.bytesperline < packedRow) {
        lastError_ = path_ + " states rows of " + std::to_string(p.bytesperline) + " bytes, a row of " +
                     std::to_string(width) + " pixels needs " + std::to_string(packedRow);
        return false;
    }
    // stated_ keeps the stride exactly as reported, even 0, while pix_ gets the usable one.
    // FollowFormatChange compares against stated_; against pix_, a device that reports 0 would
    // seem to have changed its format every time.
    stated_ = p;
    pix_ = p;
    if (pix_.bytesperline == 0) pix_.bytesperline = static_cast<uint32_t>(packedRow);
    format_.width = width;
    format_.height = static_cast<int32_t>(p.height);
    format_.compression = 0;
    return true;
}

size_t V4l2Driver::SourceBytes() const {
    return SourceFrameBytes(pix_.pixelformat, format_.width, format_.height, pix_.bytesperline);
}

// True means the device accepted some format, not necessarily the size asked for, so callers
// should read Format() afterwards. The stream stays stopped on success and on failure alike; the
// next ReadFrame starts it.
bool V4l2Driver::SetFormat(const CaptureFormat& requested) {
    if (!open_ || gone_) return false;
    if (requested.width <= 0 || requested.height <= 0 || requested.compression != 0) return false;
    // Buffers of the old size must go before the device takes a new one.
    StopStreaming();
    const CaptureFormat before = format_;
    if (!Apply(requested.width, requested.height)) {
        format_ = before;
        return false;
    }
    // Any other depth settles on 24 bits, as a camera that only knows one would.
    format_.bitsPerPixel = requested.bitsPerPixel == 32 ? 32 : 24;
    return true;
}

// Asks for buffers, maps and queues each one, then turns the stream on. Needs a format adopted
// beforehand, because the buffer lengths are checked against it.
bool V4l2Driver::StartStreaming() {
    if (streaming_) return true;
    v4l2_requestbuffers req{};
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (int e = device_->ReqBufs(req)) return Fail(e, "");
    if (req.count == 0) {
        lastError_ = path_ + ": the camera gave no capture buffers";
        return false;
    }
    // The device may grant more or fewer buffers than kBufferCount and writes the real number back
    // into req.count.
    for (uint32_t i = 0; i < req.count; ++i) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        b.index = i;
        if (int e = device_->QueryBuf(b)) {
            Fail(e, "");
            StopStreaming();
            return false;
        }
        // A 640 x 480 BGR24 frame without padding needs 921600 bytes; a shorter buffer could never
        // hold a whole frame.
        if (b.length < SourceBytes()) {
            lastError_ = path_ + ": the camera's buffers hold " + std::to_string(b.length) + " bytes, a " +
                         std::to_string(format_.width) + " x " + std::to_string(format_.height) + " frame needs " +
                         std::to_string(SourceBytes());
            StopStreaming();
            return false;
        }
        void* p = device_->Mmap(b.length, b.m.offset);
        if (!p) {
            lastError_ = path_ + ": cannot map the capture buffers";
            StopStreaming();
            return false;
        }
        // Added in index order, so buffers_[i] is the mapping of the device's buffer i, which the
        // lookups by b.index depend on. It is stored before QBuf so that StopStreaming unmaps it
        // if queueing fails.
        buffers_.push_back({p, b.length});
        if (int e = device_->QBuf(b)) {
            Fail(e, "");
            StopStreaming();
            return false;
        }
    }
    if (int e = device_->StreamOn(V4L2_BUF_TYPE_VIDEO_CAPTURE)) {
        Fail(e, "");
        StopStreaming();
        return false;
    }
    streaming_ = true;
    return true;
}

// Also cleans up a half-finished start, where buffers are mapped but streaming_ is still false.
// The order matters: stream off, unmap, then a request for 0 buffers to free them, which a device
// may refuse while mappings exist.
void V4l2Driver::StopStreaming() {
    if (gone_ || !device_->IsOpen()) return;
    if (streaming_) device_->StreamOff(V4L2_BUF_TYPE_VIDEO_CAPTURE);
    streaming_ = false;
    for (Mapped& m : buffers_) device_->Munmap(m.start, m.length);
    const bool hadBuffers = !buffers_.empty();
    buffers_.clear();
    if (hadBuffers) {
        v4l2_requestbuffers req{};
        req.count = 0;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        device_->ReqBufs(req);
    }
}

// Returns nothing, so callers check gone_ afterwards: an ENODEV here has already emptied buffers_.
void V4l2Driver::Requeue(v4l2_buffer& buffer) {
    if (int e = device_->QBuf(buffer)) Fail(e, "");
}

// The caller must have checked b.index, since it is used to look up the mapping.
std::string V4l2Driver::FrameProblem(const v4l2_buffer& b) {
    if (b.flags & V4L2_BUF_FLAG_ERROR) return "the camera marked it as damaged";
    if (b.bytesused == 0) return "an empty frame arrived";
    const size_t needed = SourceBytes();
    // With 640 x 480 BGR24 set, a frame of 230400 bytes falls short of 921600 and raises
    // checkFormat_, because the camera may have switched to 320 x 240. Damaged and empty frames do
    // not raise it, as they say nothing about the size. Extra bytes are accepted up to the
    // buffer's length.
    if (b.bytesused < needed || b.bytesused > buffers_[b.index].length) {
        checkFormat_ = true;
        return std::to_string(b.bytesused) + " bytes arrived, " + std::to_string(needed) + " expected for " +
               std::to_string(format_.width) + " x " + std::to_string(format_.height);
    }
    return {};
}

// The bare reason is kept in lastDrop_ so that FollowFormatChange can quote it in its own message.
// dropping_ stays set until a good frame is read or the driver is opened again.
void V4l2Driver::Drop(const std::string& why) {
    ++droppedFrames_;
    dropping_ = true;
    lastDrop_ = why;
    lastError_ = path_ + ": frame dropped: " + why;
}

// Dequeues every filled buffer, keeping only the newest usable one; the
// others go straight back to the device. False when the device failed.
bool V4l2Driver::TakeNewest(v4l2_buffer& newest, bool& have) {
    // Bounded: a camera refilling buffers as fast as they go back must not
    // keep the loop going.
    for (size_t taken = 0; taken < buffers_.size(); ++taken) {
        v4l2_buffer b{};
        b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        b.memory = V4L2_MEMORY_MMAP;
        const int e = device_->DQBuf(b);
        // The device is non-blocking, so EAGAIN just means that no filled buffer is left; `have`
        // tells whether one was found.
        if (e == EAGAIN) return true;
        if (e) return Fail(e, "");
        if (b.index >= buffers_.size()) {
            // Which buffer this was is unknown, so it cannot go back; a new
            // stream queues every buffer again.
            Drop("the camera returned buffer " + std::to_string(b.index) + " of " +
                 std::to_string(buffers_.size()));
            restartStream_ = true;
            return true;
        }
        const std::string problem = FrameProblem(b);
        if (!problem.empty()) {
            Drop(problem);
            Requeue(b);
            if (gone_) return false;
            continue;
        }
        // At most one good buffer is held back. If buffers 0, 1 and 2 are filled in that order, 0
        // goes back when 1 arrives and 1 when 2 arrives, leaving 2 as the newest.
        if (have) {
            Requeue(newest);
            if (gone_) return false;
        }
        newest = b;
        have = true;
    }
    return true;
}

bool V4l2Driver::FollowFormatChange() {
    v4l2_format now{};
    now.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (int e = device_->GetFmt(now)) return Fail(e, "");
    const v4l2_pix_format& p = now.fmt.pix;
    if (p.width == stated_.width && p.height == stated_.height && p.pixelformat == stated_.pixelformat &&
        p.bytesperline == stated_.bytesperline)
        return true;  // the format stands: the frames were the camera's fault
    // The mapped buffers were sized for the old format, so they are released before the new one is
    // adopted.
    StopStreaming();
    const v4l2_pix_format before = pix_, statedBefore = stated_;
    const CaptureFormat formatBefore = format_;
    if (!Adopt(p)) {
        pix_ = before;
        stated_ = statedBefore;
        format_ = formatBefore;
        return false;
    }
    if (!StartStreaming()) return false;
    // Left as a notice although the change succeeded. ReadFrame still returns false this time, and
    // the text stands until a good frame clears it.
    lastError_ = path_ + ": the camera changed its frame size to " + std::to_string(format_.width) + " x " +
                 std::to_string(format_.height) + " (" + lastDrop_ + ")";
    return true;
}

// Takes the newest waiting frame, or waits once for up to kFrameWaitMs, and writes to dst only
// when a usable frame was found. False covers both a failure and a plain timeout; a timeout sets
// no error text of its own.
bool V4l2Driver::ReadFrame(uint8_t* dst, size_t size) {
    if (!open_ || gone_ || !dst || size < format_.FrameBytes()) return false;
    // SetFormat and the source dialog can leave the stream stopped; it is started again here.
    if (!streaming_ && !StartStreaming()) return false;
    v4l2_buffer newest{};
    bool have = false;
    bool ok = TakeNewest(newest, have);
    if (ok && !have && !restartStream_ && !checkFormat_) {
        const int p = device_->Poll(kFrameWaitMs);
        if (p < 0) return Fail(-p, "");
        if (p == 0) return false;
        ok = TakeNewest(newest, have);
    }
    if (!ok || gone_) {
        // A frame already in hand goes back even on failure, otherwise the device would have one
        // buffer fewer to fill.
        if (have && !gone_) Requeue(newest);
        return false;
    }
    if (restartStream_ || checkFormat_) {
        // The frame in hand may be of the old size or stream: the next one
        // is taken from the stream as it now is.
        const bool restart = restartStream_, check = checkFormat_;
        // Cleared before acting, so one bad frame causes one check or restart; another bad frame
        // raises the flags again.
        restartStream_ = checkFormat_ = false;
        if (have) Requeue(newest);
        if (gone_) return false;
        if (check && !FollowFormatChange()) return false;
        if (restart) {
            const std::string why = lastError_;
            StopStreaming();
            if (StartStreaming()) lastError_ = why;
        }
        return false;
    }
    if (!have) return false;
    const Mapped& m = buffers_[newest.index];
    // The conversion has to finish before Requeue: once queued, the buffer may be overwritten by
    // the camera, and a failed requeue can unmap it and invalidate `m`.
    const bool converted = ConvertToBottomUp(pix_.pixelformat, static_cast<const uint8_t*>(m.start),
                                             newest.bytesused, pix_.bytesperline, format_.width, format_.height,
                                             dst, format_.bitsPerPixel);
    Requeue(newest);
    if (!converted || gone_) return false;
    lastError_.clear();
    dropping_ = false;
    return true;
}

// Only the size comes from the dialog; the depth stays as it was. False means cancelled or
// refused.
bool V4l2Driver::ShowFormatDialog(QWidget* parent) {
    if (!open_ || gone_) return false;
    V4l2FormatDialog dialog(*device_, format_.width, format_.height, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    CaptureFormat f = format_;
    f.width = dialog.ChosenWidth();
    f.height = dialog.ChosenHeight();
    return SetFormat(f);
}

// The dialog receives a callback that stops the stream and frees its buffers; the next ReadFrame
// starts it again. The result is true however the dialog was closed.
bool V4l2Driver::ShowSourceDialog(QWidget* parent) {
    if (!open_ || gone_) return false;
    V4l2SourceDialog dialog(*device_, parent, [this] { StopStreaming(); });
    dialog.exec();
    return true;
}
