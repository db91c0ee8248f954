// The seam between the V4L2 driver and a device: one method per ioctl, plus
// open, close, mmap and poll. The real device goes through libv4l2; tests put
// a fake camera behind it.
#pragma once

#include <linux/videodev2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Every method that talks to the device returns 0 on success or the errno
// value of the failure (EAGAIN, ENODEV, EBUSY, EINVAL...), never -1.
class V4l2Device {
public:
    virtual ~V4l2Device() = default;

    // Opens the node read-write and non-blocking.
    virtual int Open(const std::string& path) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual int QueryCap(v4l2_capability& cap) = 0;
    virtual int EnumFmt(v4l2_fmtdesc& desc) = 0;
    virtual int EnumFrameSizes(v4l2_frmsizeenum& size) = 0;
    virtual int GetFmt(v4l2_format& format) = 0;
    virtual int SetFmt(v4l2_format& format) = 0;
    virtual int ReqBufs(v4l2_requestbuffers& request) = 0;
    virtual int QueryBuf(v4l2_buffer& buffer) = 0;
    virtual int QBuf(v4l2_buffer& buffer) = 0;
    virtual int DQBuf(v4l2_buffer& buffer) = 0;
    virtual int StreamOn(uint32_t type) = 0;
    virtual int StreamOff(uint32_t type) = 0;
    virtual int QueryCtrl(v4l2_queryctrl& control) = 0;
    virtual int QueryMenu(v4l2_querymenu& item) = 0;
    virtual int GetCtrl(v4l2_control& control) = 0;
    virtual int SetCtrl(v4l2_control& control) = 0;
    virtual int EnumInput(v4l2_input& input) = 0;
    virtual int GetInput(int& index) = 0;
    virtual int SetInput(int& index) = 0;

    // Maps a buffer of QUERYBUF's length at its offset; nullptr on failure.
    virtual void* Mmap(size_t length, int64_t offset) = 0;
    virtual void Munmap(void* start, size_t length) = 0;

    // Waits up to timeoutMs for a filled buffer: 1 when DQBUF has something
    // to say (a buffer, or an error such as ENODEV), 0 on timeout, the errno
    // value negated when polling itself failed.
    virtual int Poll(int timeoutMs) = 0;
};

// The device as the system has it, through libv4l2 (which converts every
// camera's native format to the BGR24 the driver asks for).
std::unique_ptr<V4l2Device> MakeLibV4l2Device();
