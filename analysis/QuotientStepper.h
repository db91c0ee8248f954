// trunc(k * num / den) for successive k by additions: the per-pixel slopes of cells.
#pragma once

#include <cstdint>

class QuotientStepper {
public:
    // k0 >= 0, den > 0.
    QuotientStepper(int64_t k0, int64_t num, int64_t den)
        : den_(den), negative_(num < 0) {
        const int64_t magnitude = negative_ ? -num : num;
        const int64_t product = k0 * magnitude;
        quotient_ = product / den;
        remainder_ = product % den;
        stepQuotient_ = magnitude / den;
        stepRemainder_ = magnitude % den;
    }

    // trunc(k * num / den) for the current k; truncation toward zero is the
    // floor of the magnitude with the sign put back.
    int64_t Value() const { return negative_ ? -quotient_ : quotient_; }

    void Next() {
        quotient_ += stepQuotient_;
        remainder_ += stepRemainder_;
        if (remainder_ >= den_) {
            remainder_ -= den_;
            ++quotient_;
        }
    }

private:
    int64_t den_;
    bool negative_;
    int64_t quotient_;
    int64_t remainder_;
    int64_t stepQuotient_;
    int64_t stepRemainder_;
};
