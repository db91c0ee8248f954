// Bytes that end where an unreadable page begins: a read past them faults,
// even a vector load the address sanitizer does not see.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace visiontest {

class GuardedBytes {
public:
    explicit GuardedBytes(size_t n) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_ = (n + page - 1) / page * page + page;
        base_ = static_cast<uint8_t*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (base_ == MAP_FAILED) {
            base_ = nullptr;
            return;
        }
        mprotect(base_ + size_ - page, page, PROT_NONE);
        data_ = base_ + size_ - page - n;
    }
    ~GuardedBytes() {
        if (base_) munmap(base_, size_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* data() const { return data_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace visiontest
