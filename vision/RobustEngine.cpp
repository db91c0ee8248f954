#include "vision/RobustEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <opencv2/imgproc.hpp>

#include "vision/BoardGuard.h"
#include "vision/DigitNetwork.h"
#include "vision/GridFinder.h"
#include "vision/PictureSource.h"
#include "vision/RobustOverlay.h"
#include "vision/RobustSessionState.h"
#include "vision/SolutionPainter.h"

namespace vision {

RobustSession::RobustSession() : state_(std::make_unique<RobustSessionState>()) {}
RobustSession::~RobustSession() = default;
RobustSession::RobustSession(RobustSession&&) noexcept = default;
RobustSession& RobustSession::operator=(RobustSession&&) noexcept = default;

void RobustSession::Reset() { *state_ = RobustSessionState{}; }

namespace {

// Below this many pixels a side, a printed digit is a few blurred pixels: a 7
// and a 1 differ by one or two of them and the network can be sure of either.
// Such a page is "unreadable" until it comes closer, never guessed at.
constexpr float kMinReadableCellSide = 8.0f;

// Whether the median cell's shorter side is wide enough to read.
bool CellsLargeEnoughToRead(const Lattice& l) {
    std::array<float, 81> sides{};
    for (int r = 0; r < 9; ++r) {
        for (int c = 0; c < 9; ++c) {
            const cv::Point2f& tl = l.points[size_t(10 * r + c)];
            const cv::Point2f& tr = l.points[size_t(10 * r + c + 1)];
            const cv::Point2f& bl = l.points[size_t(10 * (r + 1) + c)];
            const cv::Point2f& br = l.points[size_t(10 * (r + 1) + c + 1)];
            const float across = 0.5f * (float(cv::norm(tr - tl)) + float(cv::norm(br - bl)));
            const float down = 0.5f * (float(cv::norm(bl - tl)) + float(cv::norm(br - tr)));
            sides[size_t(9 * r + c)] = std::min(across, down);
        }
    }
    std::nth_element(sides.begin(), sides.begin() + 40, sides.end());
    return sides[40] >= kMinReadableCellSide;
}

// The threshold the search uses, for the black-pixels view (a followed frame
// ran no search, so it is made here, only when shown).
void ShowInk(PictureSource& src, const GridSearchTrace& trace, bool searched) {
    if (searched && !trace.threshold.empty()) {
        DrawInk(src, trace.threshold, trace.factor);
        return;
    }
    ReducedGrey reduced;
    ReduceToGrey(src, ReductionFactor(src.Width(), src.Height(), kSearchLongSide), reduced);
    if (reduced.grey.rows < 3 || reduced.grey.cols < 3) return;
    cv::Mat ink;
    SearchInk(reduced.grey, ink);
    DrawInk(src, ink, reduced.factor);
}

bool SameDigits(const BoardClaim& a, const BoardClaim& b) {
    return a.claimed == b.claimed && a.quarterTurns == b.quarterTurns && a.givens == b.givens &&
           a.solution == b.solution && a.confidence == b.confidence;
}

bool SamePainting(const PaintInputs& a, const PaintInputs& b) {
    return a.lattice.points == b.lattice.points && a.ocr == b.ocr && a.recentSolution == b.recentSolution &&
           a.finalSolution == b.finalSolution && SameDigits(a.frameClaim, b.frameClaim) && SameDigits(a.shown, b.shown);
}

}  // namespace

RobustOutcome RunRobustFrame(const FrameView& frame, const RobustDisplay& display,
                             RobustSession& session, CorrectionDigits* corrections) {
    RobustSessionState& st = session.State();
    RobustOutcome out;
    PictureSource src = SourceOfFrame(frame);

    // stage 1: the grid, followed from the last frame or searched afresh
    GridSearchTrace trace;
    const GridTracker::Result found = st.tracker.Next(src, display.blackPixels ? &trace : nullptr);
    st.lattice = found.lattice;
    if (!found.lattice) {
        if (display.blackPixels) ShowInk(src, trace, true);
        st.votes.Reset();
        st.paintedFrom.reset();
        out.reason = "no grid";
        return out;
    }
    const Lattice& lattice = *found.lattice;
    out.gridFound = true;

    // stage 2: the cells read at every quarter turn, the votes of the
    // frames of this page, the guard's claim (before anything is drawn)
    if (!st.networkTried) {
        st.networkTried = true;
        st.network = DigitNetwork::Load(st.modelPath, &st.networkError);
    }
    BoardClaim frameClaim, shown;
    bool read = false;
    if (st.network && CellsLargeEnoughToRead(lattice)) {
        TurnReading reading = st.network->Read(frame, lattice);
        CorrectionDigits asRead;
        asRead.fill(-1);
        if (st.correctionKeeper.Apply(corrections ? *corrections : asRead, reading.cells, st.lastTurn))
            st.votes.Reset();
        // corrections hold the page at the turn they were made at, whatever the ink says
        if (st.correctionKeeper.Turn() >= 0) reading.turnScore.fill(0.0f);
        const VoteResult votes =
            st.votes.Add(std::span<const CellProbabilities>(reading.cells), found.followed, reading.turnScore);
        frameClaim = votes.frame;
        // until the frames of a page can agree, its answer is the frame's own
        shown = (votes.agreed.claimed || st.votes.Frames() > 1) ? votes.agreed : votes.frame;
        read = true;
    }
    const BoardClaim& said = shown.claimed ? shown : frameClaim;
    const int turn = read ? said.quarterTurns : 0;
    const Lattice puzzle = RotateLattice(lattice, turn);
    out.quarterTurns = turn;
    const std::array<cv::Point2f, 4> outer = OuterCorners(puzzle);
    out.corners.assign(outer.begin(), outer.end());
    const cv::Point2f top = out.corners[1] - out.corners[0];
    out.rotationDegrees = std::atan2(-double(top.y), double(top.x)) * 180.0 / CV_PI;
    if (!read) {
        out.reason = "unreadable";
    } else {
        out.solved = shown.claimed;
        out.reason = shown.claimed ? "" : frameClaim.reason;
        out.givens = BoardText(said.givens, '.');
        if (shown.claimed) out.solution = BoardText(shown.solution, '0');
        st.lastTurn = turn;
    }

    // stage 3: the diagnostic overlays
    if (display.blackPixels) ShowInk(src, trace, !found.followed);
    // the quadrilateral on the border's outer edge, in the classic rectangle's
    // colour: on the border's middle the lattice's own line would hide it
    if (display.whiteRectangle) DrawQuad(src, outer, cv::Scalar(0xAA, 0x00, 0xE6, 0));
    if (display.gridLines) DrawLattice(src, lattice, cv::Scalar(0, 0, 255, 0));

    // stage 4: the solution and the reading, painted through each cell's
    // corners; on a page that has not moved, as the last frame painted them.
    // Only a still page's painting is recorded: a page that moved or was
    // searched afresh is likely to move again, and recording costs.
    if (read) {
        PaintInputs inputs{lattice, display.ocr, display.recentSolution, display.finalSolution, frameClaim, shown};
        if (found.still && st.paintedFrom && SamePainting(*st.paintedFrom, inputs) && st.painted.complete) {
            Replay(frame, st.painted);
        } else {
            PaintRecord* record = found.still ? &st.painted : nullptr;
            if (record) record->Start(frame);
            if (display.ocr) PaintClaimReading(frame, lattice, frameClaim, record);
            if (display.recentSolution) PaintClaimSolution(frame, lattice, frameClaim, record);
            if (display.finalSolution) PaintClaimSolution(frame, lattice, shown, record);
            if (record) st.paintedFrom = std::move(inputs);
            else st.paintedFrom.reset();
        }
    } else {
        st.paintedFrom.reset();
    }
    return out;
}

}  // namespace vision
