// The locks over POSIX threads: a mutex, a read/write lock and a condition with a mutex of its own. Each handle
// owns its platform object and is not copied. The operations answer the POSIX result code (0 on success).

#pragma once

#include "BasicTypes.h"

struct CLockInternals;
struct CReadWriteLockInternals;
struct CConditionInternals;

// Not recursive: a thread must not lock a CLock it holds.
class CLock {
public:
    CLock();
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    SInt32 lock();
    SInt32 unlock();
    // True when the mutex was free and is now held; false at once otherwise.
    bool tryLock();

private:
    CLockInternals* mInternals;
};

class CReadWriteLock {
public:
    CReadWriteLock();
    ~CReadWriteLock();
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;

    SInt32 lockForReading();
    SInt32 lockForWriting();
    SInt32 unlock();

private:
    CReadWriteLockInternals* mInternals;
};

// Waiters wait until a predicate over state that the condition's mutex guards is true; whoever changes that state
// does so between lock() and unlock(), then signals (before unlock() when the waiter may destroy the condition as
// soon as it sees the change). A signal given while no thread waits wakes nobody later, so a plain wait() after a
// test of one's own can miss it: waitUntil() tests and waits under the mutex.
class CCondition {
public:
    CCondition();
    ~CCondition();
    CCondition(const CCondition&) = delete;
    CCondition& operator=(const CCondition&) = delete;

    SInt32 lock();
    SInt32 unlock();

    // Wakes one waiting thread.
    SInt32 signal();
    // Blocks until woken, taking the mutex for the wait; the caller does not hold it.
    SInt32 wait();
    // Returns once the predicate, called with the mutex held, is true; the caller does not hold the mutex.
    template <typename T> SInt32 waitUntil(T predicate)
    {
        return waitUntil([](void* userData) { return (*static_cast<T*>(userData))(); }, &predicate);
    }
    SInt32 waitUntil(bool (*predicate)(void* userData), void* userData);

private:
    CConditionInternals* mInternals;
};
