// Where the objects that a program makes by the million live: the texts of a loaded database, its assets and their
// parts. The heap would add a header to each and touch its fresh memory 4 KiB at a time, and on a virtual machine
// each first touch of a page is a costly fault. Small blocks instead come in a few sizes, carved out of regions
// taken 2 MiB at a time in large pages; a freed block waits for the next one of its size, and the regions stay
// with the program. Larger blocks, and every block under the address sanitizer (which checks each as a block of
// its own), come from the heap.

#pragma once

#include <cstddef>

namespace Host {

class CSmallBlocks {
public:
    // size bytes, aligned to 16; throws std::bad_alloc as operator new does.
    static void* allocate(size_t size);
    // A block from allocate, of the same size.
    static void deallocate(void* block, size_t size);
    // The bytes held in blocks now, beside what is held in the heap.
    static size_t getBlockByteCount();
};

// A base that gives a class, and every class derived from it, its blocks from the small blocks. The size deleted
// is that of the object's own class, so a class deleted through a base needs a virtual destructor.
class CSmallBlockObject {
public:
    static void* operator new(size_t size) { return CSmallBlocks::allocate(size); }
    static void operator delete(void* block, size_t size) { CSmallBlocks::deallocate(block, size); }
};

// The same for the storage of containers (std::vector and the like).
template <typename T> class TSmallBlockAllocator {
public:
    using value_type = T;

    TSmallBlockAllocator() = default;
    template <typename U> TSmallBlockAllocator(const TSmallBlockAllocator<U>&) {}

    T* allocate(size_t count) { return static_cast<T*>(CSmallBlocks::allocate(count * sizeof(T))); }
    void deallocate(T* block, size_t count) { CSmallBlocks::deallocate(block, count * sizeof(T)); }

    template <typename U> bool operator==(const TSmallBlockAllocator<U>&) const { return true; }
};

}
