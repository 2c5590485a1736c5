/*
 * Wraps pthread mutexes, read-write locks and condition variables behind internals that each
 * object creates on construction and deletes on destruction. Calls pass back the pthread result, 0
 * for success, except the try, which gives a bool. A condition carries its own mutex, separate
 * from any other lock, and both forms of waiting take it themselves.
 */
#include "CLock.h"

#include <pthread.h>

struct CLockInternals {
    CLockInternals() { pthread_mutex_init(&mMutex, nullptr); }
    ~CLockInternals() { pthread_mutex_destroy(&mMutex); }

    pthread_mutex_t mMutex;
};

struct CReadWriteLockInternals {
    CReadWriteLockInternals() { pthread_rwlock_init(&mLock, nullptr); }
    ~CReadWriteLockInternals() { pthread_rwlock_destroy(&mLock); }

    pthread_rwlock_t mLock;
};

struct CConditionInternals {
    CConditionInternals()
    {
        pthread_cond_init(&mCondition, nullptr);
        pthread_mutex_init(&mMutex, nullptr);
    }
    ~CConditionInternals()
    {
        pthread_cond_destroy(&mCondition);
        pthread_mutex_destroy(&mMutex);
    }

    pthread_cond_t mCondition;
    pthread_mutex_t mMutex;
};

CLock::CLock() : mInternals(new CLockInternals)
{
}

CLock::~CLock()
{
    delete mInternals;
}

SInt32 CLock::lock()
{
    return pthread_mutex_lock(&mInternals->mMutex);
}

SInt32 CLock::unlock()
{
    return pthread_mutex_unlock(&mInternals->mMutex);
}

bool CLock::tryLock()
{
    // False covers every failure, including a mutex that the calling thread itself already holds.
    return pthread_mutex_trylock(&mInternals->mMutex) == 0;
}

CReadWriteLock::CReadWriteLock() : mInternals(new CReadWriteLockInternals)
{
}

CReadWriteLock::~CReadWriteLock()
{
    delete mInternals;
}

SInt32 CReadWriteLock::lockForReading()
{
    return pthread_rwlock_rdlock(&mInternals->mLock);
}

SInt32 CReadWriteLock::lockForWriting()
{
    return pthread_rwlock_wrlock(&mInternals->mLock);
}

SInt32 CReadWriteLock::unlock()
{
    return pthread_rwlock_unlock(&mInternals->mLock);
}

CCondition::CCondition() : mInternals(new CConditionInternals)
{
}

CCondition::~CCondition()
{
    delete mInternals;
}

SInt32 CCondition::lock()
{
    return pthread_mutex_lock(&mInternals->mMutex);
}

SInt32 CCondition::unlock()
{
    return pthread_mutex_unlock(&mInternals->mMutex);
}

SInt32 CCondition::signal()
{
    // Signals are not counted: with no thread waiting, this one has no effect on a later wait.
    return pthread_cond_signal(&mInternals->mCondition);
}

SInt32 CCondition::wait()
{
    // The caller must not hold the condition's mutex already, since locking it a second time would
    // block.
    SInt32 result = lock();
    if (result != 0)
        return result;
    // Releases the mutex while asleep and holds it again on return, hence the unlock that follows.
    result = pthread_cond_wait(&mInternals->mCondition, &mInternals->mMutex);
    SInt32 unlockResult = unlock();

    return (result != 0) ? result : unlockResult;
}

// The predicate runs with the mutex held, so it must not lock the condition itself. Code that
// changes what it tests should do so between lock and unlock, or the change can slip in between
// test and sleep.
SInt32 CCondition::waitUntil(bool (*predicate)(void* userData), void* userData)
{
    SInt32 result = lock();
    if (result != 0)
        return result;
    // Woken spuriously or by a signal meant for another change, the test simply runs again.
    while ((result == 0) && !predicate(userData))
        result = pthread_cond_wait(&mInternals->mCondition, &mInternals->mMutex);
    SInt32 unlockResult = unlock();

    return (result != 0) ? result : unlockResult;
}
