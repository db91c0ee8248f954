// Zone densities of the digit box against the templates, nearest digit wins.
#include "ocr/DigitClassifier.h"

#include <cstdlib>

#include "ocr/DigitTemplates.h"

namespace {

constexpr int kZones = 5;

// A 1 is never wider than this aspect, and anything narrower than kAlwaysOne is a 1.
constexpr int kWidestOne = 53;
constexpr int kAlwaysOne = 37;

// Boundaries of the five zones along one side of the box. The last lies one
// short of the high corner, so the high row and column are in no zone.
void ZoneBounds(int low, int high, int bounds[kZones + 1]) {
    const int span = high - low;
    for (int k = 0; k < kZones; ++k) bounds[k] = low + (k * span) / kZones;
    bounds[kZones] = high - 1;
}

}  // namespace

int DigitClassifier::ChooseDigit(int distance[10], int aspect) {
    int best = 1;
    for (int t = 2; t <= 9; ++t)
        if (distance[t] < distance[best]) best = t;

    if (best == 1 && aspect > kWidestOne) {
        distance[1] = kRuledOut;
        best = 2;
        for (int t = 3; t <= 9; ++t)
            if (distance[t] < distance[best]) best = t;
    } else if (best != 1 && aspect < kAlwaysOne) {
        distance[1] = 0;
        best = 1;
    }
    return best;
}

void DigitClassifier::Classify(const CellImage& image, CellPoint low, CellPoint high, SolverCell& cell) {
    const int dx = high.column - low.column;
    const int dy = high.row - low.row;
    if (dx < 2 || dy < 5) return;
    if (low.column < 0 || low.row < 0 || high.column > kCellImageSize || high.row > kCellImageSize) return;

    int xb[kZones + 1];
    int yb[kZones + 1];
    ZoneBounds(low.column, high.column, xb);
    ZoneBounds(low.row, high.row, yb);

    // Neighbouring zones share their boundary row and column.
    int density[kZones * kZones];
    int densest = 0;
    for (int zy = 0; zy < kZones; ++zy) {
        for (int zx = 0; zx < kZones; ++zx) {
            int black = 0;
            for (int n = yb[zy]; n <= yb[zy + 1]; ++n)
                for (int m = xb[zx]; m <= xb[zx + 1]; ++m) black += image.pixels[n][m] == 0;
            const int bytes = (yb[zy + 1] - yb[zy] + 1) * (xb[zx + 1] - xb[zx] + 1);
            const int d = (1024 * black) / bytes;
            density[kZones * zy + zx] = d;
            if (d > densest) densest = d;
        }
    }
    if (densest == 0) densest = 1;
    for (int& d : density) d = (d * 1024) / densest;

    const int aspect = (dx * 100) / dy;
    for (int t = 1; t <= 9; ++t) {
        const int* templ = TemplateDensities(t);
        int sum = 0;
        for (int z = 0; z < kZones * kZones; ++z) sum += std::abs(density[z] - templ[z]);
        cell.distance[t] = sum + 300 * std::abs(aspect - TemplateAspect(t));
    }
    cell.value = ChooseDigit(cell.distance, aspect);
}
