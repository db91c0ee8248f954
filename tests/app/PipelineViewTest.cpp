// Demo camera frames through the view: the painted solution appears in the
// picture the capture window shows; disabled processing leaves frames alone.
#include <QDir>
#include <QImage>
#include <QLabel>
#include <vector>

#include "ViewFixture.h"
#include "app/Resources.h"
#include "capture/DriverFactory.h"
#include "capture/demo/DemoPuzzles.h"

namespace {

constexpr QRgb kSolutionColour = 0x070746;

class PipelineView : public ViewFixture {
protected:
    void StartDemo() {
        std::string error;
        CaptureDriverList list = MakeCaptureDrivers("demo", &error);
        ASSERT_TRUE(error.empty()) << error;
        auto facility = std::make_unique<DriverFacility>(std::move(list));
        drivers.facility = facility.get();
        InstallCaptureFacility(std::move(facility));
        Start();
        view->engine = Engine::Classic;  // these frames test the classic chain
        SetViewSize(800, 600);
        ASSERT_TRUE(view->IsReady());
    }

    // Pixels of the solution colour in what the capture window shows.
    int SolutionPixels() {
        QImage shown = view->captureWnd.grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) == kSolutionColour) ++n;
        return n;
    }
};

TEST_F(PipelineView, DemoFramesShowThePaintedSolution) {
    StartDemo();
    Tick(6);
    EXPECT_GT(SolutionPixels(), 500);
    // Every frame's time reached the main frame.
    EXPECT_GT(frame->frameCount, 0u);
    EXPECT_GT(frame->lastFrameTimeMs, 0);

    // Zoomed out, the same frame is shrunk into the window with the digits.
    ASSERT_TRUE(commands.Execute(res::kZoomOut));
    Tick(1);
    EXPECT_EQ(view->captureWnd.size(), QSize(448, 336));
    EXPECT_GT(SolutionPixels(), 50);
}

TEST_F(PipelineView, DisabledProcessingLeavesFramesAsTheCameraGaveThem) {
    StartDemo();
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(6);
    EXPECT_EQ(SolutionPixels(), 0);
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(6);
    EXPECT_GT(SolutionPixels(), 500);
}

TEST_F(PipelineView, HeaderWithTooFewBytesIsLeftAlone) {
    StartDemo();
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(1);
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    ASSERT_NE(view->captureWnd.lastFrameHeader, nullptr);
    // A copy of an untouched frame, processed by hand.
    const std::vector<uint8_t> before(view->captureWnd.lastFrameHeader->lpData,
                                      view->captureWnd.lastFrameHeader->lpData + view->captureWnd.lastFrameHeader->dwBytesUsed);
    std::vector<uint8_t> copy = before;
    VIDEOHDR header;
    header.lpData = copy.data();
    header.dwBufferLength = static_cast<uint32_t>(copy.size());
    header.dwBytesUsed = header.dwBufferLength / 2;
    view->ProcessFrame(&header);
    EXPECT_EQ(copy, before);
    header.dwBytesUsed = header.dwBufferLength;
    view->ProcessFrame(&header);
    EXPECT_NE(copy, before);
    view->ProcessFrame(nullptr);  // no frame at all: only the time is reported
}

// What the capture window's buffer holds now.
std::vector<uint8_t> Buffer(const CCamlarkView& view) {
    const VIDEOHDR* h = view.captureWnd.lastFrameHeader;
    return h ? std::vector<uint8_t>(h->lpData, h->lpData + h->dwBytesUsed) : std::vector<uint8_t>();
}

// Outlines come and go on the paused picture; without them it is exactly as
// the pipeline left it.
TEST_F(PipelineView, ThePausedPictureComesBackAsThePipelineLeftIt) {
    StartDemo();
    view->SetEngine(Engine::Robust);
    Tick(6);
    ASSERT_EQ(view->ActivityText(), "Solved");
    const std::vector<uint8_t> painted = Buffer(*view);
    ASSERT_TRUE(commands.Execute(res::kPause));
    ASSERT_TRUE(view->IsPaused());
    view->SelectCell(40);
    const std::vector<uint8_t> first = Buffer(*view);
    EXPECT_NE(first, painted);
    view->SelectCell(10);
    EXPECT_NE(Buffer(*view), first);
    view->SelectCell(-1);
    EXPECT_EQ(Buffer(*view), painted);

    // Resumed and paused again with no frame between: still that picture.
    ASSERT_TRUE(commands.Execute(res::kPause));
    ASSERT_TRUE(commands.Execute(res::kPause));
    view->SelectCell(40);
    view->SelectCell(-1);
    EXPECT_EQ(Buffer(*view), painted);

    // An empty cell given a digit its row holds: solved again at once, with
    // nothing to claim, and the status says the board was read so.
    const std::string givens = DemoPuzzles()[0].givens;
    int cell = 0;
    while (cell < 9 && givens[static_cast<size_t>(cell)] != '.') ++cell;
    int given = 0;
    while (given < 9 && givens[static_cast<size_t>(given)] == '.') ++given;
    ASSERT_LT(cell, 9);
    ASSERT_LT(given, 9);
    view->SelectCell(cell);
    view->CorrectSelectedCell(givens[static_cast<size_t>(given)] - '0');
    EXPECT_TRUE(view->LastOutcome().solutionShown.empty());
    EXPECT_TRUE(view->ActivityText().startsWith("Can't solve as read: ")) << view->ActivityText().toStdString();
    EXPECT_NE(Buffer(*view), painted);

    // The digit typed shows in its cell; emptied, only the cell's outline.
    auto green = [&] {
        int n = 0;
        const std::vector<uint8_t> b = Buffer(*view);
        for (size_t i = 0; i + 2 < b.size(); i += 3) n += b[i + 1] > 120 && b[i] < 100 && b[i + 2] < 60;
        return n;
    };
    view->SelectCell(-1);
    const int withDigit = green();
    view->SelectCell(cell);
    view->CorrectSelectedCell(0);
    view->SelectCell(-1);
    EXPECT_GT(withDigit, green() + 20);
}

// Frames the pipeline did not see leave nothing of an earlier frame to
// bring back: the paused picture stays as the camera gave it.
TEST_F(PipelineView, APausedUnprocessedFrameStaysAsTheCameraGaveIt) {
    StartDemo();
    view->SetEngine(Engine::Robust);
    Tick(6);
    ASSERT_EQ(view->ActivityText(), "Solved");
    ASSERT_TRUE(commands.Execute(res::kDisableProcessing));
    Tick(2);
    const std::vector<uint8_t> raw = Buffer(*view);
    ASSERT_TRUE(commands.Execute(res::kPause));
    view->SelectCell(40);
    EXPECT_EQ(Buffer(*view), raw);
    view->SelectCell(-1);
    EXPECT_EQ(Buffer(*view), raw);
}

TEST(OutcomeWords, SayWhatTheEngineMadeOfTheFrame) {
    const struct {
        const char* reason;
        const char* readerError;
        const char* words;
    } cases[] = {
        {"", "", "Solved"},
        {"no grid", "", "No puzzle in view"},
        {"unreadable", "", "Puzzle found, can't read it yet"},
        {"no solution", "", "Can't solve as read: no solution"},
        {"several solutions", "", "Can't solve as read: several solutions"},
        {"too few givens", "", "Can't solve as read: too few givens"},
        {"unreadable", "cannot load the digit model m.onnx: no such file", "Cannot load the digit model m.onnx: no such file"},
    };
    for (const auto& c : cases) {
        FrameOutcome outcome;
        outcome.reason = c.reason;
        outcome.readerError = c.readerError;
        EXPECT_EQ(OutcomeWords(outcome), c.words) << c.reason;
    }
}

// NINELIGHT_MODEL while the view is made.
class ModelChoice {
public:
    explicit ModelChoice(const QByteArray& path) { qputenv("NINELIGHT_MODEL", path); }
    ~ModelChoice() { qunsetenv("NINELIGHT_MODEL"); }
};

// Without its digit model the robust engine can read no page: the status
// says so, naming the file, instead of reading for ever; a change of engine
// keeps the model the view was given.
TEST_F(PipelineView, AModelThatCannotBeLoadedIsSaidInTheStatus) {
    const QByteArray model = QDir::temp().filePath("ninelight-no-such-model.onnx").toUtf8();
    {
        ModelChoice choice(model);
        StartDemo();
    }
    for (Engine engine : {Engine::Robust, Engine::Classic, Engine::Robust}) {
        view->SetEngine(engine);
        Tick(3);
        if (engine == Engine::Classic) {
            EXPECT_EQ(view->ActivityText(), "Solved");
            continue;
        }
        EXPECT_TRUE(view->ActivityText().startsWith("Cannot load the digit model " + model + ": "))
            << view->ActivityText().toStdString();
    }
    // The pane may be too narrow for it: its tooltip holds it whole.
    frame->OnIdle();
    EXPECT_EQ(frame->ActivityPane()->text(), view->ActivityText());
    EXPECT_EQ(frame->ActivityPane()->toolTip(), view->ActivityText());
}

}  // namespace
