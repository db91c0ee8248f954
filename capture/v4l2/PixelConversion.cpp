// Camera frame conversion: BGR24, RGB24 and YUYV to bottom-up BGR.
#include "capture/v4l2/PixelConversion.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

namespace {

inline uint8_t Clip(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

template <int Bytes>
void YuyvRow(const uint8_t* s, int width, uint8_t* d) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i, s += 4) {
        const int u = s[1] - 128, v = s[3] - 128;
        const int rv = 409 * v + 128, guv = -100 * u - 208 * v + 128, bu = 516 * u + 128;
        for (int k = 0; k < 2; ++k, d += Bytes) {
            const int c = 298 * (s[2 * k] - 16);
            d[0] = Clip((c + bu) >> 8);
            d[1] = Clip((c + guv) >> 8);
            d[2] = Clip((c + rv) >> 8);
            if constexpr (Bytes == 4) d[3] = 0;
        }
    }
    if (width & 1) {  // a last lone pixel shares the chroma of its half pair
        const int u = s[1] - 128, v = s[3] - 128, c = 298 * (s[0] - 16);
        d[0] = Clip((c + 516 * u + 128) >> 8);
        d[1] = Clip((c - 100 * u - 208 * v + 128) >> 8);
        d[2] = Clip((c + 409 * v + 128) >> 8);
        if constexpr (Bytes == 4) d[3] = 0;
    }
}

template <int Bytes, bool SwapRedBlue>
void Rgb24Row(const uint8_t* s, int width, uint8_t* d) {
    if constexpr (Bytes == 3 && !SwapRedBlue) {
        std::memcpy(d, s, static_cast<size_t>(width) * 3);
    } else {
        for (int x = 0; x < width; ++x, s += 3, d += Bytes) {
            d[0] = SwapRedBlue ? s[2] : s[0];
            d[1] = s[1];
            d[2] = SwapRedBlue ? s[0] : s[2];
            if constexpr (Bytes == 4) d[3] = 0;
        }
    }
}

using RowFn = void (*)(const uint8_t*, int, uint8_t*);

RowFn PickRow(uint32_t pixelFormat, int dstBits) {
    const bool four = dstBits == 32;
    switch (pixelFormat) {
    case V4L2_PIX_FMT_BGR24: return four ? Rgb24Row<4, false> : Rgb24Row<3, false>;
    case V4L2_PIX_FMT_RGB24: return four ? Rgb24Row<4, true> : Rgb24Row<3, true>;
    case V4L2_PIX_FMT_YUYV: return four ? YuyvRow<4> : YuyvRow<3>;
    default: return nullptr;
    }
}

size_t PackedRowBytes(uint32_t pixelFormat, int width) {
    if (pixelFormat == V4L2_PIX_FMT_YUYV) return static_cast<size_t>((width + 1) / 2) * 4;
    return static_cast<size_t>(width) * 3;
}

}  // namespace

bool IsConvertiblePixelFormat(uint32_t pixelFormat) { return PickRow(pixelFormat, 24) != nullptr; }

size_t SourceFrameBytes(uint32_t pixelFormat, int width, int height, uint32_t stride) {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>(stride) * static_cast<size_t>(height - 1) + PackedRowBytes(pixelFormat, width);
}

bool ConvertToBottomUp(uint32_t pixelFormat, const uint8_t* src, size_t srcBytes, uint32_t stride,
                       int width, int height, uint8_t* dst, int dstBits) {
    if (dstBits != 24 && dstBits != 32) return false;
    const RowFn row = PickRow(pixelFormat, dstBits);
    if (!row || !src || !dst || width <= 0 || height <= 0) return false;
    if (stride < PackedRowBytes(pixelFormat, width)) return false;
    if (srcBytes < SourceFrameBytes(pixelFormat, width, height, stride)) return false;
    const size_t dstRow = static_cast<size_t>(width) * static_cast<size_t>(dstBits / 8);
    for (int y = 0; y < height; ++y)
        row(src + static_cast<size_t>(y) * stride, width, dst + static_cast<size_t>(height - 1 - y) * dstRow);
    return true;
}
