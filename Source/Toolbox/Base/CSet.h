// The hash set of CHashable items, in shared internals that are cloned before the first change while shared.

#pragma once

#include "CEquatable.h"
#include "SIterator.h"

struct CSetInternals;

class CSet {
public:
    using ApplyProc = void (*)(const CHashable& item, void* userData);
    // A new item, equal to the given one, that the set owns.
    using CopyProc = CHashable* (*)(const CHashable& item);

    explicit CSet(bool ownsItems);
    CSet(const CSet& other);
    virtual ~CSet();

    CSet& operator=(const CSet& other);

    // Takes the heap item. An item equal to one already present is not stored: an owning set deletes it, else the
    // caller keeps it.
    void add(CHashable* item);
    bool contains(const CHashable& item) const;
    void remove(const CHashable& item);
    void removeAll();

    // The position is the current item, a CHashable. Changing the set stops the next advance on the fatal path.
    SIterator getIterator() const;
    // The procedure must not change the set.
    void apply(ApplyProc applyProc, void* userData) const;

protected:
    // With a copy procedure, a clone of an owning set holds copies of the items, so each deletes only its own.
    CSet(bool ownsItems, CopyProc copyProc);

private:
    void prepareForWrite();

    CSetInternals* mInternals;
};

// Values of T, each held as an owned heap copy.
template <typename T> class TSet : public CSet {
public:
    TSet() : CSet(true, sCopy) {}

    void add(const T& item) { CSet::add(new T(item)); }
    bool contains(const T& item) const { return CSet::contains(item); }
    void remove(const T& item) { CSet::remove(item); }

    // The item at an iterator's position.
    static const T& getItem(const SIterator& iterator)
    {
        return static_cast<const T&>(*static_cast<const CHashable*>(iterator.getValue()));
    }

private:
    static CHashable* sCopy(const CHashable& item) { return new T(static_cast<const T&>(item)); }
};
