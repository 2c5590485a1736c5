// The open state that the file reader and writer share: a buffered stream or a descriptor, never both. Its calls
// return their failures without reporting them; the reader and writer report them with their own texts.

#pragma once

#include "SError.h"

#include <cstdio>

class CFile;

struct SFileHandle {
    SFileHandle() {}
    SFileHandle(const SFileHandle&) = delete;
    SFileHandle& operator=(const SFileHandle&) = delete;
    ~SFileHandle() { (void) close(); }

    bool isOpen() const { return (mStream != nullptr) || (mDescriptor >= 0); }
    bool isOpen(bool buffered) const { return buffered ? (mStream != nullptr) : (mDescriptor >= 0); }

    // Closes what is open first. A descriptor opened with the lock waits for every other holder of an exclusive
    // lock on the file to let go, as the platform's exclusive-lock open flag does.
    SError open(const CFile& file, bool buffered, const char* streamMode, int descriptorFlags, bool lock);
    // Whence 0 from the start (also for unknown values), 1 from the current position, 2 from the end.
    SError setPos(UInt32 whence, SInt64 offset);
    SError getPos(UInt64& position) const;
    // Closed whatever happens; the error is that of writing back what a stream still buffers, or the system's.
    SError close();

    FILE* mStream = nullptr;
    int mDescriptor = -1;
};
