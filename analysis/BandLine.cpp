// Band line search (the strongest line in a narrow band of parallel lines) and
// the outline drawing of four lines between their corners.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "analysis/AnalysisFrame.h"
#include "analysis/TrigTables.h"
#include "analysis/LineCoordinates.h"
#include "analysis/Trig.h"

namespace {

// First value of from + n * step that is >= 1: the sampling phase is kept
// while the values that can only fall outside the frame are skipped.
int64_t FirstPositiveInStep(int64_t from, int64_t step) {
    if (from >= 1) return from;
    return from + (1 - from + step - 1) / step * step;
}

// One side of the outline: for v in [from, to) the other coordinate is
// C * v / S + (rho - rhoOffset) / S. Only 0 < v < limit can be painted, so
// the loop is kept to that stretch.
template <typename Paint>
void DrawLinePoints(const HoughLine& line, int32_t rhoOffset, int32_t from, int32_t to, int32_t limit,
                    Paint paint) {
    const double c = CosDeg(line.angle);
    const double s = SinDeg(line.angle);
    const double offsetTerm = static_cast<double>(static_cast<int64_t>(line.rho) - rhoOffset) / s;
    const int32_t first = std::max(from, 1);
    const int32_t last = std::min(to, limit);
    for (int32_t v = first; v < last; ++v) paint(v, TruncToInt32(c * v / s + offsetTerm));
}

// The u of every sample of a band, and the range they can take. A row of
// samples is either one line of the band at every sampled t (LineCoordinates
// of the products t C, adding r) or every line at one t (of the values r,
// adding t C): the sum is the same either way round.
struct BandCoordinates {
    double c;
    double s;
    double rhoOffset;
    int32_t uLimit;

    double Quotient(int64_t r, int64_t t) const {
        return (static_cast<double>(t) * c + static_cast<double>(static_cast<float>(r)) - rhoOffset) / s;
    }

    // Every step of the quotient is monotonic in r and in t, so over the
    // band's rectangle of (r, t) u is smallest and largest at its corners.
    // Gives the u in [1, uLimit) that the band can reach; false when none.
    bool Range(int64_t rFirst, int64_t rLast, int64_t tFirst, int64_t tLast, int32_t& low, int32_t& high) const {
        const double corners[4] = {Quotient(rFirst, tFirst), Quotient(rFirst, tLast), Quotient(rLast, tFirst),
                                   Quotient(rLast, tLast)};
        int32_t least = INT32_MAX;
        int32_t most = INT32_MIN;
        for (double q : corners) {
            if (std::isnan(q)) {
                least = INT32_MIN;  // no order to go by: every u
                most = INT32_MAX;
                break;
            }
            least = std::min(least, TruncToInt32(q));
            most = std::max(most, TruncToInt32(q));
        }
        low = std::max(least, 1);
        high = std::min(most, uLimit - 1);
        return low <= high;
    }

    void Row(const double* v, int32_t n, double add, int32_t* out) const {
        LineCoordinates(v, n, add, rhoOffset, s, uLimit, out);
    }
};

// The votes of one band search: only the rows its samples can reach and the
// angles it votes. A vote's row trunc(u sin theta) + trunc(t cos theta) +
// rhoOffset is the sum of a term of u and a term of t, both tabled once per
// call. Rows outside the accumulator's table are kept here too but never
// searched, which is the same as dropping them.
class BandVotes {
public:
    BandVotes(int32_t thetaFrom, int32_t angleCount) : thetaFrom(thetaFrom), angleCount(angleCount) {}

    // u in [uLow, uHigh], t = tFirst + 2 i for i in [0, samples).
    void Prepare(int32_t rhoOffset, int32_t uLow, int32_t uHigh, int64_t tFirst, int32_t samples) {
        const size_t n = static_cast<size_t>(angleCount);
        this->uLow = uLow;
        this->uHigh = uHigh;
        uTerms.resize(static_cast<size_t>(uHigh - uLow + 1) * n);
        tTerms.resize(static_cast<size_t>(samples) * n);
        int64_t lowest = INT64_MAX;
        int64_t highest = INT64_MIN;
        for (int32_t k = 0; k < angleCount; ++k) {
            // Each product is exact in double (float times float) and truncated on its own.
            const double sine = SinTable[thetaFrom + k];
            const double cosine = CosTable[thetaFrom + k];
            int64_t uMin = INT64_MAX, uMax = INT64_MIN, tMin = INT64_MAX, tMax = INT64_MIN;
            for (int32_t u = uLow; u <= uHigh; ++u) {
                const int64_t term =
                    static_cast<int64_t>(static_cast<double>(static_cast<float>(u)) * sine) + rhoOffset;
                uTerms[static_cast<size_t>(u - uLow) * n + k] = term;
                uMin = std::min(uMin, term);
                uMax = std::max(uMax, term);
            }
            for (int32_t i = 0; i < samples; ++i) {
                const int64_t t = tFirst + 2 * static_cast<int64_t>(i);
                const int64_t term = static_cast<int64_t>(static_cast<double>(static_cast<float>(t)) * cosine);
                tTerms[static_cast<size_t>(i) * n + k] = term;
                tMin = std::min(tMin, term);
                tMax = std::max(tMax, term);
            }
            lowest = std::min(lowest, uMin + tMin);
            highest = std::max(highest, uMax + tMax);
        }
        rowLow = lowest;
        rowHigh = highest;
        // Offsets into the table: (row - rowLow) * angleCount + k, split
        // between the two terms.
        for (size_t j = 0; j < uTerms.size(); ++j)
            uTerms[j] = (uTerms[j] - rowLow) * angleCount + static_cast<int64_t>(j % n);
        for (int64_t& term : tTerms) term *= angleCount;
        counts.assign(static_cast<size_t>(rowHigh - rowLow + 1) * n, 0);
        prepared = true;
    }

    // Black samples at us[k] of the samples t = tFirst + 2 is[k] (or of the
    // one sample `i` for all when is is null), k < n.
    void Vote(const int32_t* us, const int32_t* is, int32_t i, int32_t n) {
        if (!prepared) return;
        // The usual windows unrolled: 9 angles (tolerance 4) and 5 (tolerance 2).
        switch (angleCount) {
            case 9:
                VoteAll<9>(us, is, i, n);
                break;
            case 5:
                VoteAll<5>(us, is, i, n);
                break;
            default:
                VoteAll<0>(us, is, i, n);
                break;
        }
    }

    // The accumulator's maximum search over rows [rowMin, rowMax): strictly
    // greater, so the first cell in rows-then-angles order wins a tie. Every
    // cell outside the voted rows is 0, so when all are 0 the first cell
    // wins, else the winner lies among the voted rows. (row, theta).
    HoughLine Strongest(int32_t rowMin, int32_t rowMax) const {
        HoughLine best{rowMin, thetaFrom};
        if (!prepared) return best;
        int32_t count = 0;
        const int64_t from = std::max<int64_t>(rowMin, rowLow);
        const int64_t to = std::min<int64_t>(rowMax, rowHigh + 1);
        for (int64_t row = from; row < to; ++row) {
            const int32_t* cells = counts.data() + static_cast<size_t>(row - rowLow) * angleCount;
            for (int32_t k = 0; k < angleCount; ++k) {
                if (cells[k] > count) {
                    count = cells[k];
                    best = HoughLine{static_cast<int32_t>(row), thetaFrom + k};
                }
            }
        }
        return best;
    }

private:
    // Count 0: angleCount angles.
    template <int32_t Count>
    void VoteAll(const int32_t* us, const int32_t* is, int32_t i, int32_t n) {
        const int32_t angles = Count ? Count : angleCount;
        int32_t* base = counts.data();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t u = us[k];
            if (u < uLow || u > uHigh) continue;  // unreachable: the range holds every u inside
            const int64_t* uTerm = uTerms.data() + static_cast<size_t>(u - uLow) * angles;
            const int64_t* tTerm = tTerms.data() + static_cast<size_t>(is ? is[k] : i) * angles;
            for (int32_t a = 0; a < angles; ++a) ++base[uTerm[a] + tTerm[a]];
        }
    }

    int32_t thetaFrom;
    int32_t angleCount;
    bool prepared = false;
    int32_t uLow = 0;
    int32_t uHigh = -1;
    int64_t rowLow = 0;
    int64_t rowHigh = -1;
    std::vector<int64_t> uTerms;  // per u, then per angle
    std::vector<int64_t> tTerms;  // per sample, then per angle
    std::vector<int32_t> counts;  // per row from rowLow, then per angle
};

}  // namespace

bool CAnalysisFrame::FindBandLine(int32_t rhoStart, int32_t angle, int32_t span, int32_t tFrom, int32_t tTo,
                                  int32_t tolerance, int32_t vertical, HoughLine& result) {
    const double c = CosDeg(angle);
    const double s = SinDeg(angle);
    const int32_t beta = 180 - angle;
    // The table has angles 0..179 only; a caller beyond them gets the part inside.
    const int32_t thetaFrom = std::max(beta - tolerance, 0);
    const int32_t thetaTo = std::min(beta + tolerance, 179);
    const int32_t rows = HoughRows(width, height);
    const int32_t rowMin = rows / 7;
    const int32_t rowMax = rows - rows / 7;
    if (thetaFrom > thetaTo) return false;  // no angle to vote or search
    const int32_t angleCount = thetaTo - thetaFrom + 1;

    // Band [rhoStart, rhoStart + span) or [rhoStart + span, rhoStart).
    int64_t rhoFrom = rhoStart;
    int64_t rhoTo = static_cast<int64_t>(rhoStart) + span;
    if (span <= 0) std::swap(rhoFrom, rhoTo);

    // A sample lands in the frame only when |r - rhoOffset| stays below the
    // frame's extent (|t C| < t limit, |S| <= 1); farther lines are skipped
    // without changing anything.
    const int64_t extent = static_cast<int64_t>(width) + height + 2;
    rhoFrom = std::max(rhoFrom, static_cast<int64_t>(rhoOffset) - extent);
    rhoTo = std::min(rhoTo, static_cast<int64_t>(rhoOffset) + extent);

    // t is x in the horizontal form, y in the vertical form.
    const int32_t tLimit = vertical ? height : width;
    const int32_t uLimit = vertical ? width : height;
    const int64_t tFirst = FirstPositiveInStep(tFrom, 2);
    const int64_t tLast = std::min<int64_t>(tTo, tLimit);
    const int32_t samples = tFirst < tLast ? static_cast<int32_t>((tLast - tFirst + 1) / 2) : 0;
    const bool paint = options && options->showLineSearch;

    BandVotes votes(thetaFrom, angleCount);
    if (monoImage && samples > 0 && rhoFrom < rhoTo) {
        const BandCoordinates band{c, s, static_cast<double>(rhoOffset), uLimit};
        int32_t uLow = 0;
        int32_t uHigh = 0;
        // No u in range: no sample lies inside, nothing is painted or voted.
        // Otherwise the frame has the column or row u = 0 that the samples
        // outside point at.
        const bool reachable =
            band.Range(rhoFrom, rhoTo - 1, tFirst, tFirst + 2 * static_cast<int64_t>(samples - 1), uLow, uHigh);
        if (reachable) votes.Prepare(rhoOffset, uLow, uHigh, tFirst, samples);

        // The samples are taken row by row of the frame: along each line of
        // a horizontal band, across all lines of a vertical band at each t.
        // Every sample paints the same colour and votes are counts, so the
        // order changes nothing. t C and r are made once per call.
        const int32_t lines = static_cast<int32_t>(rhoTo - rhoFrom);
        std::vector<double> tCos(static_cast<size_t>(samples));
        for (int32_t i = 0; i < samples; ++i) tCos[i] = static_cast<double>(tFirst + 2 * static_cast<int64_t>(i)) * c;
        std::vector<double> rs(static_cast<size_t>(lines));
        for (int32_t j = 0; j < lines; ++j) rs[j] = static_cast<float>(rhoFrom + j);
        const int32_t rowLength = vertical ? lines : samples;
        std::vector<int32_t> u(static_cast<size_t>(rowLength));
        std::vector<int32_t> blackU(static_cast<size_t>(rowLength));
        std::vector<int32_t> blackI(static_cast<size_t>(rowLength));
        const size_t stride = static_cast<size_t>(width);
        const int32_t rowCount = reachable ? (vertical ? samples : lines) : 0;
        for (int32_t row = 0; row < rowCount; ++row) {
            // Samples (x, y) = (t, u) or (u, t); u = 0 is outside, and its
            // pixel is still within the frame.
            size_t alongBase, alongStep;
            if (vertical) {
                band.Row(rs.data(), lines, tCos[row], u.data());
                alongBase = (static_cast<size_t>(tFirst) + 2 * static_cast<size_t>(row)) * stride;
                alongStep = 1;
            } else {
                band.Row(tCos.data(), samples, rs[row], u.data());
                alongBase = static_cast<size_t>(tFirst);
                alongStep = stride;
            }
            const uint8_t* mono = monoImage + alongBase;
            // The samples inside are consecutive (u is monotonic along the row).
            int32_t from = 0;
            while (from < rowLength && u[from] == 0) ++from;
            int32_t to = rowLength;
            while (to > from && u[to - 1] == 0) --to;
            if (paint) {
                for (int32_t j = from; j < to; ++j) {
                    if (u[j] == 0) continue;
                    const int32_t t = static_cast<int32_t>(tFirst) + 2 * (vertical ? row : j);
                    if (vertical)
                        PutPixel(u[j], t, 0xFF00C8);
                    else
                        PutPixel(t, u[j], 0xFF00C8);
                }
            }
            // The black samples, gathered without a branch on each.
            int32_t black = 0;
            if (vertical) {
                for (int32_t j = from; j < to; ++j) {
                    blackU[black] = u[j];
                    black += mono[static_cast<size_t>(u[j])] == 0;
                }
                votes.Vote(blackU.data(), nullptr, row, black);
            } else {
                for (int32_t j = from; j < to; ++j) {
                    blackU[black] = u[j];
                    blackI[black] = j;
                    black += mono[static_cast<size_t>(u[j]) * alongStep + 2 * static_cast<size_t>(j)] == 0;
                }
                votes.Vote(blackU.data(), blackI.data(), 0, black);
            }
        }
    }

    if (rowMin >= rowMax) return false;  // no row to search
    const HoughLine best = votes.Strongest(rowMin, rowMax);
    result.rho = best.rho;
    result.angle = 180 - best.angle;
    return true;
}

void CAnalysisFrame::DrawRectangleOutline(const HoughLine& left, const HoughLine& high, const HoughLine& right,
                                          const HoughLine& low, FramePoint highLeft, FramePoint highRight,
                                          FramePoint lowLeft, FramePoint lowRight, uint32_t colour) {
    auto verticalPoint = [&](int32_t y, int32_t x) {
        if (x > 0 && x < width) PutPixel(x, y, colour);
    };
    auto horizontalPoint = [&](int32_t x, int32_t y) {
        if (y > 0 && y < height) PutPixel(x, y, colour);
    };
    DrawLinePoints(left, rhoOffset, lowLeft.y, highLeft.y, height, verticalPoint);
    DrawLinePoints(low, rhoOffset, lowLeft.x, lowRight.x, width, horizontalPoint);
    DrawLinePoints(right, rhoOffset, lowRight.y, highRight.y, height, verticalPoint);
    DrawLinePoints(high, rhoOffset, highLeft.x, highRight.x, width, horizontalPoint);
}
