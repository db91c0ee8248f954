// A V4L2 camera as a capture driver: mmap streaming, the newest frame copied
// bottom-up, BGR24 asked of libv4l2, 32 bits made from 24 here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureDriver.h"
#include "capture/v4l2/V4l2Device.h"

class V4l2Driver final : public CaptureDriver {
public:
    // `cap` is what QUERYCAP said when the node was listed; the device is
    // closed and opened again by Open.
    V4l2Driver(std::string path, std::unique_ptr<V4l2Device> device, const v4l2_capability& cap);
    ~V4l2Driver() override;

    std::string Name() const override { return name_; }
    std::string Version() const override { return version_; }
    const std::string& Path() const { return path_; }

    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return open_; }

    CaptureFormat Format() const override { return format_; }
    bool SetFormat(const CaptureFormat& requested) override;
    bool ReadFrame(uint8_t* dst, size_t size) override;
    bool IsGone() const override { return gone_; }

    bool HasFormatDialog() const override { return true; }
    bool HasSourceDialog() const override { return true; }
    bool ShowFormatDialog(QWidget* parent) override;
    bool ShowSourceDialog(QWidget* parent) override;

    // Why the last Open, SetFormat or ReadFrame failed, for the user; also
    // why frames are being dropped, until a good frame arrives.
    const std::string& LastError() const { return lastError_; }
    // Frames dropped since the driver was made because they did not match
    // the format: too short, empty, flagged damaged, or in a buffer the
    // driver never gave.
    uint64_t DroppedFrames() const { return droppedFrames_; }
    std::string FrameProblem() const override { return dropping_ ? lastError_ : std::string(); }

    // Longest a ReadFrame waits when no frame is waiting: about one frame
    // period of a slow camera, so a stalled camera never hangs the preview.
    static constexpr int kFrameWaitMs = 100;
    static constexpr unsigned kBufferCount = 4;

private:
    struct Mapped {
        void* start = nullptr;
        size_t length = 0;
    };

    bool Apply(int width, int height);  // S_FMT, read back into format_/pix_
    // Takes what the device stated as the format, when frames can be made of it.
    bool Adopt(const v4l2_pix_format& stated);
    bool StartStreaming();
    void StopStreaming();
    bool TakeNewest(v4l2_buffer& newest, bool& have);
    void Requeue(v4l2_buffer& buffer);
    // Why a dequeued buffer holds no usable frame; "" when it does.
    std::string FrameProblem(const v4l2_buffer& buffer);
    void Drop(const std::string& why);
    // After frames of the wrong size: the format read again, and the stream
    // restarted at the one the device now has.
    bool FollowFormatChange();
    size_t SourceBytes() const;
    // Records the errno of a failed call; ENODEV makes the driver gone.
    bool Fail(int err, const std::string& what);
    void MarkGone();

    std::string path_;
    std::unique_ptr<V4l2Device> device_;
    std::string name_;
    std::string version_;
    std::string lastError_;
    bool open_ = false;
    bool gone_ = false;
    bool streaming_ = false;
    CaptureFormat format_;
    v4l2_pix_format pix_{};     // what the device delivers
    v4l2_pix_format stated_{};  // the same as the device stated it
    std::vector<Mapped> buffers_;
    uint64_t droppedFrames_ = 0;
    std::string lastDrop_;  // why the last frame was dropped
    bool dropping_ = false; // no good frame since the last drop
    bool restartStream_ = false;  // a buffer went astray
    bool checkFormat_ = false;    // a frame did not fit the format
};

// Formats the kernel's packed version number: 0x060100 -> "6.1.0".
std::string V4l2VersionText(uint32_t version);

// True when QUERYCAP describes a node that captures video by streaming.
bool IsV4l2CaptureNode(const v4l2_capability& cap);

// The text of an errno value as a user reads it ("busy: another program is
// using it", ...), for messages about `path`.
std::string V4l2ErrorText(const std::string& path, int err);
