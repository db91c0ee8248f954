// Test rig for the capture window: scripted drivers behind a facility that
// records (and on demand refuses) every request, a fake clock, and the
// device summary reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ScriptedCaptureDriver.h"
#include "capture/AviCap.h"
#include "capture/CaptureFacility.h"
#include "capture/DriverFacility.h"

// Wraps a facility of scripted drivers in a recorder, then builds one capture window over it for
// each test. Apart from IsWindow, a request is logged before it is refused or forwarded, so a
// refused request still counts as made. Ownership of the drivers, the inner facility and the
// recorder moves into the installed facility, while the fixture keeps raw pointers to them, which
// Install replaces. A test calls Install, sets up the drivers, calls CreateWindow and then
// connects; Connect runs that whole sequence for one driver.
class RecordingFacility : public CaptureFacility {
public:
    explicit RecordingFacility(std::unique_ptr<DriverFacility> inner) : inner_(std::move(inner)) {}

    DriverFacility& Inner() { return *inner_; }
    std::vector<std::string> log;
    std::set<std::string> refused;  // requests answered 0 without reaching the facility

    // Empties the log and the argument lists together so their entries keep matching. Refusals
    // stay in force, and lastName, lastId and lastSequenceSetup keep their values.
    void Clear() {
        log.clear();
        connectIndexes.clear();
        sizes.clear();
        setFormatSizes.clear();
        frameCallbacks.clear();
        frameContexts.clear();
    }
    // Matches whole request names, so counting "GetVideoFormat" leaves out "GetVideoFormatSize".
    int Count(const std::string& request) const { return static_cast<int>(std::count(log.begin(), log.end(), request)); }

    CaptureWindowHandle CreateCaptureWindow(const char* name, uint32_t style, int x, int y, int w, int h,
                                            QWidget* parent, int id, QWidget* window) override {
        log.push_back("CreateCaptureWindow");
        // A null name is stored as empty, because building a std::string from a null pointer is
        // undefined.
        lastName = name ? name : "";
        lastId = id;
        // Failure here is a handle value and not an int 0, so this request cannot go through Pass.
        // The name and id are recorded even when it is refused.
        if (refused.count("CreateCaptureWindow")) return kNoCaptureWindow;
        return inner_->CreateCaptureWindow(name, style, x, y, w, h, parent, id, window);
    }
    // Logged but always forwarded: with no result to return, an entry in refused has no effect
    // here.
    void DestroyCaptureWindow(CaptureWindowHandle window) override {
        log.push_back("DestroyCaptureWindow");
        inner_->DestroyCaptureWindow(window);
    }
    bool IsWindow(CaptureWindowHandle window) const override { return inner_->IsWindow(window); }
    int GetDriverDescription(int index, char* name, int ns, char* version, int vs) override {
        return Pass("GetDriverDescription", [&] { return inner_->GetDriverDescription(index, name, ns, version, vs); });
    }
    int DriverConnect(CaptureWindowHandle w, int index) override {
        // Recorded ahead of Pass, so a refused attempt leaves its index too.
        connectIndexes.push_back(index);
        return Pass("DriverConnect", [&] { return inner_->DriverConnect(w, index); });
    }
    int DriverDisconnect(CaptureWindowHandle w) override {
        return Pass("DriverDisconnect", [&] { return inner_->DriverDisconnect(w); });
    }
    int DriverGetCaps(CaptureWindowHandle w, uint32_t size, CAPDRIVERCAPS* caps) override {
        // The caps, status and both sequence setup requests share this one list in call order;
        // read it beside the log to tell whose size is whose.
        sizes.push_back(size);
        return Pass("DriverGetCaps", [&] { return inner_->DriverGetCaps(w, size, caps); });
    }
    int GetStatus(CaptureWindowHandle w, uint32_t size, CAPSTATUS* status) override {
        sizes.push_back(size);
        return Pass("GetStatus", [&] { return inner_->GetStatus(w, size, status); });
    }
    int GetSequenceSetup(CaptureWindowHandle w, uint32_t size, CAPTUREPARMS* parms) override {
        sizes.push_back(size);
        return Pass("GetSequenceSetup", [&] { return inner_->GetSequenceSetup(w, size, parms); });
    }
    int SetSequenceSetup(CaptureWindowHandle w, uint32_t size, const CAPTUREPARMS* parms) override {
        sizes.push_back(size);
        // Copied by value, so a test can inspect the parameters after the caller's struct is gone.
        // A null pointer leaves the previous copy in place.
        if (parms) lastSequenceSetup = *parms;
        return Pass("SetSequenceSetup", [&] { return inner_->SetSequenceSetup(w, size, parms); });
    }
    int GetVideoFormat(CaptureWindowHandle w, uint16_t size, BITMAPINFO* format) override {
        // Size 0 with a null buffer asks how large the format is. It gets its own name so that a
        // test can refuse the size query and the fetch separately.
        if (size == 0 && !format) return Pass("GetVideoFormatSize", [&] { return inner_->GetVideoFormat(w, 0, nullptr); });
        return Pass("GetVideoFormat", [&] { return inner_->GetVideoFormat(w, size, format); });
    }
    int SetVideoFormat(CaptureWindowHandle w, uint16_t size, const BITMAPINFO* format) override {
        setFormatSizes.push_back(size);
        return Pass("SetVideoFormat", [&] { return inner_->SetVideoFormat(w, size, format); });
    }
    int SetPreview(CaptureWindowHandle w, int on) override {
        return Pass("SetPreview", [&] { return inner_->SetPreview(w, on); });
    }
    int SetPreviewRate(CaptureWindowHandle w, int ms) override {
        return Pass("SetPreviewRate", [&] { return inner_->SetPreviewRate(w, ms); });
    }
    int SetCallbackFrame(CaptureWindowHandle w, CaptureCallback callback, void* context) override {
        // Callback and context are pushed together, so entry i of both lists belongs to the same
        // call.
        frameCallbacks.push_back(callback);
        frameContexts.push_back(context);
        return Pass("SetCallbackFrame", [&] { return inner_->SetCallbackFrame(w, callback, context); });
    }
    int SetCallbackVideoStream(CaptureWindowHandle w, CaptureCallback callback, void* context) override {
        return Pass("SetCallbackVideoStream", [&] { return inner_->SetCallbackVideoStream(w, callback, context); });
    }
    int GrabFrame(CaptureWindowHandle w) override { return Pass("GrabFrame", [&] { return inner_->GrabFrame(w); }); }
    int DlgVideoFormat(CaptureWindowHandle w) override {
        return Pass("DlgVideoFormat", [&] { return inner_->DlgVideoFormat(w); });
    }
    int DlgVideoSource(CaptureWindowHandle w) override {
        return Pass("DlgVideoSource", [&] { return inner_->DlgVideoSource(w); });
    }
    int DlgVideoDisplay(CaptureWindowHandle w) override {
        return Pass("DlgVideoDisplay", [&] { return inner_->DlgVideoDisplay(w); });
    }
    void PaintCaptureWindow(CaptureWindowHandle w, QPainter& painter) override {
        log.push_back("PaintCaptureWindow");
        inner_->PaintCaptureWindow(w, painter);
    }

    std::string lastName;
    int lastId = 0;
    std::vector<int> connectIndexes;
    std::vector<uint32_t> sizes;
    std::vector<uint16_t> setFormatSizes;
    std::vector<CaptureCallback> frameCallbacks;
    std::vector<void*> frameContexts;
    CAPTUREPARMS lastSequenceSetup{};

private:
    // Logs first, then looks the name up in refused; a refused request returns 0 without running
    // the lambda. The lambdas capture by reference, which holds because they run before this call
    // returns.
    int Pass(const char* request, const std::function<int()>& forward) {
        log.push_back(request);
        if (refused.count(request)) return 0;
        return forward();
    }
    std::unique_ptr<DriverFacility> inner_;
};

// Each test: N scripted drivers, a fake clock, a fresh device summary.
class CaptureTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The window goes before its parent, since a QWidget deletes its children and cap owns the
        // window as well. Both go before the facility is replaced, so no window outlives the one
        // it was created in.
        cap.reset();
        parent.reset();
        InstallCaptureFacility(CreateDriverFacility({}));
        ResetCaptureState();
    }

    static void ResetCaptureState() {
        g_deviceSummary = CaptureDeviceSummary{};
    }

    // Installs `count` scripted drivers (configure them before connecting).
    void Install(int count) {
        // Closes any earlier window while its own facility is still installed; the new one is put
        // in place only at the end.
        cap.reset();
        parent.reset();
        ResetCaptureState();
        CaptureDriverList list;
        drivers.clear();
        for (int i = 0; i < count; ++i) {
            auto d = std::make_unique<ScriptedCaptureDriver>();
            // The index goes into name and version, so a test can tell which driver answered:
            // driver 1 is "Scripted camera 1", version "Scripted 1".
            d->name = "Scripted camera " + std::to_string(i);
            d->version = "Scripted " + std::to_string(i);
            // Taken before the move below; moving a unique_ptr leaves the object at the same
            // address, so the pointer stays good.
            drivers.push_back(d.get());
            list.push_back(std::move(d));
        }
        auto inner = std::make_unique<DriverFacility>(std::move(list));
        // Calls made through this pointer bypass the recorder, so they are neither logged nor
        // refused.
        facility = inner.get();
        auto recording = std::make_unique<RecordingFacility>(std::move(inner));
        recorder = recording.get();
        InstallCaptureFacility(std::move(recording));
    }

    // at() throws on an index beyond the installed count.
    ScriptedCaptureDriver& Driver(size_t i = 0) { return *drivers.at(i); }

    // A parent of the given size with a capture window over all of it.
    void CreateWindow(int parentWidth = 800, int parentHeight = 600, int autoSize = 1) {
        // Must come before the next line, which destroys the old parent.
        cap.reset();
        parent = std::make_unique<QWidget>();
        parent->resize(parentWidth, parentHeight);
        cap = std::make_unique<CAviCap>();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(cap->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent->rect(), parent.get(), autoSize));
    }

    // Installs one driver at the given format, creates the window and
    // connects driver 0; the log starts empty afterwards.
    void Connect(int width = 640, int height = 480, int bits = 24, int parentWidth = 800, int parentHeight = 600) {
        Install(1);
        // Set before connecting, so that the connection already sees this format.
        Driver().current = CaptureFormat{width, height, bits, 0};
        CreateWindow(parentWidth, parentHeight);
        ASSERT_NE(cap->ConnectDriver(-1), 0);
        // Drops the requests made while creating and connecting, so counts in the test start from
        // 0.
        recorder->Clear();
    }

    // The window as drawn over a magenta background.
    QImage Render() {
        QImage image(cap->size(), QImage::Format_RGB32);
        image.fill(kUntouched);
        // Empty flags replace the defaults, which would draw the widget's background over the
        // magenta and hide whether anything was painted.
        cap->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }
    // One differing pixel is enough for false. Only the low 24 bits are compared, so alpha does
    // not matter; an empty image counts as untouched.
    static bool Untouched(const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != (kUntouched & 0xFFFFFF)) return false;
        return true;
    }
    static constexpr QRgb kUntouched = 0xFFFF00FF;

    FakeCaptureClock clock;
    std::vector<ScriptedCaptureDriver*> drivers;
    DriverFacility* facility = nullptr;
    RecordingFacility* recorder = nullptr;
    std::unique_ptr<QWidget> parent;  // before cap: the window goes first
    std::unique_ptr<CAviCap> cap;
};
