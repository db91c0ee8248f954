// The robust engine's per-frame entry: find (or follow) the grid, read the
// cells at each quarter turn, decide what to claim, paint it.
//
// Everything that outlives a frame (the tracked lattice, the votes of recent
// frames) lives in a RobustSession: one per camera or per photo sequence.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core/types.hpp>

#include "frame/Frame.h"
#include "vision/PageCorrections.h"

namespace vision {

// Which stages are drawn into the frame.
struct RobustDisplay {
    bool blackPixels = false;     // the threshold the grid was searched in
    bool whiteRectangle = false;  // the found quadrilateral
    bool gridLines = false;       // the lattice
    bool ocr = false;             // the digits read
    bool recentSolution = false;  // this frame's claim
    bool finalSolution = true;    // the claim the recent frames agree on
};

struct RobustOutcome {
    bool gridFound = false;
    // TL, TR, BR, BL of the puzzle as read, picture coordinates (origin at
    // the top-left pixel's centre, y down); empty without a grid
    std::vector<cv::Point2f> corners;
    double rotationDegrees = 0;  // the page's in-plane turn, counter-clockwise positive
    int quarterTurns = 0;        // counter-clockwise quarter turns of the puzzle in the picture
    std::string givens;          // 81 chars, reading order, '.' empty; "" when not read
    bool solved = false;         // a solution is claimed
    std::string solution;        // 81 digits, reading order: the solution shown; "" none
    // "", "no grid", "unreadable", "no solution", "several solutions", "too few givens"
    std::string reason;
};

struct RobustSessionState;

class RobustSession {
public:
    RobustSession();
    ~RobustSession();
    RobustSession(RobustSession&&) noexcept;
    RobustSession& operator=(RobustSession&&) noexcept;
    RobustSession(const RobustSession&) = delete;
    RobustSession& operator=(const RobustSession&) = delete;

    // Forgets the tracked page and the votes: the next frame is searched afresh.
    void Reset();

    RobustSessionState& State() { return *state_; }

private:
    std::unique_ptr<RobustSessionState> state_;
};

// One frame: a bottom-up BGR frame of 24 or 32 bits, painted in place.
// `corrections`, when given, are the digits a person corrected on this page:
// taken over the reading, and set all back to -1 once another page is in view.
RobustOutcome RunRobustFrame(const FrameView& frame, const RobustDisplay& display,
                             RobustSession& session, CorrectionDigits* corrections = nullptr);

}  // namespace vision
