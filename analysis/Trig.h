// Single-precision trigonometry on whole degrees, as every analysis stage
// computes it. The exact rounding matters: cos 90 degrees comes out as
// -4.371139e-8, which moves every truncated point of a horizontal line at a
// positive row one row down. All stages share these helpers so they agree.
#pragma once

#include <cmath>
#include <cstdint>

// Single-precision square root of two (1.41421353816986083984375 widened).
inline constexpr float kSqrt2 = 1.4142135f;
// Single-precision pi / 180.
inline constexpr float kDegToRad = 0.017453292f;

// sin of whole degrees: the radian value rounded to float, the double sine of
// that float, rounded to float. (sinf/cosf differ at some angles.)
inline float SinDeg(int degrees) {
    const float radians = static_cast<float>(degrees) * kDegToRad;
    return static_cast<float>(std::sin(static_cast<double>(radians)));
}

inline float CosDeg(int degrees) {
    const float radians = static_cast<float>(degrees) * kDegToRad;
    return static_cast<float>(std::cos(static_cast<double>(radians)));
}

// trunc((width + height) * 1.4142135): a double product of the integer sum
// and the single-precision constant.
inline int HoughRows(int width, int height) {
    return static_cast<int>(static_cast<double>(width + height) * static_cast<double>(kSqrt2));
}

// Truncation toward zero that stays defined for values no int32 holds (a sine
// of 0 makes infinities; NaN gives INT32_MIN); such points lie outside every
// frame anyway.
inline int32_t TruncToInt32(double v) {
    if (std::isnan(v)) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
