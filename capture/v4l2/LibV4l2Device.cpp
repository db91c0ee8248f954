// The real V4L2 device: every call goes through libv4l2.
#include <fcntl.h>
#include <libv4l2.h>
#include <poll.h>
#include <sys/mman.h>

#include <cerrno>

#include "capture/v4l2/V4l2Device.h"

namespace {

// Owns one libv4l2 descriptor and forwards each device call to it. The ioctl wrappers and Open
// return 0 or a positive errno, whereas Poll returns a negative errno, 0 on timeout or 1 when the
// device has something to report. A descriptor of -1 means closed, and calls then fail without
// reaching the library.
class LibV4l2Device final : public V4l2Device {
public:
    ~LibV4l2Device() override { Close(); }

    int Open(const std::string& path) override {
        Close();
        // With O_NONBLOCK, DQBuf answers EAGAIN instead of waiting when no frame is ready, so
        // callers wait in Poll first.
        fd_ = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        return fd_ < 0 ? errno : 0;
    }
    void Close() override {
        if (fd_ >= 0) v4l2_close(fd_);
        fd_ = -1;
    }
    bool IsOpen() const override { return fd_ >= 0; }

    int QueryCap(v4l2_capability& cap) override { return Ioctl(VIDIOC_QUERYCAP, &cap); }
    int EnumFmt(v4l2_fmtdesc& desc) override { return Ioctl(VIDIOC_ENUM_FMT, &desc); }
    int EnumFrameSizes(v4l2_frmsizeenum& size) override { return Ioctl(VIDIOC_ENUM_FRAMESIZES, &size); }
    int GetFmt(v4l2_format& format) override { return Ioctl(VIDIOC_G_FMT, &format); }
    int SetFmt(v4l2_format& format) override { return Ioctl(VIDIOC_S_FMT, &format); }
    int ReqBufs(v4l2_requestbuffers& request) override { return Ioctl(VIDIOC_REQBUFS, &request); }
    int QueryBuf(v4l2_buffer& buffer) override { return Ioctl(VIDIOC_QUERYBUF, &buffer); }
    int QBuf(v4l2_buffer& buffer) override { return Ioctl(VIDIOC_QBUF, &buffer); }
    int DQBuf(v4l2_buffer& buffer) override { return Ioctl(VIDIOC_DQBUF, &buffer); }
    int StreamOn(uint32_t type) override {
        // The stream ioctls take a pointer to an int, hence the local copy.
        int t = static_cast<int>(type);
        return Ioctl(VIDIOC_STREAMON, &t);
    }
    int StreamOff(uint32_t type) override {
        int t = static_cast<int>(type);
        return Ioctl(VIDIOC_STREAMOFF, &t);
    }
    int QueryCtrl(v4l2_queryctrl& control) override { return Ioctl(VIDIOC_QUERYCTRL, &control); }
    int QueryMenu(v4l2_querymenu& item) override { return Ioctl(VIDIOC_QUERYMENU, &item); }
    int GetCtrl(v4l2_control& control) override { return Ioctl(VIDIOC_G_CTRL, &control); }
    int SetCtrl(v4l2_control& control) override { return Ioctl(VIDIOC_S_CTRL, &control); }
    int EnumInput(v4l2_input& input) override { return Ioctl(VIDIOC_ENUMINPUT, &input); }
    int GetInput(int& index) override { return Ioctl(VIDIOC_G_INPUT, &index); }
    int SetInput(int& index) override { return Ioctl(VIDIOC_S_INPUT, &index); }

    void* Mmap(size_t length, int64_t offset) override {
        if (fd_ < 0) return nullptr;
        void* p = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, offset);
        // mmap reports failure as MAP_FAILED, which is not null; callers need to test only for
        // null.
        return p == MAP_FAILED ? nullptr : p;
    }
    void Munmap(void* start, size_t length) override {
        if (start) v4l2_munmap(start, length);
    }

    int Poll(int timeoutMs) override {
        if (fd_ < 0) return -EBADF;
        pollfd p{fd_, POLLIN, 0};
        for (;;) {
            int n = poll(&p, 1, timeoutMs);
            // A signal restarts the wait with the full timeout, so the total can exceed timeoutMs.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -errno;
            if (n == 0) return 0;
            // POLLERR also comes from a camera that has vanished: DQBUF then
            // says what went wrong.
            return 1;
        }
    }

private:
    // Repeats a call interrupted by a signal and passes on any other error, EAGAIN included. errno
    // is read straight after the failed call, before anything can overwrite it.
    int Ioctl(unsigned long request, void* arg) {
        if (fd_ < 0) return EBADF;
        for (;;) {
            if (v4l2_ioctl(fd_, request, arg) >= 0) return 0;
            if (errno != EINTR) return errno;
        }
    }

    int fd_ = -1;
};

}  // namespace

// The device starts closed; callers see only the V4l2Device interface and must call Open first.
std::unique_ptr<V4l2Device> MakeLibV4l2Device() { return std::make_unique<LibV4l2Device>(); }
