// An array of owned pointers whose every operation takes the array's own read/write lock, for lists that several
// threads walk and change.

#pragma once

#include "CArray.h"
#include "CLock.h"

template <typename T> class TILockingArray : public CArray {
public:
    using ApplyProc = void (*)(T& item, void* userData);

    // The base class holds untyped pointers, so it is given a procedure that knows to delete them
    // as T.
    TILockingArray() : CArray(0, nullptr, sDispose) {}
    TILockingArray(const TILockingArray&) = delete;
    TILockingArray& operator=(const TILockingArray&) = delete;

    TOptional<UInt32> getIndexOf(const T& item) const
    {
        SReadScope scope(mLock);
        // The lock is released on return, so another thread may have moved the item by the time
        // the index is used.
        return CArray::getIndexOf((ItemRef) &item);
    }
    void apply(ApplyProc applyProc, void* userData) const
    {
        // The read lock is held during every call of applyProc, so the procedure must not add to
        // or remove from this array.
        SReadScope scope(mLock);
        for (UInt32 i = 0; i < CArray::getCount(); i++)
            applyProc(*static_cast<T*>(CArray::getItemAt(i)), userData);
    }

    void add(T* item)
    {
        SWriteScope scope(mLock);
        CArray::add(item);
    }
    void remove(T& item)
    {
        SWriteScope scope(mLock);
        CArray::remove(&item);
    }
    // Hands every item over to the other array, in order.
    void moveAllTo(TILockingArray& other)
    {
        // Each add takes the other array's write lock while this one is held, so other must be a
        // different array.
        SWriteScope scope(mLock);
        while (!CArray::isEmpty()) {
            T* item = static_cast<T*>(CArray::getItemAt(0));
            // The item must leave without being deleted, since the other array owns it next.
            CArray::detachAtIndex(0);
            other.add(item);
        }
    }

private:
    // The scopes unlock in their destructors, so the lock is also released when a call throws.
    struct SReadScope {
        SReadScope(CReadWriteLock& lock) : mLock(lock) { mLock.lockForReading(); }
        ~SReadScope() { mLock.unlock(); }
        CReadWriteLock& mLock;
    };
    struct SWriteScope {
        SWriteScope(CReadWriteLock& lock) : mLock(lock) { mLock.lockForWriting(); }
        ~SWriteScope() { mLock.unlock(); }
        CReadWriteLock& mLock;
    };

    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }

    // Mutable because const methods lock it too.
    mutable CReadWriteLock mLock;
};
