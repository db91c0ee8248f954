// The records passed between the capture window and the capture facility.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Window styles of the capture window (only these three are understood).
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;

// Header of a device-independent bitmap description: 40 bytes.
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;  // 0 = uncompressed RGB
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

// A format description: the header, then a colour table whose length depends
// on the bit count. Blocks are allocated with AllocateFormatBlock at their
// full byte size; bmiColors is only the table's first entry.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct FormatBlockDeleter {
    void operator()(BITMAPINFO* block) const;
};
using FormatBlock = std::unique_ptr<BITMAPINFO, FormatBlockDeleter>;

// A zeroed block of `bytes` bytes (at least a whole BITMAPINFO).
FormatBlock AllocateFormatBlock(size_t bytes);

// Bytes of the colour table a description of this bit count carries when
// biClrUsed is 0: 2, 16 or 256 entries for 1, 4 and 8 bits, none above.
inline uint32_t ColourTableBytes(int bits) {
    switch (bits) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

// Header of one frame. lpData holds dwBufferLength bytes, of which the
// frame fills dwBytesUsed.
struct VIDEOHDR {
    uint8_t* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesUsed = 0;
    uint32_t dwTimeCaptured = 0;  // milliseconds since the connection
    uint32_t dwFlags = 0;
};
constexpr uint32_t VHDR_DONE = 0x00000001;
constexpr uint32_t VHDR_KEYFRAME = 0x00000008;

// Capabilities of a capture driver: 44 bytes.
struct CAPDRIVERCAPS {
    uint32_t wDeviceIndex;
    int32_t fHasOverlay;
    int32_t fHasDlgVideoSource;
    int32_t fHasDlgVideoFormat;
    int32_t fHasDlgVideoDisplay;
    int32_t fCaptureInitialized;
    int32_t fDriverSuppliesPalettes;
    uint32_t reserved[4];
};
static_assert(sizeof(CAPDRIVERCAPS) == 44);

// Status of a capture window: 76 bytes.
struct CAPSTATUS {
    uint32_t uiImageWidth;
    uint32_t uiImageHeight;
    int32_t fLiveWindow;
    int32_t fOverlayWindow;
    int32_t fScale;
    uint32_t dwCurrentVideoFrame;
    int32_t fCapturingNow;
    uint32_t reserved[12];
};
static_assert(sizeof(CAPSTATUS) == 76);

// Capture parameters of a capture window: 96 bytes.
struct CAPTUREPARMS {
    uint32_t dwRequestMicroSecPerFrame;
    int32_t fMakeUserHitOKToCapture;
    uint32_t wPercentDropForError;
    int32_t fYield;
    uint32_t reserved[20];
};
static_assert(sizeof(CAPTUREPARMS) == 96);

// A capture window as the facility knows it; 0 is no window. Handles are
// never reused within a process.
using CaptureWindowHandle = uintptr_t;
constexpr CaptureWindowHandle kNoCaptureWindow = 0;

// What the capture window hands each preview frame to (its owner's frame
// handler): (capture window, frame header); returns nonzero. Empty: none.
using FrameCallback = std::function<int(CaptureWindowHandle window, VIDEOHDR* header)>;

// What the facility calls for each frame of a window: the `context` given
// with it (the capture window that installed it), the window, the header.
using CaptureCallback = int (*)(void* context, CaptureWindowHandle window, VIDEOHDR* header);

// Receives progress of the format searches: (status text, position).
// Positions run 0 to 100; the buffer search sends up to 150.
using ProgressCallback = std::function<void(const char* text, int position)>;
