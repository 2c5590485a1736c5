// Lets a caller take the arithmetic-fault signal for itself while it runs code that may fault. The built-in
// handler jumps back to getJumpBuffer(), which the caller prepares with sigsetjmp(getJumpBuffer(), 1) so that
// the jump also unblocks the signal again.

#pragma once

#include <csetjmp>

struct CCPUExceptionGuardInternals;

using FSignalHandler = void (*)(int signal);

class CCPUExceptionGuard {
public:
    CCPUExceptionGuard();
    ~CCPUExceptionGuard();
    CCPUExceptionGuard(const CCPUExceptionGuard&) = delete;
    CCPUExceptionGuard& operator=(const CCPUExceptionGuard&) = delete;

    // Hardware faults already arrive as signals here: there are no exception ports to take, and this succeeds.
    bool clearExceptionPorts();
    void restoreExceptionPorts();

    // For SIGFPE only (other signals change nothing); the first one saves the handler that was installed.
    void setSignalHandler(int signal, FSignalHandler handler);
    void setJumpSignalHandler(int signal);
    void restoreSignalHandler();

    static sigjmp_buf& getJumpBuffer();

private:
    CCPUExceptionGuardInternals* mInternals;
};
