// Zeroed memory straight from the system, aligned for large pages and asked to get them: memory that is filled
// in full (tables of millions of entries, blocks of millions of texts) then faults once per 2 MiB rather than
// once per 4 KiB page.

#pragma once

#include <cstddef>

namespace Host {

class CLargePages {
public:
    static constexpr size_t kPageSize = 2 << 20;

    // The size rounded up to whole large pages; throws std::bad_alloc when the system has no more.
    static void* map(size_t size);
    // What map gave, with the same size.
    static void unmap(void* pages, size_t size);

private:
    static size_t getMappedSize(size_t size) { return (size + kPageSize - 1) & ~(kPageSize - 1); }
};

}
