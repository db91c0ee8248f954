#include "vision/RobustEngine.h"

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/GridFinder.h"
#include "vision/PictureSource.h"
#include "vision/RobustOverlay.h"
#include "vision/RobustSessionState.h"

namespace vision {

RobustSession::RobustSession() : state_(std::make_unique<RobustSessionState>()) {}
RobustSession::~RobustSession() = default;
RobustSession::RobustSession(RobustSession&&) noexcept = default;
RobustSession& RobustSession::operator=(RobustSession&&) noexcept = default;

void RobustSession::Reset() { *state_ = RobustSessionState{}; }

namespace {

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
    const int shortSide = std::min(reduced.grey.rows, reduced.grey.cols);
    cv::Mat ink;
    cv::adaptiveThreshold(reduced.grey, ink, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV,
                          std::max(3, int(0.12 * shortSide) | 1), 8);
    DrawInk(src, ink, reduced.factor);
}

}  // namespace

RobustOutcome RunRobustFrame(const FrameView& frame, const RobustDisplay& display,
                             RobustSession& session) {
    RobustSessionState& st = session.State();
    RobustOutcome out;
    PictureSource src = SourceOfFrame(frame);

    // stage 1: the grid, followed from the last frame or searched afresh
    GridSearchTrace trace;
    const GridTracker::Result found = st.tracker.Next(src, display.blackPixels ? &trace : nullptr);
    st.lattice = found.lattice;
    if (display.blackPixels && !src.Empty()) ShowInk(src, trace, !found.followed);
    if (!found.lattice) {
        st.votes.Reset();
        out.reason = "no grid";
        return out;
    }
    const Lattice& lattice = *found.lattice;
    if (!found.followed) st.votes.Reset();

    // stage 2: the reading decides the quarter turn (until the digit network
    // reads the cells, the page reads unturned and unread)
    const int turn = 0;
    const Lattice puzzle = RotateLattice(lattice, turn);
    out.gridFound = true;
    out.quarterTurns = turn;
    out.corners = {puzzle.points[0], puzzle.points[9], puzzle.points[99], puzzle.points[90]};
    const cv::Point2f top = out.corners[1] - out.corners[0];
    out.rotationDegrees = std::atan2(-double(top.y), double(top.x)) * 180.0 / CV_PI;
    out.reason = "unreadable";

    // stage 3: the diagnostic overlays
    if (display.whiteRectangle)
        DrawQuad(src, {lattice.points[0], lattice.points[9], lattice.points[99], lattice.points[90]},
                 cv::Scalar(255, 255, 255, 0));
    if (display.gridLines) DrawLattice(src, lattice, cv::Scalar(0, 0, 255, 0));
    return out;
}

}  // namespace vision
