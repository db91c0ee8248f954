// A white test frame with its analyzer, whose monochrome image the tests set
// by hand, and ways to find what a stage painted.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <utility>

#include "FramePixels.h"
#include "pipeline/FrameAnalyzer.h"

struct AnalyzerBench {
    Frame frame;
    DisplayOptions options;
    std::unique_ptr<CFrameAnalyzer> analyzer;

    // Every overlay off, the grid lines included.
    AnalyzerBench(int w, int h, int bits = 24) : frame(SolidFrame(w, h, bits)) {
        options.showGridLines = 0;
        analyzer = std::make_unique<CFrameAnalyzer>(bits, frame.pixels.data(), w, h, &options);
    }
    CFrameAnalyzer& a() { return *analyzer; }
    int W() const { return frame.width; }
    int H() const { return frame.height; }

    void Black(int x, int y) { Mono(x, y, 0); }
    void Mono(int x, int y, uint8_t v) { analyzer->monoImage[x + y * W()] = v; }
    void FillMono(uint8_t v) { std::memset(analyzer->monoImage, v, static_cast<size_t>(W()) * H()); }
    // White rows y0..y1 and white columns x0..x1 (inclusive) across the frame.
    void WhiteRows(int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < W(); ++x) Mono(x, y, 255);
    }
    void WhiteColumns(int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            for (int y = 0; y < H(); ++y) Mono(x, y, 255);
    }

    std::set<std::pair<int, int>> PixelsOf(uint32_t colour) const {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < H(); ++y)
            for (int x = 0; x < W(); ++x)
                if (PixelAt(frame, x, y) == colour) found.insert({x, y});
        return found;
    }
    bool Unchanged() const { return PixelsOf(0xFFFFFF).size() == static_cast<size_t>(W()) * H(); }
    bool GridUntouched() const {
        for (const FramePoint& p : analyzer->gridPoints.points)
            if (p.x != 0 || p.y != 0) return false;
        return true;
    }
};
