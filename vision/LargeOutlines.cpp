#include "vision/LargeOutlines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vision {

namespace {

// Bit x of `bits` set where the row's pixel x is paper, for the row's w
// pixels (the bits past its end clear).
void PaperBits(const uint8_t* p, int w, uint64_t* bits) {
    const int words = (w + 63) / 64;
    for (int k = 0; k < words; ++k) {
        const int x = k * 64;
        uint64_t paper = 0;
        int b = 0;
#if defined(__SSE2__)
        for (; b < 64 && x + b + 16 <= w; b += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x + b));
            paper |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())))) << b;
        }
#endif
        for (; b < 64 && x + b < w; ++b)
            if (p[x + b] == 0) paper |= uint64_t{1} << b;
        bits[k] = paper;
    }
}

// A region's box (columns left .. right - 1, rows top .. bottom), kept at
// its first run (in raster order, so on its top row).
struct Extent {
    int left, right, top, bottom;
};

// What one call needs, kept from call to call on each thread (the search
// calls this once or more a frame): nothing allocated or cleared again.
struct Scratch {
    std::vector<int> edges;     // run i is pixels [edges[2i], edges[2i + 1]) of its row
    std::vector<int> rowStart;  // row y's runs are rowStart[y] .. rowStart[y + 1] - 1
    std::vector<int> region;    // towards the run's region's first run
    std::vector<Extent> extent;
    std::vector<uint8_t> fill;
    std::vector<uint64_t> bits;
};

// The paper runs of each row, left to right, as the changes of its paper
// bits (the pixels before the row and past its end taken as ink): taken in
// turn, they are the runs' starts and ends.
void PaperRuns(const cv::Mat& ink, Scratch& s) {
    const int w = ink.cols, h = ink.rows;
    s.rowStart.resize(size_t(h) + 1);
    s.bits.resize(size_t(w + 63) / 64);
    size_t used = 0;
    const int words = int(s.bits.size());
    for (int y = 0; y < h; ++y) {
        s.rowStart[size_t(y)] = int(used / 2);
        // room for the row's changes: at most w + 1
        if (s.edges.size() < used + size_t(w) + 2) s.edges.resize(2 * (used + size_t(w) + 2));
        int* const rowEdges = s.edges.data() + used;
        int* e = rowEdges;
        PaperBits(ink.ptr<uint8_t>(y), w, s.bits.data());
        uint64_t before = 0;
        for (int k = 0; k < words; ++k) {
            const uint64_t b = s.bits[size_t(k)];
            uint64_t t = b ^ ((b << 1) | before);
            before = b >> 63;
            const int at = k * 64;
            while (t) {
                *e++ = at + __builtin_ctzll(t);
                t &= t - 1;
            }
        }
        // a run still open at the last word's end (the row's) ends there
        if (before) *e++ = w;
        used += size_t(e - rowEdges);
    }
    s.rowStart[size_t(h)] = int(used / 2);
}

// Each run's region (4-connected runs joined across rows) and each region's
// box, at the region's first run: no run's region lies before the run itself.
void Regions(int h, Scratch& s) {
    const int n = s.rowStart[size_t(h)];
    s.region.resize(size_t(n));
    if (s.extent.size() < size_t(n)) s.extent.resize(size_t(n));
    const int* e = s.edges.data();
    int* region = s.region.data();
    Extent* ext = s.extent.data();
    auto root = [&](int i) {
        while (region[i] != i) i = region[i] = region[region[i]];
        return i;
    };
    for (int j = 0; j < s.rowStart[size_t(std::min(h, 1))]; ++j) {
        region[j] = j;
        ext[j] = {e[2 * j], e[2 * j + 1], 0, 0};
    }
    for (int y = 1; y < h; ++y) {
        int i = s.rowStart[size_t(y) - 1];
        const int end = s.rowStart[size_t(y)];
        for (int j = s.rowStart[size_t(y)]; j < s.rowStart[size_t(y) + 1]; ++j) {
            const int x0 = e[2 * j], x1 = e[2 * j + 1];
            while (i < end && e[2 * i + 1] <= x0) ++i;
            int k = i;
            if (k >= end || e[2 * k] >= x1) {
                // nothing above it: a region of its own till then
                region[j] = j;
                ext[j] = {x0, x1, y, y};
                continue;
            }
            int g = root(k++);
            region[j] = g;
            Extent& a = ext[g];
            a.left = std::min(a.left, x0);
            a.right = std::max(a.right, x1);
            a.bottom = y;
            for (; k < end && e[2 * k] < x1; ++k) {
                const int o = root(k);
                if (o == g) continue;
                // the later region joins the earlier, its box with it
                const int lo = std::min(o, g), hi = std::max(o, g);
                region[hi] = lo;
                Extent& l = ext[lo];
                const Extent& m = ext[hi];
                l.left = std::min(l.left, m.left);
                l.right = std::max(l.right, m.right);
                l.bottom = std::max(l.bottom, m.bottom);
                g = lo;
            }
        }
    }
}

}  // namespace

cv::Rect KeepLargeOutlines(const cv::Mat& ink, double minSide, cv::Mat& out) {
    CV_Assert(ink.type() == CV_8UC1);
    const int w = ink.cols, h = ink.rows;
    thread_local Scratch s;
    PaperRuns(ink, s);
    Regions(h, s);
    const int n = s.rowStart[size_t(h)];
    if (s.fill.size() < size_t(n)) s.fill.resize(size_t(n));
    const int* e = s.edges.data();
    int* region = s.region.data();
    uint8_t* fill = s.fill.data();
    // Paper on the picture's edge is outside (OpenCV traces the picture as
    // framed by paper); the rest are holes. A hole's outline runs on the ink
    // beside it, at most a pixel beyond the hole's box: one too small for an
    // outline to keep is filled, and with it whatever print lies inside it,
    // all of it smaller still. The outlines of the ink round it stay as they
    // were: tracing them never looks at a pixel of this hole, 4-connected
    // paper apart from theirs, and starts where it did.
    for (int i = 0; i < n; ++i) {
        if (region[i] != i) continue;
        const Extent& x = s.extent[size_t(i)];
        const bool onEdge = x.top == 0 || x.left == 0 || x.right == w || x.bottom == h - 1;
        fill[i] = !onEdge && (double(x.right - x.left + 2) < minSide || double(x.bottom - x.top + 3) < minSide);
    }
    out.create(h, w, CV_8UC1);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        // the row as ink (255) but for the paper runs left as they are: most
        // of a page's paper runs are the cells and counters filled
        uint8_t* o = out.ptr<uint8_t>(y);
        std::memset(o, 255, size_t(w));
        const int first = s.rowStart[size_t(y)], last = s.rowStart[size_t(y) + 1] - 1;
        // the ink's box: filling adds none outside it
        if (last < first || e[2 * first] > 0 || e[2 * first + 1] < w) {
            y0 = std::min(y0, y);
            y1 = y;
            x0 = std::min(x0, last >= first && e[2 * first] == 0 ? e[2 * first + 1] : 0);
            x1 = std::max(x1, last >= first && e[2 * last + 1] == w ? e[2 * last] - 1 : w - 1);
        }
        for (int i = first; i <= last; ++i) {
            // a run's region lies before it, already pointing at its first run
            region[i] = region[region[i]];
            if (!fill[region[i]]) std::memset(o + e[2 * i], 0, size_t(e[2 * i + 1] - e[2 * i]));
        }
    }
    return y1 < 0 ? cv::Rect() : cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

}  // namespace vision
