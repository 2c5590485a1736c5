// The equality and hash interface of the value classes that dictionaries and sets key on.

#pragma once

#include "BasicTypes.h"

class CEquatable {
public:
    virtual ~CEquatable() {}

    virtual bool operator==(const CEquatable& other) const = 0;
};

class CHasher {
public:
    CHasher() : mState(37) {}

    // Bytes count as signed 8-bit values.
    void add(const char* string)
    {
        for (; *string != 0; string++)
            mState = (mState * 54059) ^ ((UInt32) (SInt32) (SInt8) *string * 76963);
    }
    UInt32 getValue() const { return mState; }

private:
    UInt32 mState;
};

class CHashable : public CEquatable {
public:
    virtual void hashInto(CHasher& hasher) const = 0;
};

inline UInt32 getHashValue(const CHashable& hashable)
{
    CHasher hasher;
    hashable.hashInto(hasher);

    return hasher.getValue();
}
