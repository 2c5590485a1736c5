/*
 * Lets a caller catch SIGFPE and jump out of the failing calculation. Fill the jump buffer with
 * sigsetjmp first, then set the handler, and restore it before the guarded function returns.
 */
#include "CCPUExceptionGuard.h"

#include <csignal>

namespace {

[[noreturn]] void sJumpSignalHandler(int signal)
{
    // Makes sigsetjmp return 1. SIGFPE is blocked while its handler runs, so sigsetjmp must have
    // saved the signal mask for the jump to unblock it.
    siglongjmp(CCPUExceptionGuard::getJumpBuffer(), 1);
}

} // namespace

struct CCPUExceptionGuardInternals {
    struct sigaction mSavedAction = {};
    bool mHasSavedAction = false;
};

CCPUExceptionGuard::CCPUExceptionGuard() : mInternals(new CCPUExceptionGuardInternals)
{
}

CCPUExceptionGuard::~CCPUExceptionGuard()
{
    // Does not put the old handler back; call restoreSignalHandler before.
    delete mInternals;
}

bool CCPUExceptionGuard::clearExceptionPorts()
{
    return true;
}

void CCPUExceptionGuard::restoreExceptionPorts()
{
}

void CCPUExceptionGuard::setSignalHandler(int signal, FSignalHandler handler)
{
    if (signal != SIGFPE)
        return;

    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Saving again would keep our own handler and lose the one to restore.
    sigaction(SIGFPE, &action, mInternals->mHasSavedAction ? nullptr : &mInternals->mSavedAction);
    mInternals->mHasSavedAction = true;
}

void CCPUExceptionGuard::setJumpSignalHandler(int signal)
{
    setSignalHandler(signal, sJumpSignalHandler);
}

void CCPUExceptionGuard::restoreSignalHandler()
{
    if (!mInternals->mHasSavedAction)
        return;

    sigaction(SIGFPE, &mInternals->mSavedAction, nullptr);
    mInternals->mHasSavedAction = false;
}

sigjmp_buf& CCPUExceptionGuard::getJumpBuffer()
{
    // One buffer serves the whole process.
    static sigjmp_buf sJumpBuffer;
    return sJumpBuffer;
}
