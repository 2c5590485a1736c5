#include "CSemaphore.h"

#include <cerrno>
#include <semaphore.h>

struct CSemaphoreInternals {
    CSemaphoreInternals(UInt32 initialCount) { sem_init(&mSemaphore, 0, initialCount); }
    ~CSemaphoreInternals() { sem_destroy(&mSemaphore); }

    sem_t mSemaphore;
};

CSemaphore::CSemaphore(UInt32 initialCount) : mInternals(new CSemaphoreInternals(initialCount))
{
}

CSemaphore::~CSemaphore()
{
    delete mInternals;
}

SInt32 CSemaphore::wait()
{
    // A signal handler that runs meanwhile interrupts the wait, which is not the end of it.
    while (sem_wait(&mInternals->mSemaphore) != 0)
        if (errno != EINTR)
            return errno;

    return 0;
}

SInt32 CSemaphore::signal()
{
    return (sem_post(&mInternals->mSemaphore) == 0) ? 0 : errno;
}
