// Monochrome conversion: grey values, an adaptive 11 x 11 mean threshold and
// the black/white overlays.
#include <cstddef>
#include <cstring>
#include <memory>

#include "analysis/FrameAnalyzer.h"

// The threshold is computed from sliding column and row sums instead of a
// summed-area table: a window sum never exceeds 121 * 254, so it is exact in
// 16 bits, and "g < S / 121 - 2" is the same test as "121 * (g + 3) <= S".
// The result is byte for byte that of the summed-area formulation.

namespace {

constexpr int32_t kRadius = 5;  // the window is 2 * 5 + 1 pixels wide and high

template <int Bytes>
void GreyRow(const uint8_t* __restrict src, uint8_t* __restrict dst, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t b = src[Bytes * i], g = src[Bytes * i + 1], r = src[Bytes * i + 2];
        dst[i] = static_cast<uint8_t>(static_cast<uint16_t>(77 * b + 150 * g + 28 * r) >> 8);
    }
}

void AddRow(uint16_t* __restrict sums, const uint8_t* __restrict row, int32_t n) {
    for (int32_t i = 0; i < n; ++i) sums[i] = static_cast<uint16_t>(sums[i] + row[i]);
}

void SlideRow(uint16_t* __restrict sums, const uint8_t* __restrict in, const uint8_t* __restrict out,
              int32_t n) {
    for (int32_t i = 0; i < n; ++i) sums[i] = static_cast<uint16_t>(sums[i] + in[i] - out[i]);
}

// mono[x] becomes 0 where the pixel is more than 2 below its window mean, for
// x in [first, last); column sums cover x - 5 .. x + 5.
void ThresholdRow(const uint16_t* __restrict columns, const uint8_t* __restrict grey,
                  uint8_t* __restrict mono, int32_t first, int32_t last) {
    for (int32_t x = first; x < last; ++x) {
        const uint16_t* c = columns + x - kRadius;
        const uint16_t window = static_cast<uint16_t>(c[0] + c[1] + c[2] + c[3] + c[4] + c[5] + c[6] +
                                                      c[7] + c[8] + c[9] + c[10]);
        const uint16_t need = static_cast<uint16_t>(121 * (grey[x] + 3));
        mono[x] &= need <= window ? 0 : 0xFF;
    }
}

void Threshold(const uint8_t* frame, int32_t bytesPerPixel, int32_t width, int32_t height,
               uint8_t* mono) {
    const size_t w = static_cast<size_t>(width);
    auto grey = std::make_unique_for_overwrite<uint8_t[]>(w * static_cast<size_t>(height));
    auto columns = std::make_unique<uint16_t[]>(w);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = frame + static_cast<size_t>(y) * w * bytesPerPixel;
        if (bytesPerPixel == 3)
            GreyRow<3>(src, grey.get() + y * w, width);
        else
            GreyRow<4>(src, grey.get() + y * w, width);
    }
    // Column sums of the window rows of y = 6: rows 1 to 11.
    for (int32_t y = 6 - kRadius; y <= 6 + kRadius; ++y) AddRow(columns.get(), grey.get() + y * w, width);
    for (int32_t y = 6; y < height - kRadius; ++y) {
        const size_t row = static_cast<size_t>(y) * w;
        ThresholdRow(columns.get(), grey.get() + row, mono + row, 6, width - kRadius);
        if (y + 1 < height - kRadius)
            SlideRow(columns.get(), grey.get() + row + (kRadius + 1) * w, grey.get() + row - kRadius * w, width);
    }
}

template <int Bytes>
void PaintOverlay(uint8_t* frame, const uint8_t* mono, size_t pixels, bool black, bool white) {
    for (size_t i = 0; i < pixels; ++i) {
        uint8_t* p = frame + Bytes * i;
        if (mono[i] == 0 ? black : white) {
            const uint8_t v = mono[i] == 0 ? 0x00 : 0xFF;
            p[0] = v;
            p[1] = v;
            p[2] = v;
            if constexpr (Bytes == 4) p[3] = 0;  // the whole 32-bit colour is stored
        }
    }
}

}  // namespace

void CFrameAnalyzer::BuildIntegralImage(uint32_t* A) {
    const int32_t w = width;
    if (w <= 0 || height <= 0) return;  // an empty table has no first row or column to read
    for (int32_t y = 1; y < height; ++y) A[y * w] += A[(y - 1) * w];
    for (int32_t x = 1; x < w; ++x) A[x] += A[x - 1];
    for (int32_t y = 1; y < height; ++y) {
        uint32_t* row = A + static_cast<size_t>(y) * w;
        const uint32_t* below = row - w;
        for (int32_t x = 1; x < w; ++x) row[x] += row[x - 1] + below[x] - below[x - 1];
    }
}

void CFrameAnalyzer::ConvertToMono() {
    if (monoImage == nullptr || width <= 0 || height <= 0) return;
    if (bitsPerPixel != 24 && bitsPerPixel != 32) return;  // nothing to threshold, PutPixel paints nothing
    const int32_t bytesPerPixel = bitsPerPixel / 8;
    // Lower or narrower than 12 pixels: no pixel has a whole window inside the frame.
    if (width >= 2 * kRadius + 2 && height >= 2 * kRadius + 2)
        Threshold(frameData, bytesPerPixel, width, height, monoImage);

    const bool black = options && options->showBlackPixels;
    const bool white = options && options->showWhitePixels;
    if (!black && !white) return;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytesPerPixel == 3)
        PaintOverlay<3>(frameData, monoImage, pixels, black, white);
    else
        PaintOverlay<4>(frameData, monoImage, pixels, black, white);
}
