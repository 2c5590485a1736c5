// One region of memory seen twice, back to back, in the address space: the byte at start + length + k is the byte
// at start + k, so a run of bytes that wraps round the end of a ring is one contiguous run. The region is an
// anonymous memory file (closed on exec) mapped twice into one reservation of twice its length.
//
// A step that fails writes its message, ": " and the system's error text to the standard error stream and
// undoes the steps before it: the caller then falls back to ordinary memory.

#pragma once

#include <cstddef>
#include <cstdint>

namespace Host {

class CMirroredMapping {
public:
    // The steps, in the order they are made; a test may have one of them fail.
    enum EStep : uint32_t {
        kStepNone,
        kStepCreateFile,
        kStepSizeFile,
        kStepReserve,
        kStepMapFirst,
        kStepMapSecond,
        kStepUnmap,
        kStepCloseFile,
    };

    static size_t getPageSize();
    // length: a whole number of pages. Null when a step failed.
    static uint8_t* map(size_t length, int* memoryFile);
    // What map gave: both halves and the memory file.
    static void unmap(uint8_t* start, size_t length, int memoryFile);

    // The step that fails from now on (kStepNone: none), with the error EINVAL; for tests of the fallback.
    static void setFailingStep(EStep step);
};

}
