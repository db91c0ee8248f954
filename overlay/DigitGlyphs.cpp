// The bitmap font of the digit overlay: digits 1 to 9, 19 rows of 16 bytes each.
#include "overlay/DigitGlyphs.h"

namespace {
// Holds the nine digit pictures as one flat table, which DrawDigit indexes by digit and stretches
// over a cell. The digits follow in order, so 7 begins at byte 6 * 304 = 1824, and its row 2 has
// ink at bytes 1861 to 1863, columns 5 to 7. In every glyph rows 0, 1, 17 and 18 and columns 0, 1
// and 13 to 15 are background, a margin that keeps the ink away from the cell's edges. An edited
// glyph must keep 19 rows of 16 values, or the digits after it shift.
constexpr uint8_t I = 0;    // ink
// DrawDigit tests only whether a byte is 0, so what counts here is being nonzero; the paint is the
// caller's colour or plain white. Background is painted only while showWhitePixels is set,
// otherwise the picture beneath stays. As 0 means ink, a value dropped from the table would shift
// all later bytes and leave a zero-filled ink dot at the end of the 9. Row 2 of the 1 splits into
// background 0 to 2, ink 3 to 11 and background 12 to 15; with wb = 35 that ink run spans k = 8 to
// 25 before clipping.
constexpr uint8_t o = 255;  // background
}  // namespace

// Row 0 first: frames are bottom-up, so each digit reads upside down here.
const uint8_t DigitGlyphs[kGlyphTableBytes] = {
    // 1
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 2
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 3
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 4
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 5
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 6
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 7
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 8
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 9
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 10
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 11
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 12
    o, o, o, I, I, o, I, I, I, o, o, o, o, o, o, o,  // 13
    o, o, o, I, I, I, I, I, I, o, o, o, o, o, o, o,  // 14
    o, o, o, o, I, I, I, I, I, o, o, o, o, o, o, o,  // 15
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 2
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 2
    o, o, o, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 3
    o, o, o, I, I, I, o, o, o, o, o, o, o, o, o, o,  // 4
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 5
    o, o, o, o, o, I, I, I, o, o, o, o, o, o, o, o,  // 6
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 7
    o, o, o, o, o, o, o, I, I, I, o, o, o, o, o, o,  // 8
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 9
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 10
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 11
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 12
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 13
    o, o, o, I, I, o, o, o, I, I, I, I, o, o, o, o,  // 14
    o, o, o, I, I, I, I, I, I, I, I, o, o, o, o, o,  // 15
    o, o, o, o, o, I, I, I, I, I, o, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 3
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, I, I, I, I, I, I, o, o, o, o, o, o,  // 2
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 3
    o, o, o, I, I, o, o, o, o, I, I, I, o, o, o, o,  // 4
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 5
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 6
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 7
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 8
    o, o, o, o, o, I, I, I, I, I, I, o, o, o, o, o,  // 9
    o, o, o, o, o, I, I, I, I, I, o, o, o, o, o, o,  // 10
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 11
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 12
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 13
    o, o, o, I, I, o, o, o, I, I, I, I, o, o, o, o,  // 14
    o, o, o, I, I, I, I, I, I, I, I, o, o, o, o, o,  // 15
    o, o, o, o, I, I, I, I, I, I, o, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 4
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 2
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 3
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 4
    o, o, I, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 5
    o, o, I, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 6
    o, o, I, I, I, o, o, o, I, I, I, o, o, o, o, o,  // 7
    o, o, o, I, I, I, o, o, I, I, I, o, o, o, o, o,  // 8
    o, o, o, I, I, I, o, o, I, I, I, o, o, o, o, o,  // 9
    o, o, o, o, I, I, o, o, I, I, I, o, o, o, o, o,  // 10
    o, o, o, o, I, I, I, o, I, I, I, o, o, o, o, o,  // 11
    o, o, o, o, o, I, I, o, I, I, I, o, o, o, o, o,  // 12
    o, o, o, o, o, I, I, o, I, I, I, o, o, o, o, o,  // 13
    o, o, o, o, o, o, I, I, I, I, I, o, o, o, o, o,  // 14
    o, o, o, o, o, o, I, I, I, I, I, o, o, o, o, o,  // 15
    o, o, o, o, o, o, o, I, I, I, I, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 5
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, I, I, I, I, I, I, o, o, o, o, o, o,  // 2
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 3
    o, o, o, I, o, o, o, o, o, I, I, I, o, o, o, o,  // 4
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 5
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 6
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 7
    o, o, o, o, o, o, o, o, o, I, I, I, I, o, o, o,  // 8
    o, o, o, o, I, I, I, I, I, I, I, I, o, o, o, o,  // 9
    o, o, o, o, I, I, I, I, I, I, I, o, o, o, o, o,  // 10
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 11
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 12
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 13
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 14
    o, o, o, o, I, I, I, I, I, I, I, I, o, o, o, o,  // 15
    o, o, o, o, I, I, I, I, I, I, I, I, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 6
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, o, I, I, I, I, I, o, o, o, o, o, o,  // 2
    o, o, o, o, I, I, I, I, I, I, I, I, o, o, o, o,  // 3
    o, o, o, o, I, I, I, o, o, I, I, I, o, o, o, o,  // 4
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 5
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 6
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 7
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 8
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 9
    o, o, o, I, I, I, o, I, I, I, I, o, o, o, o, o,  // 10
    o, o, o, I, I, I, o, o, o, o, o, o, o, o, o, o,  // 11
    o, o, o, I, I, I, o, o, o, o, o, o, o, o, o, o,  // 12
    o, o, o, o, I, I, I, o, o, o, o, o, o, o, o, o,  // 13
    o, o, o, o, I, I, I, I, o, o, o, o, o, o, o, o,  // 14
    o, o, o, o, o, I, I, I, I, I, I, I, o, o, o, o,  // 15
    o, o, o, o, o, o, I, I, I, I, I, I, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 7
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, o, I, I, I, o, o, o, o, o, o, o, o,  // 2
    o, o, o, o, o, I, I, I, o, o, o, o, o, o, o, o,  // 3
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 4
    o, o, o, o, o, o, I, I, I, o, o, o, o, o, o, o,  // 5
    o, o, o, o, o, o, o, I, I, I, o, o, o, o, o, o,  // 6
    o, o, o, o, o, o, o, I, I, I, o, o, o, o, o, o,  // 7
    o, o, o, o, o, o, o, I, I, I, o, o, o, o, o, o,  // 8
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 9
    o, o, o, o, o, o, o, o, I, I, I, o, o, o, o, o,  // 10
    o, o, o, o, o, o, o, o, o, I, I, o, o, o, o, o,  // 11
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 12
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 13
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 14
    o, o, o, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 15
    o, o, o, I, I, I, I, I, I, I, I, I, I, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 8
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, I, I, I, I, I, I, o, o, o, o, o, o,  // 2
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 3
    o, o, I, I, I, I, o, o, o, I, I, I, I, o, o, o,  // 4
    o, o, I, I, I, o, o, o, o, o, I, I, I, o, o, o,  // 5
    o, o, I, I, I, o, o, o, o, o, I, I, I, o, o, o,  // 6
    o, o, I, I, I, I, o, o, o, I, I, I, I, o, o, o,  // 7
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 8
    o, o, o, o, o, I, I, I, I, I, I, o, o, o, o, o,  // 9
    o, o, o, I, I, I, I, I, I, I, I, o, o, o, o, o,  // 10
    o, o, I, I, I, I, I, o, o, I, I, I, o, o, o, o,  // 11
    o, o, I, I, I, o, o, o, o, o, I, I, I, o, o, o,  // 12
    o, o, I, I, I, o, o, o, o, o, I, I, I, o, o, o,  // 13
    o, o, I, I, I, I, o, o, o, I, I, I, I, o, o, o,  // 14
    o, o, o, I, I, I, I, I, I, I, I, I, o, o, o, o,  // 15
    o, o, o, o, o, I, I, I, I, I, I, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
    // 9
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 0
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 1
    o, o, o, o, I, I, I, I, I, I, o, o, o, o, o, o,  // 2
    o, o, o, o, I, I, I, I, I, I, I, o, o, o, o, o,  // 3
    o, o, o, o, I, o, o, o, I, I, I, I, o, o, o, o,  // 4
    o, o, o, o, o, o, o, o, o, I, I, I, o, o, o, o,  // 5
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 6
    o, o, o, o, o, o, o, o, o, o, I, I, I, o, o, o,  // 7
    o, o, o, o, o, I, I, I, I, o, I, I, I, o, o, o,  // 8
    o, o, o, o, I, I, I, I, I, I, I, I, I, o, o, o,  // 9
    o, o, o, I, I, I, I, o, o, o, I, I, I, o, o, o,  // 10
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 11
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 12
    o, o, o, I, I, I, o, o, o, o, I, I, I, o, o, o,  // 13
    o, o, o, I, I, I, I, o, o, I, I, I, o, o, o, o,  // 14
    o, o, o, o, I, I, I, I, I, I, I, I, o, o, o, o,  // 15
    o, o, o, o, o, o, I, I, I, I, I, o, o, o, o, o,  // 16
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 17
    o, o, o, o, o, o, o, o, o, o, o, o, o, o, o, o,  // 18
};
