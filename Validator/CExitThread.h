// The validator's watchdog: a real thread that ends the whole process with status 3 when the validation has not
// ended within 30000 polls of 1 ms (about 30 s), whatever the main thread is doing. It starts at the end of its
// own constructor, so its first poll runs this class's loop; it is never joined on the normal road, where the
// process's exit ends it.

#pragma once

#include "CThreadX.h"

#include <string>

class CExitThread : public CThreadX {
public:
    CExitThread();
    ~CExitThread() override;

    UInt64 doWork() override;

private:
    // Made before the wait: at the end there is no allocating or locking.
    std::string mTimeoutLine;
};
