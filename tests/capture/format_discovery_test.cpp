// Format discovery: the bit-depth test, the frame-size search with its fixed
// sizes, learned step and extension, the lazy queries, and the buffer search.
#include <QApplication>

#include "CaptureTestRig.h"

namespace {
using Sizes = std::vector<std::pair<int, int>>;

// Splits each packed size into its high 16 bits, the width, and its low 16 bits, the height:
// 0x028001E0 becomes 640, 480. The order is kept, so tests can also check the order in which sizes
// were found.
Sizes Unpack(const std::vector<uint32_t>& packed) {
    Sizes out;
    for (uint32_t s : packed) out.emplace_back(static_cast<int>(s >> 16), static_cast<int>(s & 0xFFFF));
    return out;
}

// Positions compares progress texts whole, so these strings must match the reported ones letter by
// letter, spelling included.
constexpr const char* kNtsc = "Seaching for NTSC formats...";
constexpr const char* kPal = "Seaching for PAL/SECAM formats...";
constexpr const char* kDepths = "Testing resolutions...";
constexpr const char* kBuffers = "Seaching for buffers...";
}  // namespace

// Fixture that records each progress report together with the paint flag at that moment, so a test
// can check how far a search went and that painting stayed off meanwhile.
class DiscoveryTest : public CaptureTest {
protected:
    // One scripted driver at the given format, connected; `script` runs
    // before the connection. Progress is recorded from then on.
    void ConnectScripted(int width, int height, int bits, const std::function<void(ScriptedCaptureDriver&)>& script) {
        Install(1);
        // Set before ConnectDriver, so the connection already finds the driver at this format; the
        // tests later expect a search to put it back.
        Driver().current = CaptureFormat{width, height, bits, 0};
        CreateWindow(1600, 1200);
        // A failed fatal assertion leaves only this helper, not the test that called it, and it
        // compiles only because the helper returns void.
        ASSERT_NE(cap->ConnectDriver(-1), 0);
        // Runs once the connection is made. Connecting does a buffer search of its own, which
        // therefore meets the driver without the script; the script shapes what the test does
        // next.
        script(Driver());
        // Drops the calls recorded while connecting, so that a count such as ten GrabFrame calls
        // belongs to the test's own search. Tests that connect in a loop also rely on this fresh
        // start for each case.
        recorder->Clear();
        progress.clear();
        cap->progressCallback = [this](const char* text, int position) {
            progress.emplace_back(text ? text : "", position);
            paintDuringSearch.push_back(cap->paintEnabled);
        };
    }
    // Picks the positions reported under one text, in the order they came. A search that runs
    // twice shows its sequence twice, as in 0, 50, 100, 0, 50, 100.
    std::vector<int> Positions(const std::string& text) const {
        std::vector<int> out;
        for (const auto& [t, p] : progress)
            if (t == text) out.push_back(p);
        return out;
    }
    // Asking for index 0 starts the search when no size is known yet. The answer to the query is
    // ignored; the whole list is read from the capture object instead.
    Sizes Search() {
        int w = 0, h = 0;
        cap->GetSupportedFrameSize(0, w, h);
        return Unpack(cap->frameSizes);
    }
    // Also true when nothing was recorded, so the tests that use it check the reported positions
    // as well.
    bool PaintOffThroughout() const {
        return std::all_of(paintDuringSearch.begin(), paintDuringSearch.end(), [](int p) { return p == 0; });
    }

    std::vector<std::pair<std::string, int>> progress;
    // Not cleared by ConnectScripted: in a test that loops over cases, PaintOffThroughout also
    // covers the cases already run.
    std::vector<int> paintDuringSearch;
};

TEST_F(DiscoveryTest, ThreeNtscSizesAndNoStep) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.AcceptSizes({{160, 120}, {320, 240}, {640, 480}}); });
    EXPECT_EQ(Search(), (Sizes{{160, 120}, {320, 240}, {640, 480}}));
    EXPECT_EQ(Positions(kPal), (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(Positions(kNtsc), (std::vector<int>{0, 10, 20, 30, 90, 100}));
    EXPECT_TRUE(PaintOffThroughout());
    EXPECT_EQ(cap->paintEnabled, 1);
    EXPECT_EQ(Driver().current.width, 640);  // the starting format is back
    EXPECT_EQ(Driver().current.height, 480);
}

TEST_F(DiscoveryTest, TwoPalSizesMakeAPalDevice) {
    ConnectScripted(384, 288, 24, [](ScriptedCaptureDriver& d) { d.AcceptSizes({{384, 288}, {768, 576}}); });
    EXPECT_EQ(Search(), (Sizes{{384, 288}, {768, 576}}));
    CaptureDeviceSummary summary{};
    ASSERT_TRUE(cap->GetDeviceSummary(&summary));
    EXPECT_EQ(summary.isNtsc, 0);
}

TEST_F(DiscoveryTest, EveryFourThirdsSizeInStepsOfTwenty) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) {
        // Accepts any 4:3 size whose width is a multiple of 20, with no upper limit and down to 20
        // x 15. The ends at 1020 x 765 and 60 x 45 expected below therefore come from the search,
        // not from the driver.
        d.acceptsSize = [](int w, int h) { return w > 0 && w % 20 == 0 && h * 4 == w * 3; };
    });
    // The fixed sizes come first, then the steps of 20 x 15 upward from 320 x 240, then those
    // downward. A size already found as a fixed one is not listed again, hence the skipped 640 and
    // 160.
    Sizes expected{{160, 120}, {320, 240}, {640, 480}};
    for (int w = 340; w <= 1020; w += 20)
        if (w != 640) expected.emplace_back(w, w * 3 / 4);
    for (int w = 300; w >= 60; w -= 20)
        if (w != 160) expected.emplace_back(w, w * 3 / 4);
    // 3 fixed sizes, 35 - 1 upward and 13 - 1 downward make 49; this guards the two loops above
    // before their result is used as the reference.
    ASSERT_EQ(expected.size(), 49u);
    EXPECT_EQ(Search(), expected);
    EXPECT_EQ(Positions(kNtsc), (std::vector<int>{0, 10, 20, 30, 50, 100}));
    EXPECT_EQ(Driver().current.width, 640);
    EXPECT_EQ(cap->paintEnabled, 1);
}

TEST_F(DiscoveryTest, StepLearnedAtTheBaseExtendsFrom320x240) {
    // Base 640 x 480 (no 320 x 240); first candidate 680 x 510: step 40 x 30,
    // which reaches 360 x 270 and 680 x 510 from 320 x 240.
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.AcceptSizes({{640, 480}, {680, 510}, {360, 270}}); });
    // 680 x 510 gave the step, yet it is listed after 360 x 270, because the extension reaches it
    // only at 320 + 9 * 40. 640 x 480, at 320 + 8 * 40, is not listed a second time.
    EXPECT_EQ(Search(), (Sizes{{640, 480}, {360, 270}, {680, 510}}));
}

TEST_F(DiscoveryTest, StepCandidatesEndAtTheirTablesLastSizes) {
    // Whether a step was learned shows in the NTSC positions (50 after the
    // upward extension, 90 without a step) and in what the extension adds.
    struct Case {
        // The number before the colon is the width of the base size whose neighbours are tried.
        // 320 x 240 is preferred when accepted: in the second case 1200 x 900, a candidate only
        // for base 640, is not tried.
        const char* name;
        Sizes accepted;
        Sizes found;
        // True once a candidate was accepted, even if the extension then adds nothing. From 640 x
        // 480, the candidate 1200 x 900 gives a step of 560 x 420; from 320 x 240 that leads to
        // 880 x 660, which is refused, so 1200 x 900 itself is never listed.
        bool stepped;
    };
    // The fifth case shows the order of the candidates. 400 x 300 is met first and gives 80 x 60,
    // which passes over 300 x 225 on the way down (240, 160, 80). Had 300 x 225 been tried first,
    // the step of 20 x 15 would have found both.
    const Case cases[] = {
        {"320: last upward 620 x 465", {{320, 240}, {620, 465}}, {{320, 240}, {620, 465}}, true},
        {"320: 640 x 480 is no candidate", {{320, 240}, {640, 480}, {1200, 900}}, {{320, 240}, {640, 480}}, false},
        {"320: last downward 180 x 135", {{320, 240}, {180, 135}}, {{320, 240}, {180, 135}}, true},
        {"320: 160 x 120 is no candidate", {{160, 120}, {320, 240}}, {{160, 120}, {320, 240}}, false},
        {"320: upward before downward", {{320, 240}, {300, 225}, {400, 300}}, {{320, 240}, {400, 300}}, true},
        {"640: last upward 1200 x 900", {{640, 480}, {1200, 900}}, {{640, 480}}, true},
        {"640: last downward 380 x 285", {{640, 480}, {380, 285}}, {{640, 480}}, true},
        {"640: 360 x 270 is no candidate", {{640, 480}, {360, 270}}, {{640, 480}}, false},
        {"160: last upward 300 x 225", {{160, 120}, {300, 225}}, {{160, 120}}, true},
        {"160: last downward 80 x 60", {{160, 120}, {80, 60}}, {{160, 120}, {80, 60}}, true},
        {"160: 60 x 45 is no candidate", {{160, 120}, {60, 45}}, {{160, 120}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver starts at 640 x 480 even in cases that do not accept it. Such a starting size
        // must not show up in the result, as the first case checks.
        ConnectScripted(640, 480, 24, [&](ScriptedCaptureDriver& d) { d.AcceptSizes(c.accepted); });
        EXPECT_EQ(Search(), c.found);
        EXPECT_EQ(Positions(kNtsc), c.stepped ? (std::vector<int>{0, 10, 20, 30, 50, 100})
                                              : (std::vector<int>{0, 10, 20, 30, 90, 100}));
    }
}

TEST_F(DiscoveryTest, ReadBackThatDiffersDoesNotCount) {
    // The driver answers a request for another size, say 160 x 120, with one of these two. Only a
    // size that reads back exactly as requested may enter the list.
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.SettleOnNearest({{320, 240}, {640, 480}}); });
    EXPECT_EQ(Search(), (Sizes{{320, 240}, {640, 480}}));
}

TEST_F(DiscoveryTest, OnlyTheCurrentOddSize) {
    // No fixed size is accepted here, so the list holds just the size the driver started with,
    // although it is not 4:3.
    ConnectScripted(352, 288, 24, [](ScriptedCaptureDriver& d) { d.AcceptSizes({{352, 288}}); });
    EXPECT_EQ(Search(), (Sizes{{352, 288}}));
    EXPECT_EQ(Positions(kNtsc), (std::vector<int>{0, 10, 20, 30, 90, 100}));
    EXPECT_EQ(Driver().current.width, 352);
}

TEST_F(DiscoveryTest, RefusingEverythingSearchesAgainAtEveryQuery) {
    ConnectScripted(352, 288, 24, [](ScriptedCaptureDriver& d) { d.refuseEverything = true; });
    // Starting at -1 shows that a failed query leaves the caller's width alone; a width of 0
    // written on failure would be noticed.
    int w = -1, h = -1;
    EXPECT_FALSE(cap->GetSupportedFrameSize(0, w, h));
    EXPECT_FALSE(cap->GetSupportedFrameSize(0, w, h));
    EXPECT_TRUE(cap->frameSizes.empty());
    // An empty list counts as not searched yet, so both queries go through the full search.
    EXPECT_EQ(Positions(kPal), (std::vector<int>{0, 50, 100, 0, 50, 100}));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(cap->paintEnabled, 1);
    // Qt stacks override cursors, so a null here means that each one set during the searches was
    // also taken off, on the failing path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DiscoveryTest, SupportedFrameSizeIndexes) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.AcceptSizes({{160, 120}, {320, 240}, {640, 480}}); });
    int w = 0, h = 0;
    ASSERT_TRUE(cap->GetSupportedFrameSize(2, w, h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(640, 480));
    const int trials = Driver().setFormatCalls;
    // One below the first index and one past the last: both are refused without a new search,
    // since the list is not empty.
    EXPECT_FALSE(cap->GetSupportedFrameSize(-1, w, h));
    EXPECT_FALSE(cap->GetSupportedFrameSize(3, w, h));
    EXPECT_EQ(Driver().setFormatCalls, trials);  // the result is kept
}

TEST_F(DiscoveryTest, BitDepthsKeptByTheDriver) {
    struct Case {
        const char* name;
        int startBits;
        std::function<void(ScriptedCaptureDriver&)> script;
        int mask;
    };
    const Case cases[] = {
        {"24 only", 24, [](ScriptedCaptureDriver& d) { d.AcceptDepths({24}); }, kBits24},
        {"32 asked, 24 read back", 24,
         [](ScriptedCaptureDriver& d) {
             d.AcceptDepths({24});
             // The driver takes the request for 32 bits but settles on 24, so the call succeeds
             // and only the read-back shows that 32 is not kept.
             d.settle = [](const CaptureFormat& r) {
                 CaptureFormat f = r;
                 if (f.bitsPerPixel == 32) f.bitsPerPixel = 24;
                 return f;
             };
         },
         kBits24},
        {"24 and 32 from 32", 32, [](ScriptedCaptureDriver& d) { d.AcceptDepths({24, 32}); }, kBits24 | kBits32},
        {"every depth", 24, [](ScriptedCaptureDriver& d) { d.AcceptDepths({1, 4, 8, 16, 24, 32}); }, 0x3F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectScripted(640, 480, c.startBits, c.script);
        // Six trials and the return to the start make seven formats. Their sizes are a 40-byte
        // header plus 4 bytes for each colour: 40 + 2 * 4 = 48, 40 + 16 * 4 = 104 and 40 + 256 * 4
        // = 1064, then 40 where there is no table.
        EXPECT_NE(cap->TestBitDepths(), 0);
        EXPECT_EQ(cap->supportedBitsMask, c.mask);
        EXPECT_EQ(Positions(kDepths), (std::vector<int>{15, 30, 45, 60, 75, 90, 100}));
        // Trials at 1, 4, 8, 16, 24 and 32 bits with their colour tables, then the start.
        EXPECT_EQ(recorder->setFormatSizes, (std::vector<uint16_t>{48, 104, 1064, 40, 40, 40, 40}));
        EXPECT_TRUE(PaintOffThroughout());
        EXPECT_EQ(cap->paintEnabled, 1);
        EXPECT_EQ(Driver().current.bitsPerPixel, c.startBits);
        EXPECT_EQ(Driver().current.width, 640);
    }
}

TEST_F(DiscoveryTest, BitDepthQueriesRunTheTestOnlyWhileNothingWasFound) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.AcceptDepths({24}); });
    EXPECT_FALSE(cap->IsBitDepthSupported(2));  // runs the test first
    EXPECT_EQ(cap->supportedBitsMask, kBits24);
    const int trials = Driver().setFormatCalls;
    EXPECT_TRUE(cap->IsBitDepthSupported(24));
    // An unsupported depth does not repeat the test as long as some depth is known; only an empty
    // mask does.
    EXPECT_FALSE(cap->IsBitDepthSupported(32));
    EXPECT_EQ(Driver().setFormatCalls, trials);

    Driver().refuseEverything = true;
    // A zero mask stands for nothing found, and as the driver now refuses everything it stays
    // zero. Both queries below therefore run the test again, which with the first run gives three
    // times seven reports.
    cap->supportedBitsMask = 0;
    EXPECT_FALSE(cap->IsBitDepthSupported(24));
    EXPECT_FALSE(cap->IsBitDepthSupported(24));
    EXPECT_EQ(Positions(kDepths).size(), 3u * 7u);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(DiscoveryTest, QueriesNeedADriver) {
    Install(1);
    CreateWindow();
    int w = 0, h = 0;
    EXPECT_FALSE(cap->IsBitDepthSupported(24));
    EXPECT_FALSE(cap->GetSupportedFrameSize(0, w, h));
    EXPECT_EQ(recorder->Count("SetVideoFormat"), 0);
}

TEST_F(DiscoveryTest, TrialsWithoutAnyFormatFailQuietly) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver&) {});
    recorder->refused.insert("GetVideoFormatSize");
    // With the stored format gone and the driver refusing to give its size, a trial has nothing to
    // start from and must stop before it calls SetVideoFormat.
    cap->format.reset();
    EXPECT_FALSE(cap->TestBitDepth(24));
    EXPECT_FALSE(cap->TestFrameSize(320, 240));
    EXPECT_EQ(cap->TestBitDepths(), 0);  // nothing to put back
    EXPECT_EQ(cap->supportedBitsMask, 0);
    EXPECT_EQ(cap->SearchFrameSizes(), 1);
    EXPECT_TRUE(cap->frameSizes.empty());
    EXPECT_EQ(recorder->Count("SetVideoFormat"), 0);
}

TEST_F(DiscoveryTest, TenFastGrabs) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver&) {});
    // Values other than zero, so that the zeros checked after the search prove that it reset both.
    cap->framesToSkip = 5;
    cap->bufferCount = 7;
    const uint64_t sleptBefore = clock.slept;
    EXPECT_EQ(cap->SearchBuffers(), 0);
    EXPECT_EQ(recorder->Count("GrabFrame"), 10);
    // 50 comes before the first grab and each of the ten grabs adds 10, up to 150; the closing
    // report then goes back to 100.
    EXPECT_EQ(Positions(kBuffers), (std::vector<int>{0, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 100}));
    EXPECT_EQ(cap->bufferCount, 0);
    EXPECT_EQ(cap->framesToSkip, 0);
    EXPECT_EQ(clock.slept - sleptBefore, 100u);
    // The timing callback is in place only for the search; the forwarding one must follow it, or
    // later frames would not reach the installed callback.
    EXPECT_EQ(recorder->frameCallbacks, (std::vector<CaptureCallback>{CAviCap::TimingFrameCallback, CAviCap::ForwardingFrameCallback}));
    EXPECT_EQ(cap->paintEnabled, 1);
}

TEST_F(DiscoveryTest, AGrabThatWaitsEndsTheBufferSearch) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.frameLatencyMs = 25; });
    cap->SearchBuffers();
    EXPECT_EQ(recorder->Count("GrabFrame"), 1);
    EXPECT_EQ(cap->grabLatencyMs, 25u);
    EXPECT_EQ(Positions(kBuffers), (std::vector<int>{0, 50, 60, 100}));
}

TEST_F(DiscoveryTest, TwentyMillisecondsIsAWaitedGrab) {
    // The limit lies between these two: a grab of 19 ms still counts as fast and all ten are made,
    // while one of 20 ms ends the search at once.
    for (const auto& [latency, grabs] : std::vector<std::pair<uint32_t, int>>{{19, 10}, {20, 1}}) {
        SCOPED_TRACE(latency);
        // The init-capture copies the value into a variable of its own, because C++17 does not let
        // a lambda capture a structured binding directly.
        ConnectScripted(640, 480, 24, [latency = latency](ScriptedCaptureDriver& d) { d.frameLatencyMs = latency; });
        cap->SearchBuffers();
        EXPECT_EQ(recorder->Count("GrabFrame"), grabs);
        EXPECT_EQ(cap->grabLatencyMs, latency);
    }
}

TEST_F(DiscoveryTest, GrabsWhoseFrameNeverArrivesGoOn) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver& d) { d.frameReady = false; });
    const uint32_t start = clock.now;
    cap->SearchBuffers();
    EXPECT_EQ(recorder->Count("GrabFrame"), 10);
    // A frame that never arrives leaves the latency at 0, which is below the limit, so the search
    // carries on to its tenth grab.
    EXPECT_EQ(cap->grabLatencyMs, 0u);
    EXPECT_EQ(Positions(kBuffers).back(), 100);
    // Ten grabs may each use up the whole timeout; the eleventh share leaves room for the other
    // waits.
    EXPECT_LT(clock.now - start, 11 * DriverFacility::kGrabTimeoutMs);  // ends in bounded time
}

TEST_F(DiscoveryTest, BufferSearchWithoutTheTimingCallback) {
    ConnectScripted(640, 480, 24, [](ScriptedCaptureDriver&) {});
    recorder->refused.insert("SetCallbackFrame");
    cap->bufferCount = 3;
    EXPECT_EQ(cap->SearchBuffers(), 0);
    EXPECT_EQ(cap->bufferCount, 0);
    EXPECT_EQ(recorder->Count("GrabFrame"), 0);
    // The search gives up before its first grab and sends no closing 100, yet the buffer count is
    // still reset and painting is switched on again.
    EXPECT_EQ(Positions(kBuffers), (std::vector<int>{0}));
    EXPECT_EQ(cap->paintEnabled, 1);
}

TEST_F(DiscoveryTest, ConnectRunsTheBufferSearch) {
    Install(1);
    CreateWindow();
    std::vector<int> positions;
    // Installed before connecting, which ConnectScripted does not do, since here the reports made
    // during the connection are the subject.
    cap->progressCallback = [&](const char* text, int position) {
        if (std::string(text) == kBuffers) positions.push_back(position);
    };
    ASSERT_NE(cap->ConnectDriver(-1), 0);
    EXPECT_EQ(positions, (std::vector<int>{0, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 100}));
    EXPECT_EQ(cap->bufferCount, 0);
}

TEST_F(DiscoveryTest, FramesReachTheInstalledCallbackAfterSkipping) {
    int calls = 0;
    ConnectScripted(64, 48, 24, [](ScriptedCaptureDriver&) {});
    ASSERT_TRUE(cap->SetFrameCallback([&](CaptureWindowHandle, VIDEOHDR*) { return ++calls; }));
    cap->framesToSkip = 2;
    cap->forwardedFrames = 0;
    for (int i = 0; i < 4; ++i) facility->PreviewTick(cap->windowHandle);
    // Every frame is counted, but the first two are held back: 4 frames less 2 skipped give 2
    // calls.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(cap->forwardedFrames, 4);
    ASSERT_NE(cap->lastFrameHeader, nullptr);
    EXPECT_EQ(cap->lastFrameHeader->dwBytesUsed, 64u * 48u * 3u);

    cap->frameCallback = nullptr;
    facility->PreviewTick(cap->windowHandle);
    EXPECT_EQ(cap->forwardedFrames, 4);  // not counted without a callback
}
