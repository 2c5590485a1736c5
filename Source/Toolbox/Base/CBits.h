// A small growable bit set. Bit i lives in byte i / 8 at bit i mod 8, least significant bit first.

#pragma once

#include "BasicTypes.h"

struct CBitsInternals;

class CBits {
public:
    // The capacity is the count rounded up to a whole byte.
    explicit CBits(UInt32 count = 0);
    CBits(const CBits& other);
    ~CBits();

    CBits& operator=(const CBits& other);

    UInt32 getCount() const;
    // The index must lie below the capacity.
    bool get(UInt32 index) const;
    // An index past the capacity grows the storage to the byte that holds it, with the new bits clear; the count
    // stays.
    void set(UInt32 index, bool value);

private:
    CBitsInternals* mInternals;
};
