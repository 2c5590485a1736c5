// Reading a page of a mapped file that another program has cut short raises SIGBUS. While a mapping is guarded,
// the bus-error handler puts zeroed pages in place of the lost ones and the reader goes on with bytes that read as
// zeros. Up to kMaximumCount mappings are guarded at once; a fault anywhere else goes to the handler that was
// there before (the default one ends the process).

#pragma once

#include <cstddef>

namespace Host {

class CMappedReadGuard {
public:
    static constexpr size_t kMaximumCount = 64;

    CMappedReadGuard() = default;
    ~CMappedReadGuard() { release(); }
    CMappedReadGuard(const CMappedReadGuard&) = delete;
    CMappedReadGuard& operator=(const CMappedReadGuard&) = delete;

    // Guards the mapped bytes (the whole pages they lie on); false when kMaximumCount mappings are guarded already.
    bool guard(const void* bytes, size_t size);
    // Before the bytes are unmapped.
    void release();
    bool isGuarding() const { return mSlot != nullptr; }

private:
    void* mSlot = nullptr;
};

}
