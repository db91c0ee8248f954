// Allocation of format description blocks.
#include <algorithm>
#include <cstring>
#include <new>

#include "capture/CaptureTypes.h"

// Matches the plain operator new in AllocateFormatBlock; BITMAPINFO is trivial, so no destructor
// has to run.
void FormatBlockDeleter::operator()(BITMAPINFO* block) const { ::operator delete(static_cast<void*>(block)); }

FormatBlock AllocateFormatBlock(size_t bytes) {
    bytes = std::max(bytes, sizeof(BITMAPINFO));
    void* memory = ::operator new(bytes);
    // Clears the colour entries beyond the first, which BITMAPINFO{} does not reach.
    std::memset(memory, 0, bytes);
    return FormatBlock(new (memory) BITMAPINFO{});
}
