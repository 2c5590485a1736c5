/*
 * Tests a guard that replaces the handler of SIGFPE, either with one that jumps to a buffer or
 * with the caller's own, and later puts the original back. Handlers belong to the whole process,
 * so the tests compare the installed one before and after.
 */
#include "CCPUExceptionGuard.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The type that the C standard lets a signal handler write.
volatile sig_atomic_t sCaughtSignal = 0;

void sCatchSignal(int signal)
{
    sCaughtSignal = signal;
}

// A null new action makes sigaction report the current handler without changing it.
FSignalHandler sGetInstalledHandler(int signal)
{
    struct sigaction action;
    sigaction(signal, nullptr, &action);

    return action.sa_handler;
}

} // namespace

TEST(CCPUExceptionGuardTests, HasNoExceptionPortsToTake)
{
    CCPUExceptionGuard guard;
    EXPECT_TRUE(guard.clearExceptionPorts());
    guard.restoreExceptionPorts();
}

TEST(CCPUExceptionGuardTests, JumpsBackFromEachArithmeticFault)
{
    FSignalHandler original = sGetInstalledHandler(SIGFPE);
    CCPUExceptionGuard guard;
    guard.setJumpSignalHandler(SIGFPE);
    // A second fault after a jump is caught too: the jump unblocks the signal again.
    int jumps = 0;
    // The direct call returns 0 and raises the signal; the handler's jump returns here with
    // another value and takes the else branch. The second argument saves the signal mask, without
    // which SIGFPE would stay blocked after the first jump.
    for (int i = 0; i < 2; i++)
        if (sigsetjmp(CCPUExceptionGuard::getJumpBuffer(), 1) == 0)
            raise(SIGFPE);
        else
            jumps++;
    guard.restoreSignalHandler();

    EXPECT_EQ(jumps, 2);
    EXPECT_EQ(sGetInstalledHandler(SIGFPE), original);
}

TEST(CCPUExceptionGuardTests, InstallsTheCallersHandlerAndRestoresTheFirstSaved)
{
    FSignalHandler original = sGetInstalledHandler(SIGFPE);
    CCPUExceptionGuard guard;
    guard.setJumpSignalHandler(SIGFPE);
    // The second installation must not overwrite the saved handler, or restoring would bring back
    // the jump handler.
    guard.setSignalHandler(SIGFPE, sCatchSignal);
    sCaughtSignal = 0;
    raise(SIGFPE);
    EXPECT_EQ(sCaughtSignal, SIGFPE);

    guard.restoreSignalHandler();
    EXPECT_EQ(sGetInstalledHandler(SIGFPE), original);
    // Nothing is saved any more: a second restore leaves the handler alone.
    guard.restoreSignalHandler();
    EXPECT_EQ(sGetInstalledHandler(SIGFPE), original);
}

TEST(CCPUExceptionGuardTests, LeavesOtherSignalsAlone)
{
    FSignalHandler original = sGetInstalledHandler(SIGUSR1), originalSegmentation = sGetInstalledHandler(SIGSEGV);
    CCPUExceptionGuard guard;
    guard.setSignalHandler(SIGUSR1, sCatchSignal);
    guard.setJumpSignalHandler(SIGSEGV);
    EXPECT_EQ(sGetInstalledHandler(SIGUSR1), original);
    EXPECT_EQ(sGetInstalledHandler(SIGSEGV), originalSegmentation);
    guard.restoreSignalHandler();
    EXPECT_EQ(sGetInstalledHandler(SIGUSR1), original);
}
