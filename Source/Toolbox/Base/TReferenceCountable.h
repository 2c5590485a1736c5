// Shared internals of the value classes. Counts are plain integers: a value and its copies belong to one thread
// at a time.

#pragma once

#include "BasicTypes.h"

// Internals that are shared and never changed once shared: the last release deletes them.
template <typename T> class TReferenceCountable {
public:
    TReferenceCountable() : mReferenceCount(1) {}
    TReferenceCountable(const TReferenceCountable&) : mReferenceCount(1) {}
    virtual ~TReferenceCountable() {}
    TReferenceCountable& operator=(const TReferenceCountable&) = delete;

    T* addReference() { mReferenceCount++; return static_cast<T*>(this); }
    void removeReference() { if (--mReferenceCount == 0) delete static_cast<T*>(this); }
    UInt32 getReferenceCount() const { return mReferenceCount; }

private:
    UInt32 mReferenceCount;
};

// Internals that are cloned (through T's copy constructor) before the first change while shared.
template <typename T> class TCopyOnWriteReferenceCountable {
public:
    TCopyOnWriteReferenceCountable() : mReferenceCount(1) {}
    TCopyOnWriteReferenceCountable(const TCopyOnWriteReferenceCountable&) : mReferenceCount(1) {}
    TCopyOnWriteReferenceCountable& operator=(const TCopyOnWriteReferenceCountable&) = delete;

    T* addReference() { mReferenceCount++; return static_cast<T*>(this); }
    void removeReference() { if (--mReferenceCount == 0) delete static_cast<T*>(this); }
    UInt32 getReferenceCount() const { return mReferenceCount; }

    // Returns internals that only the caller refers to: these, or a clone when they are shared.
    T* prepareForWrite()
    {
        if (mReferenceCount == 1)
            return static_cast<T*>(this);
        mReferenceCount--;
        return new T(*static_cast<T*>(this));
    }

protected:
    ~TCopyOnWriteReferenceCountable() {}

private:
    UInt32 mReferenceCount;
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
