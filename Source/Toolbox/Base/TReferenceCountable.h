// Shared internals of the value classes. A value belongs to one thread at a time, but its copies may not: shared
// constants (format tables, keys) are copied on every thread that builds pipelines, so counts are atomic.

#pragma once

#include "BasicTypes.h"

#include <atomic>

// Internals that are shared and never changed once shared: the last release deletes them.
template <typename T> class TReferenceCountable {
public:
    TReferenceCountable() : mReferenceCount(1) {}
    TReferenceCountable(const TReferenceCountable&) : mReferenceCount(1) {}
    virtual ~TReferenceCountable() {}
    TReferenceCountable& operator=(const TReferenceCountable&) = delete;

    T* addReference()
    {
        mReferenceCount.fetch_add(1, std::memory_order_relaxed);
        return static_cast<T*>(this);
    }
    void removeReference()
    {
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete static_cast<T*>(this);
    }
    UInt32 getReferenceCount() const { return mReferenceCount.load(std::memory_order_acquire); }

private:
    std::atomic<UInt32> mReferenceCount;
};

// Internals that are cloned (through T's copy constructor) before the first change while shared.
template <typename T> class TCopyOnWriteReferenceCountable {
public:
    TCopyOnWriteReferenceCountable() : mReferenceCount(1) {}
    TCopyOnWriteReferenceCountable(const TCopyOnWriteReferenceCountable&) : mReferenceCount(1) {}
    TCopyOnWriteReferenceCountable& operator=(const TCopyOnWriteReferenceCountable&) = delete;

    T* addReference()
    {
        mReferenceCount.fetch_add(1, std::memory_order_relaxed);
        return static_cast<T*>(this);
    }
    void removeReference()
    {
        if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete static_cast<T*>(this);
    }
    UInt32 getReferenceCount() const { return mReferenceCount.load(std::memory_order_acquire); }

    // Returns internals that only the caller refers to: these, or a clone when they are shared. The clone is made
    // before the caller lets go, so that two holders writing at once both copy whole internals.
    T* prepareForWrite()
    {
        if (mReferenceCount.load(std::memory_order_acquire) == 1)
            return static_cast<T*>(this);
        T* clone = new T(*static_cast<T*>(this));
        removeReference();
        return clone;
    }

protected:
    ~TCopyOnWriteReferenceCountable() {}

private:
    std::atomic<UInt32> mReferenceCount;
};

// The handle side, for value classes whose internals may be null (an empty value): taking another reference,
// dropping one, and pointing a handle at other internals (itself included).
template <typename T> T* retainInternals(T* internals)
{
    if (internals != nullptr)
        internals->addReference();

    return internals;
}

template <typename T> void releaseInternals(T* internals)
{
    if (internals != nullptr)
        internals->removeReference();
}

template <typename T> void assignInternals(T*& internals, T* other)
{
    if (internals == other)
        return;
    retainInternals(other);
    releaseInternals(internals);
    internals = other;
}
