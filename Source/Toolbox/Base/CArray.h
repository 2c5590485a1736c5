// The one array implementation: a growable vector of untyped item references in shared, copy-on-write internals.
// Optional copy and dispose procedures decide whether the array owns its items. The typed templates add no
// storage of their own.

#pragma once

#include "CEquatable.h"
#include "SIterator.h"
#include "TOptional.h"

struct CArrayInternals;

class CArray : public CEquatable {
public:
    using ItemRef = void*;
    using CopyProc = ItemRef (*)(ItemRef item);
    using DisposeProc = void (*)(ItemRef item);
    using CompareProc = SInt32 (*)(ItemRef item1, ItemRef item2, void* userData);
    using ApplyProc = void (*)(ItemRef item, void* userData);
    using IsMatchProc = bool (*)(ItemRef item, void* userData);

    CArray(UInt32 initialCapacity = 0, CopyProc copyProc = nullptr, DisposeProc disposeProc = nullptr);
    CArray(const CArray& other);
    CArray(const CArray& other, CompareProc compareProc, void* userData);
    // Holds, unowned, the references of the other array's items that match.
    CArray(const CArray& other, IsMatchProc isMatchProc, void* userData);
    ~CArray() override;
    CArray& operator=(const CArray& other);

    // Identical item references in the same order.
    bool operator==(const CEquatable& other) const override;
    // Names what the array holds now, never 0: a copy shares its stamp until one of the two changes, and no other
    // contents, of this array or any other, ever get the same one. Comparing stamps tells in constant time that an
    // array is still the one seen before.
    UInt64 getContentStamp() const;
    virtual UInt32 getCount() const;

    bool isEmpty() const { return getCount() == 0; }
    UInt32 getCapacity() const;
    ItemRef getItemAt(UInt32 index) const;
    ItemRef getLast() const;
    bool contains(ItemRef item) const;
    TOptional<UInt32> getIndexOf(ItemRef item) const;
    bool isSorted() const;
    void apply(ApplyProc applyProc, void* userData) const;
    SIterator getIterator() const;
    ItemRef copyItem(ItemRef item) const;

    // Room for capacity items in all, so that adding up to that many moves nothing; a smaller capacity does
    // nothing.
    void reserve(UInt32 capacity);
    CArray& add(ItemRef item, bool uniqueOnly = false);
    CArray& addFrom(const CArray& other, bool uniqueOnly = false);
    // The items, none null, in their order after the last, as add of each but room made once.
    CArray& addItems(const ItemRef* items, UInt32 count);
    CArray& insertAtIndex(ItemRef item, UInt32 index);
    void detach(ItemRef item);
    void detachAtIndex(UInt32 index);
    void moveTo(ItemRef item, CArray& other);
    void remove(ItemRef item);
    void removeAtIndex(UInt32 index);
    void removeFrom(const CArray& other);
    // Every item the procedure matches, in one pass over the array (the others keep their order).
    void removeMatching(IsMatchProc isMatchProc, void* userData);
    void removeAll();
    CArray& sort(CompareProc compareProc, void* userData);

protected:
    ItemRef* getItemRefs() const;

private:
    void prepareForWrite();
    void removeIndex(UInt32 index, bool dispose);

    CArrayInternals* mInternals;
};

// Typed procedures reach the untyped ones through these trampolines.
template <typename T> struct TArrayProcs {
    using CompareProc = SInt32 (*)(const T& item1, const T& item2, void* userData);
    using IsMatchProc = bool (*)(const T& item, void* userData);

    struct SCompareInfo { CompareProc mProc; void* mUserData; };
    struct SIsMatchInfo { IsMatchProc mProc; void* mUserData; };

    static SInt32 compare(CArray::ItemRef item1, CArray::ItemRef item2, void* userData)
    {
        const auto& info = *static_cast<SCompareInfo*>(userData);
        return info.mProc(*static_cast<const T*>(item1), *static_cast<const T*>(item2), info.mUserData);
    }
    static bool isMatch(CArray::ItemRef item, void* userData)
    {
        const auto& info = *static_cast<SIsMatchInfo*>(userData);
        return info.mProc(*static_cast<const T*>(item), info.mUserData);
    }
};

// How an item reference reads as an item of a typed array.
template <typename T> struct TArrayItem {
    static const T& constValue(CArray::ItemRef item) { return *static_cast<const T*>(item); }
    static T& value(CArray::ItemRef item) { return *static_cast<T*>(item); }
    static T number(CArray::ItemRef item) { return *static_cast<const T*>(item); }
    static T pointer(CArray::ItemRef item) { return (T) item; }
};

// Walks the items in index order for range-based loops, reading the count afresh each step.
template <typename Result, Result (*Convert)(CArray::ItemRef)> class TArrayIterator {
public:
    TArrayIterator(const CArray& array, UInt32 index) : mArray(array), mIndex(index) {}

    Result operator*() const { return Convert(mArray.getItemAt(mIndex)); }
    TArrayIterator& operator++() { mIndex++; return *this; }
    bool operator!=(const TArrayIterator&) const { return mIndex < mArray.getCount(); }

private:
    const CArray& mArray;
    UInt32 mIndex;
};

// Values of T, each held as an owned heap copy; the read-only interface.
template <typename T> class TArray : public CArray {
public:
    using CompareProc = typename TArrayProcs<T>::CompareProc;
    using IsMatchProc = typename TArrayProcs<T>::IsMatchProc;
    using Iterator = TArrayIterator<const T&, TArrayItem<T>::constValue>;

    TArray(UInt32 initialCapacity = 0) : CArray(initialCapacity, sCopy, sDispose) {}
    TArray(const TArray& other) : CArray(other) {}
    // Sorted copy.
    TArray(const TArray& other, CompareProc compareProc, void* userData = nullptr) : CArray(other)
    {
        typename TArrayProcs<T>::SCompareInfo info{compareProc, userData};
        CArray::sort(TArrayProcs<T>::compare, &info);
    }
    TArray& operator=(const TArray& other) { CArray::operator=(other); return *this; }

    const T& getItemAt(UInt32 index) const { return *static_cast<const T*>(CArray::getItemAt(index)); }
    const T& operator[](UInt32 index) const { return getItemAt(index); }
    const T& getLast() const { return *static_cast<const T*>(CArray::getLast()); }
    TOptional<UInt32> getIndexOf(const T& item) const { return CArray::getIndexOf((ItemRef) &item); }
    bool contains(const T& item) const { return CArray::contains((ItemRef) &item); }

    // The items that match, as an array of references to them (it owns nothing, so keep this array alive).
    CArray filtered(IsMatchProc isMatchProc, void* userData = nullptr) const
    {
        typename TArrayProcs<T>::SIsMatchInfo info{isMatchProc, userData};
        return CArray(*this, TArrayProcs<T>::isMatch, &info);
    }

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, 0); }

protected:
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// The changing form of TArray.
template <typename T> class TNArray : public TArray<T> {
public:
    using typename TArray<T>::CompareProc;

    TNArray(UInt32 initialCapacity = 0) : TArray<T>(initialCapacity) {}
    TNArray(const T& item) { add(item); }
    TNArray(const TArray<T>& other) : TArray<T>(other) {}
    TNArray& operator=(const TArray<T>& other) { TArray<T>::operator=(other); return *this; }

    TNArray& add(const T& item) { CArray::add(CArray::copyItem((CArray::ItemRef) &item)); return *this; }
    TNArray& addFrom(const TArray<T>& other)
    {
        for (const T& item : other)
            add(item);
        return *this;
    }
    TNArray& insertAtIndex(const T& item, UInt32 index)
    {
        CArray::insertAtIndex(CArray::copyItem((CArray::ItemRef) &item), index);
        return *this;
    }
    // Removes the item that this reference points at (an item of this array), not equal values.
    void remove(const T& item) { CArray::remove((CArray::ItemRef) &item); }
    TNArray& sort(CompareProc compareProc, void* userData = nullptr)
    {
        typename TArrayProcs<T>::SCompareInfo info{compareProc, userData};
        CArray::sort(TArrayProcs<T>::compare, &info);
        return *this;
    }

    using CArray::removeAtIndex;
    using CArray::removeAll;
};

// Pointers (T is the pointer type); they are deleted with the array only when it owns them.
template <typename T> class TPtrArray : public CArray {
public:
    using Iterator = TArrayIterator<T, TArrayItem<T>::pointer>;

    TPtrArray(bool ownsItems = false) : CArray(0, nullptr, ownsItems ? sDispose : nullptr) {}
    TPtrArray(T item, bool ownsItems = false) : TPtrArray(ownsItems) { add(item); }

    T getItemAt(UInt32 index) const { return (T) CArray::getItemAt(index); }
    T operator[](UInt32 index) const { return getItemAt(index); }
    T getLast() const { return (T) CArray::getLast(); }
    bool contains(T item) const { return CArray::contains((ItemRef) item); }
    TOptional<UInt32> getIndexOf(T item) const { return CArray::getIndexOf((ItemRef) item); }

    TPtrArray& add(T item, bool uniqueOnly = false) { CArray::add((ItemRef) item, uniqueOnly); return *this; }
    TPtrArray& addFrom(const TPtrArray& other, bool uniqueOnly = false)
    {
        CArray::addFrom(other, uniqueOnly);
        return *this;
    }
    TPtrArray& insertAtIndex(T item, UInt32 index) { CArray::insertAtIndex((ItemRef) item, index); return *this; }
    void detach(T item) { CArray::detach((ItemRef) item); }
    void moveTo(T item, TPtrArray& other) { CArray::moveTo((ItemRef) item, other); }
    void remove(T item) { CArray::remove((ItemRef) item); }
    void removeFrom(const TPtrArray& other) { CArray::removeFrom(other); }
    // isMatch(T) -> bool, called once per item in order.
    template <typename F> void removeIf(const F& isMatch)
    {
        CArray::removeMatching([](ItemRef item, void* match) { return (*static_cast<const F*>(match))((T) item); },
                               const_cast<F*>(&isMatch));
    }
    TPtrArray& sort(SInt32 (*compareProc)(T item1, T item2, void* userData), void* userData = nullptr)
    {
        SPointerCompareInfo info{compareProc, userData};
        CArray::sort(sComparePointers, &info);
        return *this;
    }

    using CArray::detachAtIndex;
    using CArray::removeAtIndex;
    using CArray::removeAll;

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, 0); }

private:
    struct SPointerCompareInfo { SInt32 (*mProc)(T, T, void*); void* mUserData; };

    static void sDispose(ItemRef item) { delete (T) item; }
    static SInt32 sComparePointers(ItemRef item1, ItemRef item2, void* userData)
    {
        const auto& info = *static_cast<SPointerCompareInfo*>(userData);
        return info.mProc((T) item1, (T) item2, info.mUserData);
    }
};

// Pointers to T handed over by the caller: the array owns them.
template <typename T> class TIArray : public CArray {
public:
    using Iterator = TArrayIterator<T&, TArrayItem<T>::value>;

    TIArray() : CArray(0, nullptr, sDispose) {}

    T& getItemAt(UInt32 index) const { return *static_cast<T*>(CArray::getItemAt(index)); }
    T& operator[](UInt32 index) const { return getItemAt(index); }
    T& getLast() const { return *static_cast<T*>(CArray::getLast()); }
    bool contains(const T& item) const { return CArray::contains((ItemRef) &item); }
    TOptional<UInt32> getIndexOf(const T& item) const { return CArray::getIndexOf((ItemRef) &item); }

    TIArray& add(T* item) { CArray::add(item); return *this; }
    TIArray& insertAtIndex(T* item, UInt32 index) { CArray::insertAtIndex(item, index); return *this; }
    // Hands the item back to the caller, who then owns it.
    void detach(T& item) { CArray::detach(&item); }
    void remove(T& item) { CArray::remove(&item); }

    using CArray::removeAtIndex;
    using CArray::removeAll;

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, 0); }

private:
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};

// Numbers, each held in an owned heap cell.
template <typename T> class TNumericArray : public CArray {
public:
    using Iterator = TArrayIterator<T, TArrayItem<T>::number>;

    TNumericArray() : CArray(0, sCopy, sDispose) {}

    T getItemAt(UInt32 index) const { return *static_cast<const T*>(CArray::getItemAt(index)); }
    T operator[](UInt32 index) const { return getItemAt(index); }

    TNumericArray& add(T value) { CArray::add(new T(value)); return *this; }

    using CArray::removeAtIndex;
    using CArray::removeAll;

    Iterator begin() const { return Iterator(*this, 0); }
    Iterator end() const { return Iterator(*this, 0); }

private:
    static ItemRef sCopy(ItemRef item) { return new T(*static_cast<const T*>(item)); }
    static void sDispose(ItemRef item) { delete static_cast<T*>(item); }
};
