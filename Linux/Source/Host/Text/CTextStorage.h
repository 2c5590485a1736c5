// Where texts live. A loaded database holds tens of millions of short texts: the heap would add a header to each
// and touch its fresh memory 4 KiB at a time, and each first touch of a page is a fault. Short texts instead come
// from blocks of a few sizes, carved out of regions taken 2 MiB at a time in large pages; a freed block waits for
// the next text of its size, and the regions stay with the texts. Longer texts, and every text under the address
// sanitizer (which checks each as a block of its own), come from the heap.

#pragma once

#include <cstddef>

namespace Host {

class CTextStorage {
public:
    // The bytes of one text; throws std::bad_alloc as operator new does.
    static void* allocate(size_t size);
    // A block from allocate, of the same size.
    static void deallocate(void* block, size_t size);
    // The bytes that texts hold in blocks now, beside what they hold in the heap.
    static size_t getBlockByteCount();
};

}
