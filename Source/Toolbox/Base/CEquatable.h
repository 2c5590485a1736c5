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
    CHasher() : mState(kInitialState) {}

    // Bytes count as signed 8-bit values.
    void add(const char* string)
    {
        for (; *string != 0; string++)
            add(*string);
    }
    void add(char byte) { mState = (mState * 54059) ^ ((UInt32) (SInt32) (SInt8) byte * 76963); }
    UInt32 getValue() const { return mState; }

    // The state decides what adding a value gives, so a value that kept its hash from a new hasher can set it
    // in place of adding itself again while the state is the initial one.
    bool isInitial() const { return mState == kInitialState; }
    void setValue(UInt32 value) { mState = value; }

private:
    static constexpr UInt32 kInitialState = 37;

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
