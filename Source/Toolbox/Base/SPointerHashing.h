// Where an address goes in a flat table of a power of two slots, for the tables that look objects up by address:
// Fibonacci hashing, whose product's high bits spread addresses that differ only in their low bits.

#pragma once

#include <cstddef>
#include <cstdint>

struct SPointerHashing {
    // The shift for a table of size slots, a power of two.
    static int getShift(size_t size) { return 64 - __builtin_ctzll(size); }
    // The item's home slot in a table of that shift.
    static size_t getHome(const void* item, int shift)
    {
        return (size_t) (((uint64_t) (uintptr_t) item * 0x9E3779B97F4A7C15ULL) >> shift);
    }
};
