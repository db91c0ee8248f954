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

// pixels [x0, x1) of row y
struct Run {
    int x0, x1, y;
};

// Bit x of `bits` set where the row's pixel x is paper, for the row's w
// pixels (the bits past its end clear).
void PaperBits(const uint8_t* p, int w, std::vector<uint64_t>& bits) {
    const size_t words = size_t(w + 63) / 64;
    bits.resize(words);
    for (size_t k = 0; k < words; ++k) {
        const int x = int(k) * 64;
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

// The paper runs of each row, left to right; rowStart[y] indexes row y's.
// A run starts and ends where a paper bit differs from the one before it
// (the pixels before the row and past its end taken as ink), so the row's
// changes, taken in turn, are its runs' starts and ends.
void PaperRuns(const cv::Mat& ink, std::vector<Run>& runs, std::vector<int>& rowStart) {
    const int w = ink.cols, h = ink.rows;
    rowStart.resize(size_t(h) + 1);
    thread_local std::vector<uint64_t> bits;
    thread_local std::vector<int> changes;
    changes.resize(size_t(w) + 2);
    for (int y = 0; y < h; ++y) {
        rowStart[size_t(y)] = int(runs.size());
        PaperBits(ink.ptr<uint8_t>(y), w, bits);
        int* c = changes.data();
        uint64_t before = 0;
        for (size_t k = 0; k < bits.size(); ++k) {
            const uint64_t b = bits[k];
            uint64_t t = b ^ ((b << 1) | before);
            before = b >> 63;
            const int at = int(k) * 64;
            while (t) {
                *c++ = at + __builtin_ctzll(t);
                t &= t - 1;
            }
        }
        // a run still open at the last word's end (the row's) ends there
        if (before) *c++ = w;
        const int n = int(c - changes.data());
        for (int i = 0; i < n; i += 2) runs.push_back({changes[size_t(i)], changes[size_t(i) + 1], y});
    }
    rowStart[size_t(h)] = int(runs.size());
}

// Each run's region (4-connected runs joined across rows) as the index of
// its first run: no run's region lies above the run itself.
void Regions(const std::vector<Run>& runs, const std::vector<int>& rowStart, std::vector<int>& region) {
    region.resize(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) region[i] = int(i);
    auto root = [&](int i) {
        while (region[size_t(i)] != i) i = region[size_t(i)] = region[size_t(region[size_t(i)])];
        return i;
    };
    for (size_t y = 1; y + 1 < rowStart.size(); ++y) {
        int i = rowStart[y - 1];
        const int end = rowStart[y];
        for (int j = rowStart[y]; j < rowStart[y + 1]; ++j) {
            const Run& c = runs[size_t(j)];
            while (i < end && runs[size_t(i)].x1 <= c.x0) ++i;
            int k = i;
            // the first run above it: the run is its own region till then
            if (k < end && runs[size_t(k)].x0 < c.x1) region[size_t(j)] = root(k++);
            for (; k < end && runs[size_t(k)].x0 < c.x1; ++k) {
                const int a = root(k), b = root(j);
                if (a != b) region[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    // a run's region index is below its own, so one pass in order flattens them
    for (size_t i = 0; i < runs.size(); ++i) region[i] = region[size_t(region[i])];
}

// A region's extent, kept at its first run (its top row).
struct Extent {
    int left, right, bottom;
    bool fill;
};

// What one call needs, kept from call to call on each thread (the search
// calls this once or more a frame): no buffer allocated or cleared again.
struct Scratch {
    std::vector<Run> runs;
    std::vector<int> rowStart, region;
    std::vector<Extent> extent;
};

}  // namespace

cv::Rect KeepLargeOutlines(const cv::Mat& ink, double minSide, cv::Mat& out) {
    CV_Assert(ink.type() == CV_8UC1);
    const int w = ink.cols, h = ink.rows;
    thread_local Scratch scratch;
    std::vector<Run>& runs = scratch.runs;
    std::vector<int>& rowStart = scratch.rowStart;
    std::vector<int>& region = scratch.region;
    runs.clear();
    PaperRuns(ink, runs, rowStart);
    Regions(runs, rowStart, region);
    // each region's extent, at its first run; runs come row by row
    const size_t n = runs.size();
    if (scratch.extent.size() < n) scratch.extent.resize(n);
    Extent* extent = scratch.extent.data();
    for (size_t i = 0; i < n; ++i) {
        const Run& r = runs[i];
        const size_t g = size_t(region[i]);
        if (g == i) {
            extent[i] = {r.x0, r.x1, r.y, r.y == 0};
            continue;
        }
        Extent& e = extent[g];
        e.left = std::min(e.left, r.x0);
        e.right = std::max(e.right, r.x1);
        e.bottom = r.y;
    }
    // Paper on the picture's edge is outside (OpenCV traces the picture as
    // framed by paper); the rest are holes. A hole's outline runs on the ink
    // beside it, at most a pixel beyond the hole's box: one too small for an
    // outline to keep is filled, and with it whatever print lies inside it,
    // all of it smaller still. The outlines of the ink round it stay as they
    // were: tracing them never looks at a pixel of this hole, 4-connected
    // paper apart from theirs, and starts where it did.
    for (size_t i = 0; i < n; ++i) {
        if (size_t(region[i]) != i) continue;
        Extent& e = extent[i];
        const bool onEdge = e.fill || e.left == 0 || e.right == w || e.bottom == h - 1;
        e.fill = !onEdge && (double(e.right - e.left + 2) < minSide || double(e.bottom - runs[i].y + 3) < minSide);
    }
    out.create(h, w, CV_8UC1);
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = ink.ptr<uint8_t>(y);
        uint8_t* o = out.ptr<uint8_t>(y);
        if (o != in) std::memcpy(o, in, size_t(w));
        const int first = rowStart[size_t(y)], last = rowStart[size_t(y) + 1] - 1;
        // the ink's box: filling adds none outside it
        if (last < first || runs[size_t(first)].x0 > 0 || runs[size_t(first)].x1 < w) {
            y0 = std::min(y0, y);
            y1 = y;
            x0 = std::min(x0, last >= first && runs[size_t(first)].x0 == 0 ? runs[size_t(first)].x1 : 0);
            x1 = std::max(x1, last >= first && runs[size_t(last)].x1 == w ? runs[size_t(last)].x0 - 1 : w - 1);
        }
        for (int i = first; i <= last; ++i)
            if (extent[region[size_t(i)]].fill)
                std::memset(o + runs[size_t(i)].x0, 255, size_t(runs[size_t(i)].x1 - runs[size_t(i)].x0));
    }
    return y1 < 0 ? cv::Rect() : cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

}  // namespace vision
