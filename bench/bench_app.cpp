// The application's share of a frame: painting the processed frame into the
// capture window, at its own size and zoomed, as the window's paint does.
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "BenchFrames.h"
#include "capture/FramePainting.h"

namespace {

// Paints a 640 x 480 frame into a window-sized target (the backing store's
// format) of the given size: 640 x 480 unzoomed, 448 x 336 zoomed out,
// 914 x 685 zoomed in.
void BM_PaintCaptureWindow(benchmark::State& state) {
    const int width = 640, height = 480, bits = static_cast<int>(state.range(2));
    RenderedScene scene = BenchPuzzleFrame(width, height, bits);
    QImage target(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  QImage::Format_ARGB32_Premultiplied);
    const size_t bytes = PackedFrameBytes(width, height, bits);
    for (auto _ : state) {
        QPainter painter(&target);
        bool drawn = DrawBottomUpFrame(painter, target.rect(), scene.pixels.data(), bytes, width, height, bits);
        benchmark::DoNotOptimize(drawn);
    }
}

}  // namespace

BENCHMARK(BM_PaintCaptureWindow)
    ->Args({640, 480, 24})
    ->Args({448, 336, 24})
    ->Args({914, 685, 24})
    ->Args({640, 480, 32})
    ->ArgNames({"w", "h", "bits"})
    ->Unit(benchmark::kMillisecond);
