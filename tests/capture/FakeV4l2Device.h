// A fake UVC-like camera behind the V4L2 device seam: discrete frame sizes
// with nearest-size adjustment, YUYV (or already converted BGR24) frames,
// controls, inputs, a busy mode and an unplug that answers ENODEV; and the
// ways a camera's frames can fail to match its format.
#pragma once

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "capture/v4l2/V4l2Device.h"

struct FakeFormat {
    uint32_t fourcc;
    std::string description;
    uint32_t flags = 0;  // V4L2_FMT_FLAG_EMULATED for what libv4l2 adds
};

struct FakeControl {
    v4l2_queryctrl query{};
    int value = 0;
    std::vector<std::string> menu;  // menu item names by index ("" = a hole)
};

// The camera's state; the test keeps it while the driver owns the device.
struct FakeCamera {
    std::string card = "Fake UVC Camera";
    std::string driver = "uvcvideo";
    uint32_t version = 0x060100;
    uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // What S_FMT falls back to for a format it does not have: the first entry
    // (a raw UVC camera gives YUYV when asked for BGR24).
    std::vector<FakeFormat> formats = {{V4L2_PIX_FMT_YUYV, "YUYV 4:2:2"}, {V4L2_PIX_FMT_MJPEG, "Motion-JPEG"}};
    std::vector<std::pair<uint32_t, uint32_t>> sizes = {{160, 120}, {320, 240}, {640, 480}, {1280, 720}};
    uint32_t stridePadding = 0;  // bytes after each row
    int openError = 0;           // errno of Open
    bool busy = false;           // another program streams: S_FMT and REQBUFS answer EBUSY
    int vanishAfterFrames = -1;  // unplugged once this many frames were dequeued
    bool alwaysReady = false;    // a new frame waits at every DQBUF
    bool fillFrames = true;      // write each frame's pattern (off for benchmarks)
    // Frames that do not match the format (-1 / 0: as a sound camera).
    int64_t bytesUsed = -1;        // what DQBUF says was filled
    int64_t bufferLength = -1;     // what QUERYBUF says a buffer holds
    int64_t bytesPerLine = -1;     // what G_FMT and S_FMT say a row holds
    int errorFrames = 0;           // so many next frames come flagged ERROR
    int strayIndexFrames = 0;      // so many next frames name a buffer that does not exist
    std::vector<FakeControl> controls;
    std::vector<std::string> inputs = {"Camera 1"};
    int input = 0;

    // State.
    bool open = false;
    bool gone = false;
    bool streaming = false;
    int pending = 0;        // frames the sensor has taken, not yet dequeued
    int framesDequeued = 0;
    int frameNumber = 0;    // number of the last frame written
    int mappings = 0;
    int sFmtCalls = 0;
    int lastPollTimeout = -1;
    v4l2_pix_format pix{};
    struct Buffer {
        std::vector<uint8_t> bytes;
        bool queued = false;
    };
    std::vector<Buffer> buffers;
    std::deque<uint32_t> queue;

    static constexpr uint32_t kOffsetStep = 1u << 24;

    FakeCamera() {
        pix.width = 640;
        pix.height = 480;
        pix.pixelformat = formats[0].fourcc;
        Settle(pix);
    }

    void DeliverFrames(int n) { pending += n; }
    void Unplug() { gone = true; }
    // The source switched to another size while streaming (a new resolution
    // at the input): frames come at that size in the buffers already given.
    void ChangeSource(uint32_t width, uint32_t height) {
        if (std::find(sizes.begin(), sizes.end(), std::make_pair(width, height)) == sizes.end())
            sizes.emplace_back(width, height);
        pix.width = width;
        pix.height = height;
        Settle(pix);
    }
    // The format as the camera states it, with any bogus row length.
    v4l2_pix_format Stated() const {
        v4l2_pix_format p = pix;
        if (bytesPerLine >= 0) p.bytesperline = uint32_t(bytesPerLine);
        return p;
    }

    void AddIntegerControl(uint32_t id, const char* name, int min, int max, int step, int def) {
        FakeControl c;
        c.query.id = id;
        c.query.type = V4L2_CTRL_TYPE_INTEGER;
        std::snprintf(reinterpret_cast<char*>(c.query.name), sizeof c.query.name, "%s", name);
        c.query.minimum = min;
        c.query.maximum = max;
        c.query.step = step;
        c.query.default_value = def;
        c.value = def;
        controls.push_back(c);
    }
    void AddControl(uint32_t id, uint32_t type, const char* name, int max, int def,
                    std::vector<std::string> menu = {}, uint32_t flags = 0) {
        FakeControl c;
        c.query.id = id;
        c.query.type = type;
        std::snprintf(reinterpret_cast<char*>(c.query.name), sizeof c.query.name, "%s", name);
        c.query.minimum = 0;
        c.query.maximum = max;
        c.query.step = 1;
        c.query.default_value = def;
        c.query.flags = flags;
        c.value = def;
        c.menu = std::move(menu);
        controls.push_back(c);
    }
    FakeControl* Control(uint32_t id) {
        for (FakeControl& c : controls)
            if (c.query.id == id) return &c;
        return nullptr;
    }

    // Top-down pattern of frame k: BGR24 pixel (x, y) = (x + k, y, k);
    // YUYV: luma x + y + k over grey chroma.
    void Fill(std::vector<uint8_t>& bytes, int k) const {
        const uint32_t stride = pix.bytesperline;
        if (bytes.size() < size_t(stride) * pix.height) return;  // buffers of a smaller size
        for (uint32_t y = 0; y < pix.height; ++y) {
            uint8_t* row = bytes.data() + size_t(y) * stride;
            if (pix.pixelformat == V4L2_PIX_FMT_YUYV) {
                for (uint32_t x = 0; x < pix.width; ++x) {
                    row[2 * x] = uint8_t(16 + (x + y + uint32_t(k)) % 220);
                    row[2 * x + 1] = (x & 1) ? uint8_t(128 + (y % 100)) : uint8_t(128 - (x % 100));
                }
            } else {
                for (uint32_t x = 0; x < pix.width; ++x) {
                    row[3 * x] = uint8_t(x + uint32_t(k));
                    row[3 * x + 1] = uint8_t(y);
                    row[3 * x + 2] = uint8_t(k);
                }
            }
        }
    }

    // The uvcvideo rule: the frame size with the least area outside the
    // overlap of request and candidate.
    void Settle(v4l2_pix_format& p) const {
        bool known = false;
        for (const FakeFormat& f : formats) known = known || f.fourcc == p.pixelformat;
        if (!known) p.pixelformat = formats[0].fourcc;
        uint64_t best = UINT64_MAX;
        std::pair<uint32_t, uint32_t> chosen = sizes[0];
        for (auto [w, h] : sizes) {
            const uint64_t overlap = uint64_t(std::min(w, p.width)) * std::min(h, p.height);
            const uint64_t d = uint64_t(w) * h + uint64_t(p.width) * p.height - 2 * overlap;
            if (d < best) {
                best = d;
                chosen = {w, h};
            }
        }
        p.width = chosen.first;
        p.height = chosen.second;
        p.field = V4L2_FIELD_NONE;
        const uint32_t bpp = p.pixelformat == V4L2_PIX_FMT_YUYV ? 2 : 3;
        p.bytesperline = p.width * bpp + stridePadding;
        p.sizeimage = p.bytesperline * p.height;
    }
};

class FakeV4l2Device final : public V4l2Device {
public:
    explicit FakeV4l2Device(std::shared_ptr<FakeCamera> camera) : c_(std::move(camera)) {}

    int Open(const std::string&) override {
        if (c_->gone) return ENODEV;
        if (c_->openError) return c_->openError;
        c_->open = true;
        return 0;
    }
    void Close() override {
        if (c_->open && !c_->gone) Release();
        c_->open = false;
    }
    bool IsOpen() const override { return c_->open; }

    int QueryCap(v4l2_capability& cap) override {
        if (int e = Check()) return e;
        cap = {};
        std::snprintf(reinterpret_cast<char*>(cap.card), sizeof cap.card, "%s", c_->card.c_str());
        std::snprintf(reinterpret_cast<char*>(cap.driver), sizeof cap.driver, "%s", c_->driver.c_str());
        cap.version = c_->version;
        cap.device_caps = c_->caps;
        cap.capabilities = c_->caps | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    int EnumFmt(v4l2_fmtdesc& d) override {
        if (int e = Check()) return e;
        if (d.index >= c_->formats.size()) return EINVAL;
        const FakeFormat& f = c_->formats[d.index];
        d.pixelformat = f.fourcc;
        d.flags = f.flags;
        std::snprintf(reinterpret_cast<char*>(d.description), sizeof d.description, "%s", f.description.c_str());
        return 0;
    }
    int EnumFrameSizes(v4l2_frmsizeenum& s) override {
        if (int e = Check()) return e;
        if (s.index >= c_->sizes.size()) return EINVAL;
        s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s.discrete.width = c_->sizes[s.index].first;
        s.discrete.height = c_->sizes[s.index].second;
        return 0;
    }
    int GetFmt(v4l2_format& f) override {
        if (int e = Check()) return e;
        f.fmt.pix = c_->Stated();
        return 0;
    }
    int SetFmt(v4l2_format& f) override {
        if (int e = Check()) return e;
        ++c_->sFmtCalls;
        if (c_->busy || !c_->buffers.empty()) return EBUSY;
        c_->Settle(f.fmt.pix);
        c_->pix = f.fmt.pix;
        f.fmt.pix = c_->Stated();
        return 0;
    }
    int ReqBufs(v4l2_requestbuffers& r) override {
        if (int e = Check()) return e;
        if (r.count == 0) {
            if (c_->streaming || c_->mappings) return EBUSY;
            c_->buffers.clear();
            c_->queue.clear();
            return 0;
        }
        if (c_->busy || !c_->buffers.empty()) return EBUSY;
        r.count = std::min<uint32_t>(r.count, 4);
        c_->buffers.resize(r.count);
        for (auto& b : c_->buffers) {
            b.bytes.assign(c_->pix.sizeimage, 0);
            c_->Fill(b.bytes, 0);
        }
        return 0;
    }
    int QueryBuf(v4l2_buffer& b) override {
        if (int e = Check()) return e;
        if (b.index >= c_->buffers.size()) return EINVAL;
        b.length = c_->bufferLength >= 0 ? uint32_t(c_->bufferLength) : c_->pix.sizeimage;
        b.m.offset = b.index * FakeCamera::kOffsetStep;
        return 0;
    }
    int QBuf(v4l2_buffer& b) override {
        if (int e = Check()) return e;
        if (b.index >= c_->buffers.size() || c_->buffers[b.index].queued) return EINVAL;
        c_->buffers[b.index].queued = true;
        c_->queue.push_back(b.index);
        return 0;
    }
    int DQBuf(v4l2_buffer& b) override {
        if (int e = Check()) return e;
        if (!c_->streaming) return EINVAL;
        if ((c_->pending <= 0 && !c_->alwaysReady) || c_->queue.empty()) return EAGAIN;
        if (c_->vanishAfterFrames >= 0 && c_->framesDequeued >= c_->vanishAfterFrames) {
            c_->gone = true;
            return ENODEV;
        }
        const uint32_t index = c_->queue.front();
        c_->queue.pop_front();
        c_->buffers[index].queued = false;
        if (c_->pending > 0) --c_->pending;
        ++c_->framesDequeued;
        ++c_->frameNumber;
        if (c_->fillFrames) c_->Fill(c_->buffers[index].bytes, c_->frameNumber);
        b.index = index;
        b.bytesused = c_->bytesUsed >= 0 ? uint32_t(c_->bytesUsed) : c_->pix.sizeimage;
        b.flags = V4L2_BUF_FLAG_DONE;
        b.sequence = uint32_t(c_->frameNumber);
        if (c_->errorFrames > 0) {
            --c_->errorFrames;
            b.flags |= V4L2_BUF_FLAG_ERROR;
        }
        if (c_->strayIndexFrames > 0) {  // the real buffer stays out of the queue
            --c_->strayIndexFrames;
            b.index = uint32_t(c_->buffers.size()) + 16;
        }
        return 0;
    }
    int StreamOn(uint32_t) override {
        if (int e = Check()) return e;
        if (c_->buffers.empty()) return EINVAL;
        c_->streaming = true;
        return 0;
    }
    int StreamOff(uint32_t) override {
        if (int e = Check()) return e;
        c_->streaming = false;
        for (auto& b : c_->buffers) b.queued = false;
        c_->queue.clear();
        return 0;
    }
    int QueryCtrl(v4l2_queryctrl& q) override {
        if (int e = Check()) return e;
        if (q.id & V4L2_CTRL_FLAG_NEXT_CTRL) {
            const uint32_t after = q.id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
            const FakeControl* next = nullptr;
            for (const FakeControl& c : c_->controls)
                if (c.query.id > after && (!next || c.query.id < next->query.id)) next = &c;
            if (!next) return EINVAL;
            q = next->query;
            return 0;
        }
        const FakeControl* c = c_->Control(q.id);
        if (!c) return EINVAL;
        q = c->query;
        return 0;
    }
    int QueryMenu(v4l2_querymenu& m) override {
        if (int e = Check()) return e;
        const FakeControl* c = c_->Control(m.id);
        if (!c || m.index >= c->menu.size() || c->menu[m.index].empty()) return EINVAL;
        std::snprintf(reinterpret_cast<char*>(m.name), sizeof m.name, "%s", c->menu[m.index].c_str());
        return 0;
    }
    int GetCtrl(v4l2_control& ctl) override {
        if (int e = Check()) return e;
        const FakeControl* c = c_->Control(ctl.id);
        if (!c) return EINVAL;
        ctl.value = c->value;
        return 0;
    }
    int SetCtrl(v4l2_control& ctl) override {
        if (int e = Check()) return e;
        FakeControl* c = c_->Control(ctl.id);
        if (!c) return EINVAL;
        if (ctl.value < c->query.minimum || ctl.value > c->query.maximum) return ERANGE;
        c->value = ctl.value;
        return 0;
    }
    int EnumInput(v4l2_input& in) override {
        if (int e = Check()) return e;
        if (in.index >= c_->inputs.size()) return EINVAL;
        std::snprintf(reinterpret_cast<char*>(in.name), sizeof in.name, "%s", c_->inputs[in.index].c_str());
        in.type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    int GetInput(int& index) override {
        if (int e = Check()) return e;
        index = c_->input;
        return 0;
    }
    int SetInput(int& index) override {
        if (int e = Check()) return e;
        if (c_->streaming) return EBUSY;
        if (index < 0 || index >= int(c_->inputs.size())) return EINVAL;
        c_->input = index;
        return 0;
    }
    void* Mmap(size_t length, int64_t offset) override {
        if (!c_->open || c_->gone) return nullptr;
        const uint64_t index = uint64_t(offset) / FakeCamera::kOffsetStep;
        if (index >= c_->buffers.size() || length > c_->buffers[index].bytes.size()) return nullptr;
        ++c_->mappings;
        return c_->buffers[index].bytes.data();
    }
    void Munmap(void* start, size_t) override {
        if (start) --c_->mappings;
    }
    int Poll(int timeoutMs) override {
        c_->lastPollTimeout = timeoutMs;
        if (!c_->open) return -EBADF;
        if (c_->gone) return 1;  // POLLERR: DQBUF tells
        return (c_->pending > 0 || c_->alwaysReady) && !c_->queue.empty() ? 1 : 0;
    }

private:
    int Check() const {
        if (!c_->open) return EBADF;
        return c_->gone ? ENODEV : 0;
    }
    // Closing the last handle frees the buffers, as the kernel does.
    void Release() {
        c_->streaming = false;
        c_->queue.clear();
        if (c_->mappings == 0) c_->buffers.clear();
    }

    std::shared_ptr<FakeCamera> c_;
};
