// A counting semaphore. The handle owns its platform object and is not copied; the operations answer the POSIX
// result code (0 on success).

#pragma once

#include "BasicTypes.h"

struct CSemaphoreInternals;

class CSemaphore {
public:
    explicit CSemaphore(UInt32 initialCount);
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // Waits without time limit until the count is above 0, then takes one.
    SInt32 wait();
    SInt32 signal();

private:
    CSemaphoreInternals* mInternals;
};
