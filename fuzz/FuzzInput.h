// Reads a fuzzer's input as a stream of small decisions. Past the end every
// read gives 0, so a short input still describes a whole run.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    // One of n choices, 0..n-1.
    unsigned Pick(unsigned n) { return n ? Byte() % n : 0; }
    // True about once in n reads; never once the input is used up, so that
    // the rest of a run behaves soundly.
    bool OneIn(unsigned n) { return !Exhausted() && Pick(n) == 0; }

    bool Exhausted() const { return at_ >= size_; }
    // What is left, for pixel data.
    const uint8_t* Rest() const { return data_ + at_; }
    size_t RestSize() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};
