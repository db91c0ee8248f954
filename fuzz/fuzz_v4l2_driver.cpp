// The V4L2 driver over a camera whose every answer may be hostile: the fake
// camera of the tests, with errors, formats, buffer sizes, indices, byte
// counts and flags bent by the input. Frames are read into buffers of
// exactly the size the driver states, so any write past them is caught.
#include <cerrno>
#include <memory>
#include <vector>

#include "FakeV4l2Device.h"
#include "FuzzInput.h"
#include "capture/v4l2/V4l2Driver.h"

namespace {

// Plays a sequence of driver calls against a fake camera whose answers are bent on the way back.
// HostileDevice forwards to FakeV4l2Device, then Answer may turn a success into an error and Bend
// may alter a returned format. The step loop and the wrapper draw from the same FuzzInput, so a
// byte spent on an answer shifts the steps after it. They also share the FakeCamera, which lets
// the loop change the source or queue frames behind the driver's back. Once the input is used up,
// OneIn stays false and the bending stops.
class HostileDevice final : public V4l2Device {
public:
    HostileDevice(std::shared_ptr<FakeCamera> camera, FuzzInput& in) : fake_(std::move(camera)), in_(in) {}

    int Open(const std::string& path) override { return Err() ? Err() : fake_.Open(path); }
    void Close() override { fake_.Close(); }
    bool IsOpen() const override { return fake_.IsOpen(); }
    int QueryCap(v4l2_capability& c) override { return Answer(fake_.QueryCap(c)); }
    int EnumFmt(v4l2_fmtdesc& d) override { return Answer(fake_.EnumFmt(d)); }
    int EnumFrameSizes(v4l2_frmsizeenum& s) override { return Answer(fake_.EnumFrameSizes(s)); }
    int GetFmt(v4l2_format& f) override { return Bend(Answer(fake_.GetFmt(f)), f); }
    int SetFmt(v4l2_format& f) override { return Bend(Answer(fake_.SetFmt(f)), f); }
    int ReqBufs(v4l2_requestbuffers& r) override {
        const int e = Answer(fake_.ReqBufs(r));
        if (!e && in_.OneIn(8)) r.count = in_.Pick(8);  // more or fewer than were made
        return e;
    }
    int QueryBuf(v4l2_buffer& b) override {
        const int e = Answer(fake_.QueryBuf(b));
        // Either any 32-bit length or the true one divided by 1 to 8: 57600 can shrink to 7200.
        if (!e && in_.OneIn(6)) b.length = in_.OneIn(2) ? in_.U32() : b.length / (1 + in_.Pick(8));
        return e;
    }
    int QBuf(v4l2_buffer& b) override { return Answer(fake_.QBuf(b)); }
    int DQBuf(v4l2_buffer& b) override {
        const int e = Answer(fake_.DQBuf(b));
        // A failed call is passed on untouched; the fields below are bent only when a buffer was
        // really dequeued.
        if (e) return e;
        // The fake has already handed out its buffer, so only the index the driver sees is wrong;
        // index + 1 can point just past the last buffer.
        if (in_.OneIn(6)) b.index = in_.OneIn(2) ? in_.U32() : b.index + 1;
        if (in_.OneIn(5)) b.bytesused = in_.OneIn(2) ? in_.U32() : b.bytesused / (1 + in_.Pick(4));
        // Flipping works both ways: a good frame is marked as broken, or a broken one passes as
        // good.
        if (in_.OneIn(6)) b.flags ^= V4L2_BUF_FLAG_ERROR;
        return 0;
    }
    int StreamOn(uint32_t t) override { return Answer(fake_.StreamOn(t)); }
    int StreamOff(uint32_t t) override { return Answer(fake_.StreamOff(t)); }
    int QueryCtrl(v4l2_queryctrl& q) override { return Answer(fake_.QueryCtrl(q)); }
    int QueryMenu(v4l2_querymenu& m) override { return Answer(fake_.QueryMenu(m)); }
    int GetCtrl(v4l2_control& c) override { return Answer(fake_.GetCtrl(c)); }
    int SetCtrl(v4l2_control& c) override { return Answer(fake_.SetCtrl(c)); }
    int EnumInput(v4l2_input& i) override { return Answer(fake_.EnumInput(i)); }
    int GetInput(int& i) override { return Answer(fake_.GetInput(i)); }
    int SetInput(int& i) override { return Answer(fake_.SetInput(i)); }
    // The mapping is the fake's: a real mmap of a length maps that length.
    void* Mmap(size_t length, int64_t offset) override { return in_.OneIn(16) ? nullptr : fake_.Mmap(length, offset); }
    void Munmap(void* start, size_t length) override { fake_.Munmap(start, length); }
    int Poll(int timeoutMs) override {
        // The fake is polled first even when its answer is then replaced. Failure here is a
        // negative errno, unlike the positive codes of the other calls.
        const int p = fake_.Poll(timeoutMs);
        if (!in_.OneIn(8)) return p;
        switch (in_.Pick(3)) {
        case 0: return -EIO;
        case 1: return 0;   // nothing, though something waits
        default: return 1;  // something, though nothing waits
        }
    }

private:
    int Err() {
        static constexpr int kErrors[] = {EINVAL, EAGAIN, EIO, EBUSY, ENODEV, ENOMEM, EPIPE, ENOSPC};
        // Pick(8) must match the number of entries in kErrors.
        return in_.OneIn(12) ? kErrors[in_.Pick(8)] : 0;
    }
    int Answer(int e) {
        if (e) return e;
        // The fake has already carried out the call, so an error made up here leaves the driver
        // and the camera disagreeing: StreamOn can report failure while the camera streams.
        return Err();
    }
    int Bend(int e, v4l2_format& f) {
        // An error is returned as it is; otherwise about one answer in four gets one of its five
        // fields replaced, in the caller's struct only.
        if (e || !in_.OneIn(4)) return e;
        v4l2_pix_format& p = f.fmt.pix;
        switch (in_.Pick(5)) {
        case 0: p.width = in_.U16(); break;
        case 1: p.height = in_.U16(); break;
        case 2: p.bytesperline = in_.OneIn(2) ? in_.U32() : in_.U16(); break;
        case 3: p.pixelformat = in_.OneIn(2) ? V4L2_PIX_FMT_RGB24 : in_.U32(); break;
        default: p.sizeimage = in_.U32(); break;
        }
        return 0;
    }

    FakeV4l2Device fake_;
    FuzzInput& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    auto camera = std::make_shared<FakeCamera>();
    // For about half the inputs the camera offers nothing but an emulated format.
    if (in.OneIn(2)) camera->formats = {{V4L2_PIX_FMT_BGR24, "BGR3", V4L2_FMT_FLAG_EMULATED}};
    // Has to follow the line above, which may replace the format list.
    camera->pix.pixelformat = camera->formats[0].fourcc;
    camera->stridePadding = in.Pick(8);
    // Two ordinary sizes and one odd one, from 1 x 1 to 40 x 30; the + 1u keeps a side from being
    // 0.
    camera->sizes = {{160, 120}, {320, 240}, {in.Pick(40) + 1u, in.Pick(30) + 1u}};
    camera->pix.width = 160;
    camera->pix.height = 120;
    camera->Settle(camera->pix);
    v4l2_capability cap{};
    cap.capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // The driver owns the wrapper, while the camera stays shared so that the loop can still reach
    // it.
    V4l2Driver driver("/dev/video0", std::make_unique<HostileDevice>(camera, in), cap);

    std::vector<uint8_t> frame;
    // Past its end the input reads as 0, which would pick Open again and again, so the loop stops
    // there, and after 24 steps at the latest.
    for (int step = 0; step < 24 && !in.Exhausted(); ++step) {
        switch (in.Pick(8)) {
        case 0: driver.Open(); break;
        case 1: driver.Close(); break;
        case 2: {
            static constexpr int kBits[] = {24, 32, 16, 8};
            driver.SetFormat({static_cast<int32_t>(in.Pick(400)), static_cast<int32_t>(in.Pick(300)), kBits[in.Pick(4)], 0});
            break;
        }
        case 3: {
            const auto& s = camera->sizes[in.Pick(3)];
            // The source changes only under a running stream, so the driver meets a new size in
            // the middle of capture.
            if (camera->open && camera->streaming) camera->ChangeSource(s.first, s.second);
            break;
        }
        case 4: camera->errorFrames += in.Pick(3); break;
        // Values 5 to 7 land here, so reading a frame is the likeliest step.
        default: {
            camera->DeliverFrames(1 + static_cast<int>(in.Pick(3)));
            // Sized anew for each read, because the steps before it may have changed the driver's
            // format.
            frame.assign(driver.Format().FrameBytes(), 0);
            driver.ReadFrame(frame.data(), frame.size());
            break;
        }
        }
    }
    // The steps can end with the driver open or closed, so Close also runs on one that is already
    // closed.
    driver.Close();
    return 0;
}
