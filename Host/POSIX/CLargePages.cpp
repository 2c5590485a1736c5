/*
 * Maps anonymous memory with one large page to spare and trims both ends, so that the block starts
 * on a 2 MiB boundary. Unmapping rounds the size the same way, so it needs the size given to map.
 */
#include "CLargePages.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace Host {

void* CLargePages::map(size_t size)
{
    // Mapped with room to start on a large-page boundary; the rest goes back.
    size_t mappedSize = getMappedSize(size);
    void* mapped = ::mmap(nullptr, mappedSize + kPageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
            -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    // A mapping at 0x7f0000100000 starts at 0x7f0000200000: 1 MiB goes back before it and 1 MiB
    // after.
    uintptr_t start = ((uintptr_t) mapped + kPageSize - 1) & ~(uintptr_t) (kPageSize - 1);
    uintptr_t end = start + mappedSize;
    if (start > (uintptr_t) mapped)
        ::munmap(mapped, start - (uintptr_t) mapped);
    if ((uintptr_t) mapped + mappedSize + kPageSize > end)
        ::munmap((void*) end, (uintptr_t) mapped + mappedSize + kPageSize - end);
    ::madvise((void*) start, mappedSize, MADV_HUGEPAGE);

    return (void*) start;
}

void CLargePages::unmap(void* pages, size_t size)
{
    ::munmap(pages, getMappedSize(size));
}

}
