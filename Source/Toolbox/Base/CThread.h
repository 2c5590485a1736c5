// A named, detached thread. The handle is not copied, and destroying it neither stops nor waits for the thread.

#pragma once

#include "BasicTypes.h"

#include <sys/types.h>

class CString;
class CThread;
struct CThreadInternals;

using FThreadProc = void (*)(CThread& thread, void* userData);

class CThread {
public:
    // Starts the thread at once; it names itself and calls proc(*this, userData), and ends when proc returns.
    // The thread keeps its own copy of what it needs, so the handle may go first; proc must then not use it.
    CThread(FThreadProc proc, void* userData, const CString& name);
    ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    pthread_t getPThread() const;
    static pthread_t getCurrentPThread();

private:
    CThreadInternals* mInternals;
};
