#include "vision/GridFinder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include <opencv2/imgproc.hpp>

#include "vision/BorderMend.h"
#include "vision/CornerRefinement.h"
#include "vision/GridExtent.h"
#include "vision/GridFromBoxes.h"
#include "vision/GridVerification.h"
#include "vision/LargeOutlines.h"
#include "vision/MeanThreshold.h"

namespace vision {

namespace {

double QuadSide(const Quad& q) {
    double s = 0;
    for (int i = 0; i < 4; ++i) s += cv::norm(q[(i + 1) % 4] - q[i]);
    return s / 4;
}

// The four corners of a contour's hull, when the hull is close to a
// quadrilateral; nullopt otherwise.
std::optional<Quad> QuadOfContour(const std::vector<cv::Point>& contour) {
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    if (hull.size() < 4) return std::nullopt;
    const double perimeter = cv::arcLength(hull, true);
    std::vector<cv::Point> approx;
    for (double eps = 0.02; eps <= 0.1; eps *= 1.4) {
        cv::approxPolyDP(hull, approx, eps * perimeter, true);
        if (approx.size() <= 4) break;
    }
    if (approx.size() != 4 || !cv::isContourConvex(approx)) return std::nullopt;
    const double quadArea = cv::contourArea(approx);
    const double area = cv::contourArea(contour);
    // a grid's outline fills its quadrilateral; a hull round text or a
    // ragged blob does not
    if (quadArea <= 0 || area < 0.8 * quadArea) return std::nullopt;
    Quad q;
    for (int i = 0; i < 4; ++i) q[i] = cv::Point2f(float(approx[i].x), float(approx[i].y));
    // sides of comparable length and no corner too sharp: perspective to
    // about 40 degrees, not slivers
    for (int i = 0; i < 4; ++i) {
        const cv::Point2f a = q[(i + 3) % 4] - q[i], b = q[(i + 1) % 4] - q[i];
        const double la = cv::norm(a), lb = cv::norm(b);
        if (la <= 0 || lb <= 0) return std::nullopt;
        if (std::min(la, lb) < 0.4 * std::max(la, lb)) return std::nullopt;
        const double cosAngle = (a.x * b.x + a.y * b.y) / (la * lb);
        if (std::abs(cosAngle) > 0.6) return std::nullopt;
    }
    return q;
}

bool SameQuad(const Quad& a, const Quad& b) {
    const double tol = 0.04 * QuadSide(a);
    for (const cv::Point2f& p : a) {
        double best = 1e30;
        for (const cv::Point2f& r : b) best = std::min(best, cv::norm(p - r));
        if (best > tol) return false;
    }
    return true;
}

// Corners of `a` within half a cell of the same corner of `b`.
int SharedCorners(const Lattice& a, const Lattice& b) {
    const double cell = cv::norm(b.points[9] - b.points[0]) / 9;
    int n = 0;
    for (size_t k : {0, 9, 99, 90}) n += cv::norm(a.points[k] - b.points[k]) <= 0.5 * cell;
    return n;
}

struct Threshold {
    double blockFraction;  // of the reduced picture's short side
    double offset;         // grey levels below the mean that count as ink
};
constexpr Threshold kThresholds[] = {{0.12, 8}, {0.06, 4}, {0.25, 14}};
constexpr int kMaxVerified = 6;
// the largest outlines only: the grid a step cut off is among them
constexpr int kMaxStepFree = 2;

int BlockOf(const Threshold& t, int shortSide) { return std::max(3, int(t.blockFraction * shortSide) | 1); }

void ThresholdInk(const cv::Mat& grey, const Threshold& t, int shortSide, cv::Mat& ink) {
    MeanThresholdInk(grey, BlockOf(t, shortSide), int(std::floor(t.offset)), ink);
}

// The threshold of `grey` as if the page went on beyond the picture's edges
// mirrored, so print on the edge row is measured against the paper beside it.
void EdgeMirroredThreshold(const cv::Mat& grey, const Threshold& t, int shortSide, cv::Mat& ink) {
    const int block = BlockOf(t, shortSide);
    const int pad = std::min({block / 2 + 1, grey.rows - 1, grey.cols - 1});
    cv::Mat padded, paddedInk;
    cv::copyMakeBorder(grey, padded, pad, pad, pad, pad, cv::BORDER_REFLECT_101);
    MeanThresholdInk(padded, block, int(std::floor(t.offset)), paddedInk);
    paddedInk(cv::Rect(pad, pad, grey.cols, grey.rows)).copyTo(ink);
}

// Ink as what is darker than the paper close around it (the closing of a
// few hundredths of the picture): lines and digits are, the dark side of a
// light step (a shadow's edge across the page) is not, so the step does not
// join the grid's outline to the picture's edge as the mean's threshold does.
void StepFreeThreshold(const cv::Mat& grey, int shortSide, cv::Mat& ink) {
    const int k = std::max(5, int(0.04 * shortSide) | 1);
    cv::Mat paper;
    cv::morphologyEx(grey, paper, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {k, k}));
    cv::subtract(paper, grey, ink);
    cv::threshold(ink, ink, 12, 255, cv::THRESH_BINARY);
}

// The grid rebuilt from its cells, for a grid whose outline runs into print
// beside it (a title bar, a fold, the next column) so no contour outlines it
// alone: the page between the lines falls into cell-sized, nearly full
// components; grown across the lines they merge into the grid and nothing
// else. Quads in reduced coordinates, largest first.
std::vector<std::pair<double, Quad>> QuadsOfCells(const cv::Mat& ink, double minSide) {
    std::vector<std::pair<double, Quad>> quads;
    cv::Mat paper = ink == 0, labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(paper, labels, stats, centroids, 4, CV_32S);
    const double minCell = minSide / 9.0;
    const double maxCell = std::max(ink.rows, ink.cols) / 9.0 * 1.3;
    std::vector<uint8_t> keep(size_t(std::max(n, 1)), 0);
    bool any = false;
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        // the page round the print touches the picture's edge; a cell does not
        if (x == 0 || y == 0 || x + w == ink.cols || y + h == ink.rows) continue;
        if (w < minCell || h < minCell || w > maxCell || h > maxCell) continue;
        if (std::min(w, h) < 0.5 * std::max(w, h) || area < 0.55 * w * h) continue;
        keep[size_t(i)] = 1;
        any = true;
    }
    if (!any) return quads;
    cv::Mat cells(ink.size(), CV_8U, cv::Scalar(0));
    for (int y = 0; y < labels.rows; ++y) {
        const int* l = labels.ptr<int>(y);
        uint8_t* c = cells.ptr<uint8_t>(y);
        for (int x = 0; x < labels.cols; ++x) c[x] = keep[size_t(l[x])] ? 255 : 0;
    }
    // across the cell and box lines of the reduced picture, a few pixels
    cv::dilate(cells, cells, cv::getStructuringElement(cv::MORPH_RECT, {5, 5}));
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(cells, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours) {
        const cv::Rect box = cv::boundingRect(contour);
        if (box.width < minSide || box.height < minSide) continue;
        const double area = cv::contourArea(contour);
        if (std::optional<Quad> q = QuadOfContour(contour)) quads.emplace_back(area, *q);
        // cells lost at a corner (print against it) cut the outline's corner
        // off; the least rectangle round the others keeps the grid's extent
        const cv::RotatedRect r = cv::minAreaRect(contour);
        if (area < 0.6 * r.size.area() || std::min(r.size.width, r.size.height) < 0.7f * std::max(r.size.width, r.size.height))
            continue;
        cv::Point2f p[4];
        r.points(p);
        quads.emplace_back(area, Quad{p[0], p[1], p[2], p[3]});
    }
    std::sort(quads.begin(), quads.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return quads;
}

// What a fit says beside its lattice: whether every cell holds print; and,
// when the full picture was not looked at, whether it should be.
struct FitNotes {
    bool filled = false;
    bool thinLinesLost = false;
    std::optional<Lattice> uneven;  // verified, but refused for its uneven cells
    bool mending = false;           // in: the prior is a squeezed border put back, taken only with its frame whole
};

// `lookAgain`: a candidate whose cell lines the reduced picture lost is
// looked at in the full picture at once (else only noted).
std::optional<Lattice> Fit(const PictureSource& src, const ReducedGrey* reduced, const Quad& quad,
                           const Lattice* prior, bool lookAgain, FitNotes* notes, float maxMove = 0);

// A grid printed in every cell is yesterday's solution, not a puzzle: one
// with empty cells found later in the same search is taken before it.
constexpr int kFilledGrid = 78;
// candidates looked at again in the full picture after each kind, largest first
constexpr size_t kMaxLookAgain = 3;

// once per fresh search: a followed page keeps what was measured here
Lattice Refined(const PictureSource& src, Lattice l) {
    RefineCorners(src, l);
    return l;
}

}  // namespace

std::optional<Lattice> FitVerified(const PictureSource& src, const ReducedGrey* reduced,
                                   const Quad& quad, const Lattice* prior, float maxMove) {
    return Fit(src, reduced, quad, prior, true, nullptr, maxMove);
}

namespace {

std::optional<Lattice> Fit(const PictureSource& src, const ReducedGrey* reduced, const Quad& quad,
                           const Lattice* prior, bool lookAgain, FitNotes* notes, float maxMove) {
    RectifiedGrid grid;
    LineEvidence ev;
    // a followed lattice keeps its order, so the page reads the same way
    // frame after frame, and is judged in full detail (the tracker hands no
    // reduced picture)
    const Quad ordered = prior ? quad : OrderQuad(quad);
    if (!RectifyQuad(src, reduced, ordered, grid)) return std::nullopt;
    AnalyseLines(grid, prior, ev);
    // a page gone further than it may be followed: no second look can make it followed
    if (prior && maxMove > 0 && LinesMovedFromPrior(ev, grid.cell) > maxMove) return std::nullopt;
    if (!LooksLikeSudoku(ev) && grid.reduced && ThinLinesLost(ev)) {
        if (!lookAgain) {
            if (notes) notes->thinLinesLost = true;
            return std::nullopt;
        }
        // the cell lines once more in the full picture
        if (!RectifyQuad(src, nullptr, ordered, grid)) return std::nullopt;
        AnalyseLines(grid, prior, ev);
    }
    auto structured = [&] {
        return LooksLikeSudoku(ev) || (LooksLikeSudokuBesideStrokes(ev) && NoLinesHalfway(grid, ev));
    };
    if (!structured() && !LooksLikeSudokuAtEdges(grid, ev, cv::Size(src.Width(), src.Height()))) {
        // faint lines, or a light step along them, hidden from the mean
        if (!WorthMeasuringBesideLines(ev)) return std::nullopt;
        AnalyseLines(grid, prior, ev, 0.35f, LineDarkness::kAgainstPaperBeside);
        // measured so, more of what lies near a line passes for one: the
        // frame must show whole, so the candidate sits on the grid
        if (!FrameWhole(ev) || !structured()) return std::nullopt;
    }
    // a border put back where no line shows would be a guess
    if (notes && notes->mending && !FrameWhole(ev)) return std::nullopt;
    Lattice l = prior ? LatticeFromEvidence(grid, ev) : FitFoundLattice(src, grid, ev);
    if (!prior && !CellsEvenAlongLines(l)) {
        // a border fitted onto the dark inside the first cells: searched again where the
        // inner lines' spacing puts it
        if (const std::optional<Lattice> mend = BorderMendPrior(l)) {
            const Quad outline = {mend->points[0], mend->points[9], mend->points[99], mend->points[90]};
            FitNotes mendNotes;
            mendNotes.mending = true;
            std::optional<Lattice> mended = Fit(src, nullptr, outline, &*mend, false, &mendNotes);
            if (notes) notes->filled = mendNotes.filled;
            if (mended && CellsEvenAlongLines(*mended) && MendedEvenly(*mended) && LinesEndAtBorder(src, *mended))
                return mended;
        }
        // a candidate's corner on a cell line: refused here, so the search goes on to the other outlines
        if (notes) notes->uneven = l;
        return std::nullopt;
    }
    // a lattice a box off: its lines run on beyond a border into the rows it left out
    if (!prior && !LinesEndAtBorder(src, l)) return std::nullopt;
    if (prior && prior->outerKnown) {
        // the border's outer edge keeps its place beside the corners it was measured at
        constexpr int kCorner[4] = {0, 9, 99, 90};
        for (size_t i = 0; i < 4; ++i)
            l.outer[i] = l.points[size_t(kCorner[i])] + (prior->outer[i] - prior->points[size_t(kCorner[i])]);
        l.outerKnown = true;
    }
    if (notes) notes->filled = FilledCells(grid, ev) >= kFilledGrid;
    return l;
}

}  // namespace

std::optional<Lattice> SearchGrid(const PictureSource& src, ReducedGrey& reduced,
                                  GridSearchTrace* trace, bool reducedAlready, bool* filled) {
    if (filled) *filled = false;
    if (src.Empty()) return std::nullopt;
    if (!reducedAlready) ReduceToGrey(src, ReductionFactor(src.Width(), src.Height(), kSearchLongSide), reduced);
    if (trace) {
        trace->factor = reduced.factor;
        trace->candidates.clear();
        trace->threshold.release();
    }
    const cv::Mat& grey = reduced.grey;
    if (grey.rows < 16 || grey.cols < 16) return std::nullopt;
    const int shortSide = std::min(grey.rows, grey.cols);
    const double minSide = SearchMinSide(grey);

    cv::Mat inks[std::size(kThresholds)];
    std::vector<std::vector<cv::Point>> contours;
    cv::Mat outlined;
    std::vector<Quad> tried;
    std::optional<Lattice> filledGrid;
    std::vector<Quad> lookAgain;
    std::optional<Lattice> uneven;
    // true when the search is over: a puzzle's grid found
    auto verify = [&](const Quad& q, std::optional<Lattice>& found, bool full) {
        FitNotes notes;
        std::optional<Lattice> l = full ? Fit(src, nullptr, q, nullptr, false, &notes)
                                        : Fit(src, &reduced, q, nullptr, false, &notes);
        if (notes.thinLinesLost) lookAgain.push_back(q);
        if (notes.uneven && !uneven) uneven = notes.uneven;
        if (!l) return false;
        // after a lattice refused as uneven, only one sharing two corners with it: its mend, not the
        // same lines taken a box off (a box's lines repeat every third line)
        if (uneven && SharedCorners(*l, *uneven) < 2) return false;
        if (!notes.filled) {
            found = Refined(src, *l);
            return true;
        }
        if (!filledGrid) filledGrid = *l;
        return false;
    };
    std::optional<Lattice> found;
    // true when a puzzle's grid is among the outlines of `ink`
    auto verifyOutlines = [&](const cv::Mat& ink, int maxVerified = kMaxVerified) {
        // the same large outlines, without tracing the digits, the cells and the specks
        const cv::Rect inked = KeepLargeOutlines(ink, minSide, outlined);
        contours.clear();
        if (!inked.empty())
            cv::findContours(outlined(inked), contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE, inked.tl());
        std::vector<std::pair<double, Quad>> quads;
        for (const auto& contour : contours) {
            const cv::Rect box = cv::boundingRect(contour);
            if (box.width < minSide || box.height < minSide) continue;
            const std::optional<Quad> q = QuadOfContour(contour);
            if (!q) continue;
            Quad pic;
            for (int i = 0; i < 4; ++i) pic[i] = reduced.ToPicture((*q)[i]);
            quads.emplace_back(cv::contourArea(std::vector<cv::Point2f>(pic.begin(), pic.end())), pic);
        }
        std::sort(quads.begin(), quads.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        int verified = 0;
        for (const auto& [area, q] : quads) {
            // The quad named again: clang 14 cannot capture a structured binding.
            if (std::any_of(tried.begin(), tried.end(), [&quad = q](const Quad& o) { return SameQuad(quad, o); }))
                continue;
            tried.push_back(q);
            if (trace) trace->candidates.push_back(q);
            if (verify(q, found, false)) return true;
            if (++verified >= maxVerified) break;
        }
        return false;
    };
    for (size_t ti = 0; ti < std::size(kThresholds); ++ti) {
        const Threshold& t = kThresholds[ti];
        cv::Mat& ink = inks[ti];
        ThresholdInk(grey, t, shortSide, ink);
        if (trace && trace->threshold.empty()) trace->threshold = ink.clone();
        if (verifyOutlines(ink)) return found;
    }
    // only when no outline verified as a puzzle, so the usual search costs nothing more:
    // the candidates whose cell lines the reduced picture lost, in the full one
    size_t lookedAgain = 0;
    auto again = [&]() {
        const size_t n = lookAgain.size();
        for (size_t k = 0; lookedAgain < n; ++lookedAgain, ++k)
            if (k < kMaxLookAgain && verify(lookAgain[lookedAgain], found, true)) return true;
        return false;
    };
    if (again()) return found;
    for (const cv::Mat& ink : inks) {
        int verified = 0;
        for (const auto& [area, rq] : QuadsOfCells(ink, minSide)) {
            Quad q;
            for (int i = 0; i < 4; ++i) q[i] = reduced.ToPicture(rq[i]);
            if (std::any_of(tried.begin(), tried.end(), [&quad = q](const Quad& o) { return SameQuad(quad, o); }))
                continue;
            tried.push_back(q);
            if (trace) trace->candidates.push_back(q);
            if (verify(q, found, false)) return found;
            if (++verified >= kMaxVerified) break;
        }
    }
    if (again()) return found;
    // last, grids rebuilt from the boxes among all that were tried
    if (!filledGrid) {
        const std::vector<Quad> boxes = tried;
        for (const Quad& q : QuadsOfBoxes(boxes, src.pixels.size(), kMaxVerified)) {
            if (std::any_of(tried.begin(), tried.end(), [&q](const Quad& o) { return SameQuad(q, o); })) continue;
            tried.push_back(q);
            if (trace) trace->candidates.push_back(q);
            if (verify(q, found, false)) return found;
        }
        if (again()) return found;
    }
    // last, a grid whose border lies on the picture's edge or is cut by it:
    // the thresholds above repeat the edge row outwards, so such a line is
    // as dark as its surroundings there and the outline stays open; with
    // the picture mirrored beyond its edges the line is a line again
    if (!filledGrid) {
        cv::Mat ink;
        for (const Threshold& t : kThresholds) {
            EdgeMirroredThreshold(grey, t, shortSide, ink);
            if (verifyOutlines(ink)) return found;
        }
        if (again()) return found;
    }
    // last, a light step across the page: its dark side is ink to the
    // thresholds above and joins the grid's outline to whatever it runs into
    if (!filledGrid) {
        cv::Mat ink;
        StepFreeThreshold(grey, shortSide, ink);
        if (verifyOutlines(ink, kMaxStepFree)) return found;
        if (again()) return found;
    }
    if (!filledGrid) return std::nullopt;
    if (filled) *filled = true;
    return Refined(src, *filledGrid);
}

std::optional<Lattice> FindLattice(const cv::Mat& bgrTopDown) {
    const PictureSource src = SourceOfPicture(bgrTopDown);
    ReducedGrey scratch;
    return SearchGrid(src, scratch, nullptr);
}

double SearchMinSide(const cv::Mat& reducedGrey) {
    return std::max(14.0, 0.12 * std::min(reducedGrey.rows, reducedGrey.cols));
}

void SearchInk(const cv::Mat& reducedGrey, cv::Mat& ink) {
    ThresholdInk(reducedGrey, kThresholds[0], std::min(reducedGrey.rows, reducedGrey.cols), ink);
}

}  // namespace vision
