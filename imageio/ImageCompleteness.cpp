// Structure walks of the common picture formats, far enough to see that
// nothing is missing: every PNG chunk whole with its checksum and an IEND;
// JPEG segments up to the end-of-image marker; BMP pixel rows within the
// file; GIF blocks up to the trailer; PNM samples within the file.
#include "imageio/ImageCompleteness.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

// Picks a walker from the file's leading bytes and lets it step through the structure without
// decoding a pixel. The walkers rely on the signature and minimum length ImageFileProblem has
// already tested, which is why they start past those bytes unchecked. Each stops at the first
// problem and returns a text opening with one of these two prefixes, or an empty string when it
// finds none.
const std::string kCut = "cut short: ";
const std::string kDamaged = "damaged: ";

// Bytes are widened before the shift: 0x80 or more moved up 24 places as an int would run into the
// sign bit.
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }

// The CRC-32 that PNG uses, one table lookup per byte; the table is built on the first call and
// kept.
uint32_t Crc32(const uint8_t* p, size_t n) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string Png(const uint8_t* d, size_t n) {
    size_t at = 8;
    bool sawData = false;
    // A chunk is at least 12 bytes: length, type and checksum, four each. This test also keeps n -
    // at - 12 below from wrapping.
    while (at + 12 <= n) {
        const uint32_t length = Be32(d + at);
        if (length > n - at - 12) return kCut + "the file ends inside a PNG chunk";
        const uint8_t* type = d + at + 4;
        // The checksum covers type and data but not the length field, hence 4 + length bytes
        // starting at the type.
        if (Crc32(type, 4 + size_t(length)) != Be32(type + 4 + length))
            return kDamaged + "PNG chunk " + std::string(reinterpret_cast<const char*>(type), 4) + " fails its checksum";
        if (std::memcmp(type, "IDAT", 4) == 0) sawData = true;
        // Bytes after IEND are not looked at.
        if (std::memcmp(type, "IEND", 4) == 0) return sawData ? "" : kDamaged + "the PNG holds no pixel data";
        at += 12 + size_t(length);
    }
    return kCut + "the PNG ends before its IEND chunk";
}

std::string Jpeg(const uint8_t* d, size_t n) {
    size_t at = 2;
    while (at < n) {
        if (d[at] != 0xFF) return kDamaged + "JPEG data where a marker should be";
        while (at < n && d[at] == 0xFF) ++at;  // fill bytes
        if (at >= n) break;
        const uint8_t marker = d[at++];
        if (marker == 0xD9) return "";                                      // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
        if (at + 2 > n) break;
        const size_t length = size_t(d[at]) << 8 | d[at + 1];
        // The length counts its own two bytes, so adding it to `at` lands on the next marker; less
        // than 2 cannot be right.
        if (length < 2) return kDamaged + "a JPEG segment of impossible length";
        if (length > n - at) break;
        at += length;
        if (marker == 0xDA) {  // entropy-coded data up to the next real marker
            // FF 00 is a data byte of FF and FF D0 to FF D7 are restart markers, so both belong to
            // the scan. Stopping at other markers lets the outer loop go on to further scans.
            while (at + 1 < n && !(d[at] == 0xFF && d[at + 1] != 0x00 && !(d[at + 1] >= 0xD0 && d[at + 1] <= 0xD7)))
                ++at;
            if (at + 1 >= n) break;
        }
    }
    return kCut + "the JPEG ends before its end-of-image marker";
}

std::string Bmp(const uint8_t* d, size_t n) {
    if (n < 26) return kCut + "the BMP ends inside its header";
    const uint32_t offset = Le32(d + 10), header = Le32(d + 14);
    if (header < 12 || header > n - 14) return kCut + "the BMP ends inside its header";
    if (offset < 14 + header || offset > n) return kDamaged + "the BMP's pixel data would start outside the file";
    int64_t width, height;
    uint32_t bits, compression = 0;
    if (header == 12) {  // OS/2 core header
        width = Le16(d + 18);
        height = static_cast<int16_t>(Le16(d + 20));
        bits = Le16(d + 24);
    } else {
        // 34 bytes are needed because the compression field is read from bytes 30 to 33.
        if (header < 16 || n < 14 + 20) return kCut + "the BMP ends inside its header";
        width = static_cast<int32_t>(Le32(d + 18));
        height = static_cast<int32_t>(Le32(d + 22));
        bits = Le16(d + 28);
        compression = header >= 20 ? Le32(d + 30) : 0;
    }
    if (width <= 0 || height == 0) return kDamaged + "the BMP states no picture size";
    if (compression != 0 && compression != 3 && compression != 6) return "";  // run-length coded: the decoder's
    if (bits == 0 || bits > 32) return kDamaged + "the BMP states an impossible depth";
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    const uint64_t row = (uint64_t(width) * bits + 31) / 32 * 4;
    // A negative height marks rows stored top first; only the count matters here.
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (row * rows > n - offset)
        return kCut + "the BMP holds " + std::to_string(n - offset) + " bytes of pixels, " + std::to_string(width) +
               " x " + std::to_string(rows) + " needs " + std::to_string(row * rows);
    return "";
}

std::string Gif(const uint8_t* d, size_t n) {
    if (n < 13) return kCut + "the GIF ends inside its header";
    size_t at = 13;
    // The low three bits give the colour table's size: 1 means 3 << 2 = 12 bytes, four colours of
    // three bytes.
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);
    // Moves the shared `at` past a chain of length-prefixed blocks. True only once the zero length
    // closing the chain is found; a block reaching past the end stops the loop and gives false.
    auto subBlocks = [&]() {
        while (at < n) {
            const uint8_t length = d[at++];
            if (length == 0) return true;
            at += length;
        }
        return false;
    };
    bool sawImage = false;
    while (at < n) {
        const uint8_t block = d[at++];
        if (block == 0x3B) return sawImage ? "" : kDamaged + "the GIF holds no picture";
        if (block == 0x21) {
            // Steps over the extension's label byte; a break here or below falls through to the
            // "cut short" answer.
            if (++at > n || !subBlocks()) break;
        } else if (block == 0x2C) {
            if (at + 9 > n) break;
            const uint8_t flags = d[at + 8];
            at += 9;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            if (++at > n || !subBlocks()) break;  // the code size byte, then the data
            sawImage = true;
        } else {
            return kDamaged + "an unknown GIF block";
        }
    }
    return kCut + "the GIF ends before its trailer";
}

// Binary PNM (P4, P5, P6): the header's numbers, then the samples.
std::string Pnm(const uint8_t* d, size_t n) {
    const char kind = static_cast<char>(d[1]);
    // P4 bitmaps state no maximum sample value, so value[2] stays 0 for them.
    const int numbers = kind == '4' ? 2 : 3;
    size_t at = 2;
    uint64_t value[3] = {0, 0, 0};
    for (int i = 0; i < numbers; ++i) {
        // Loops because blanks may follow a comment and another comment may follow those.
        for (;;) {  // blanks and comments
            while (at < n && std::isspace(d[at])) ++at;
            if (at < n && d[at] == '#') {
                while (at < n && d[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (at >= n || !std::isdigit(d[at])) return kCut + "the PNM ends inside its header";
        while (at < n && std::isdigit(d[at]) && value[i] < (1u << 30)) value[i] = value[i] * 10 + (d[at++] - '0');
    }
    ++at;  // the one blank before the samples
    if (value[0] == 0 || value[1] == 0) return kDamaged + "the PNM states no picture size";
    const uint64_t sampleBytes = numbers == 3 && value[2] > 255 ? 2 : 1;
    // P4 packs eight pixels a byte and starts each row on a new one: 10 x 3 needs 2 * 3 = 6 bytes.
    // A 2 x 2 P6 with maximum 65535 needs 4 * 3 * 2 = 24.
    const uint64_t need = kind == '4' ? (value[0] + 7) / 8 * value[1]
                                      : value[0] * value[1] * (kind == '6' ? 3 : 1) * sampleBytes;
    // `at` can be n + 1 when the header ends the file, so it is tested before the subtraction,
    // which would wrap.
    if (at > n || need > n - at)
        return kCut + "the PNM holds " + std::to_string(at > n ? 0 : n - at) + " bytes of samples, " +
               std::to_string(value[0]) + " x " + std::to_string(value[1]) + " needs " + std::to_string(need);
    return "";
}

}  // namespace

std::string ImageFileProblem(const uint8_t* d, size_t n) {
    // Too short to recognise, so left to the decoder; the signature tests below may then read four
    // bytes.
    if (!d || n < 4) return {};
    static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 8 && std::memcmp(d, kPng, 8) == 0) return Png(d, n);
    if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Jpeg(d, n);
    if (d[0] == 'B' && d[1] == 'M') return Bmp(d, n);
    if (std::memcmp(d, "GIF8", 4) == 0) return Gif(d, n);
    if (d[0] == 'P' && d[1] >= '4' && d[1] <= '6' && std::isspace(d[2])) return Pnm(d, n);
    return {};
}
