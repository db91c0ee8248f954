// Builds a frame from a fuzzer's input.
#include "FuzzFrame.h"

#include <algorithm>
#include <cstring>

#include "overlay/DigitGlyphs.h"

namespace {

// Decodes fuzzer bytes into a frame with its options and runs it through the pipeline.
// MakeFuzzFrame reads size, depth, switches, run count and buffer layout before the pixels, so
// changing the order of reads changes what an existing input means. DrawGrid paints through
// Painter, which drops points outside the frame or its buffer, so the grid may start anywhere.
// RunFuzzFrames restores the pixels before each run while the session carries over.
int32_t Side(FuzzInput& in) {
    const uint16_t raw = in.U16();
    // The top four bits pick the kind of side: 0xF005 gives -5, 0xE002 gives 2 and 0x0280 gives
    // 640.
    switch (raw >> 12) {
    case 0xF: return -static_cast<int32_t>(raw & 0x3FF);  // negative or zero
    case 0xE: return static_cast<int32_t>(raw & 0x3);     // 0 .. 3
    default: return static_cast<int32_t>(raw % 1025);
    }
}

struct Painter {
    FrameView& f;
    size_t pixelBytes;

    void Put(int x, int y, uint8_t value) {  // y counted from the top, as drawn
        if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
        const size_t row = f.rowBytes ? f.rowBytes : static_cast<size_t>(f.width) * pixelBytes;
        // Rows are stored bottom-up, so y = 0 lands in the last row. At 10 x 4 pixels of 24 bits,
        // the top right pixel starts at 3 * 30 + 27 = 117 and just fits 120 bytes; in a shorter
        // buffer the next line drops it.
        const size_t at = static_cast<size_t>(f.height - 1 - y) * row + static_cast<size_t>(x) * pixelBytes;
        if (at + 3 > f.byteCount) return;
        f.data[at] = f.data[at + 1] = f.data[at + 2] = value;
    }
};

// A printed grid: paper, ten lines each way (every third one thick), a
// shear for a slight turn, and digits from the overlay's own font.
void DrawGrid(FuzzInput& in, FrameView& f, size_t pixelBytes) {
    Painter p{f, pixelBytes};
    // Paper is 160 to 255 and ink 0 to 89, so the lines are always darker than the ground.
    const uint8_t paper = static_cast<uint8_t>(160 + in.Pick(96)), ink = static_cast<uint8_t>(in.Pick(90));
    const int cell = 4 + static_cast<int>(in.Pick(60));
    const int x0 = f.width > 0 ? static_cast<int>(in.U16() % static_cast<unsigned>(f.width)) : 0;
    const int y0 = f.height > 0 ? static_cast<int>(in.U16() % static_cast<unsigned>(f.height)) : 0;
    const int shear = static_cast<int8_t>(in.Byte()) / 8;  // pixels of sideways drift over the grid
    const int thin = 1 + static_cast<int>(in.Pick(2)), thick = thin + 1 + static_cast<int>(in.Pick(3));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) p.Put(x, y, paper);
    const int size = 9 * cell;
    // The shift grows from 0 at the grid's top to shear at its bottom: with cell 20 and shear 9, a
    // point 60 rows down moves 9 * 60 / 180 = 3 pixels.
    auto drift = [&](int y) { return size ? shear * (y - y0) / size : 0; };
    for (int line = 0; line <= 9; ++line) {
        const int w = line % 3 == 0 ? thick : thin;
        for (int t = 0; t < w; ++t)
            for (int s = 0; s <= size; ++s) {
                p.Put(x0 + s + drift(y0 + line * cell + t), y0 + line * cell + t, ink);
                p.Put(x0 + line * cell + t + drift(y0 + s), y0 + s, ink);
            }
    }
    // Digits: two per byte, 0 = an empty cell.
    for (int c = 0; c < 81; c += 2) {
        const uint8_t b = in.Byte();
        for (int k = 0; k < 2 && c + k < 81; ++k) {
            // The low half of the byte comes first, and 10 to 15 wrap to 0 to 5: 0xB7 gives 7,
            // then 1. The 81 cells take 41 bytes, the last one half used.
            const int digit = (k ? b >> 4 : b & 15) % 10;
            if (digit == 0) continue;
            const int row = (c + k) / 9, col = (c + k) % 9;
            const int gh = cell * 3 / 5, gw = std::max(1, gh * kGlyphColumns / kGlyphRows);
            const int top = y0 + row * cell + (cell - gh) / 2, left = x0 + col * cell + (cell - gw) / 2;
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    // Scales the glyph by picking the nearest source cell up and to the left. The
                    // font table starts at digit 1, and its zero bytes are the ones drawn in ink.
                    const int gr = y * kGlyphRows / std::max(gh, 1), gc = x * kGlyphColumns / gw;
                    if (DigitGlyphs[(digit - 1) * kGlyphBytes + gr * kGlyphColumns + gc] == 0)
                        p.Put(left + x + drift(top + y), top + y, ink);
                }
        }
    }
}

}  // namespace

FuzzFrame MakeFuzzFrame(FuzzInput& in) {
    FuzzFrame out;
    FrameView& f = out.view;
    f.width = Side(in);
    f.height = Side(in);
    static constexpr int32_t kDepths[] = {24, 32, 24, 32, 24, 32, 8, 16, 0, -24};
    f.bitsPerPixel = kDepths[in.Pick(10)];
    const uint16_t switches = in.U16();
    // Bit i of switches sets entry i, so the order of this list is part of the input's meaning;
    // the loop bound must match its 11 entries.
    int32_t* fields[] = {&out.options.showBlackPixels, &out.options.showWhitePixels, &out.options.showRotation,
                         &out.options.showRectSearch,  &out.options.showRect,        &out.options.showLineSearch,
                         &out.options.showGridLines,   &out.options.showOcr,         &out.options.showRecentSolution,
                         &out.options.showFinalSolution, &out.options.smallFont};
    for (int i = 0; i < 11; ++i) *fields[i] = (switches >> i) & 1;
    out.frames = 1 + static_cast<int>(in.Pick(3));

    // A depth of 0 or below counts as 0 bytes, since casting -24 to size_t would give a huge
    // number.
    const size_t pixelBytes = f.bitsPerPixel > 0 ? static_cast<size_t>(f.bitsPerPixel) / 8 : 0;
    const size_t w = f.width > 0 ? static_cast<size_t>(f.width) : 0, h = f.height > 0 ? static_cast<size_t>(f.height) : 0;
    const uint8_t layout = in.Byte();
    if (layout & 1) f.rowBytes = w * pixelBytes + in.Pick(8);  // padded rows (or, with 0, none stated)
    size_t bytes = (f.rowBytes ? f.rowBytes : w * pixelBytes) * h;
    // The cut is capped at the size itself, so the unsigned subtraction cannot wrap below 0.
    if (layout & 2) bytes -= std::min<size_t>(bytes, 1 + in.Pick(64));  // a buffer short of the frame
    if (layout & 4) bytes += in.Pick(16);                                 // a buffer with room to spare
    out.bytes.assign(bytes, 0);
    // Points into out.bytes. Returning or moving the FuzzFrame keeps that buffer, but a copy's
    // view would still point at the original's pixels.
    f.data = (layout & 8) ? nullptr : out.bytes.data();
    f.byteCount = bytes;

    const unsigned content = in.Pick(4);
    if (!f.data || bytes == 0) return out;
    if (content == 0 && pixelBytes >= 3 && f.width > 0 && f.height > 0) {
        FrameView whole = f;
        DrawGrid(in, whole, pixelBytes);
    } else if (content == 1) {
        std::fill(out.bytes.begin(), out.bytes.end(), in.Byte());
    } else if (in.RestSize()) {
        // Repeats the remaining input until the buffer is full: 7 bytes into 20 are copied at 0, 7
        // and 14, the last time only 6. Rest() does not advance, so the step stays constant, and
        // the check above keeps it from being 0.
        for (size_t i = 0; i < bytes; i += in.RestSize())
            std::memcpy(out.bytes.data() + i, in.Rest(), std::min(in.RestSize(), bytes - i));
    }
    return out;
}

int RunFuzzFrames(const uint8_t* data, size_t size, Engine engine) {
    FuzzInput in(data, size);
    FuzzFrame f = MakeFuzzFrame(in);
    PipelineSession session;
    const std::vector<uint8_t> original = f.bytes;
    for (int i = 0; i < f.frames; ++i) {
        // Copies in place so that f.view.data stays valid.
        std::copy(original.begin(), original.end(), f.bytes.begin());
        RunFramePipeline(f.view, f.options, engine, session);
    }
    return 0;
}
