/*
 * Stores bits in a byte vector held by an internals object that copies share until one of them is
 * written. Reads go straight to the shared bytes, and set() goes through prepareForWrite() first.
 */
#include "CBits.h"

#include "Assertions.h"
#include "TReferenceCountable.h"

#include <vector>

struct CBitsInternals : public TCopyOnWriteReferenceCountable<CBitsInternals> {
    // Widened before the addition so a count near the UInt32 maximum cannot wrap; 10 bits give 17
    // / 8 = 2 bytes.
    CBitsInternals(UInt32 count) : mBytes(((UInt64) count + 7) / 8), mCount(count) {}

    // The capacity in bits is eight times the byte count.
    std::vector<UInt8> mBytes;
    UInt32 mCount;
};

CBits::CBits(UInt32 count) : mInternals(new CBitsInternals(count))
{
}

CBits::CBits(const CBits& other) : mInternals(retainInternals(other.mInternals))
{
}

CBits::~CBits()
{
    releaseInternals(mInternals);
}

CBits& CBits::operator=(const CBits& other)
{
    assignInternals(mInternals, other.mInternals);

    return *this;
}

UInt32 CBits::getCount() const
{
    return mInternals->mCount;
}

bool CBits::get(UInt32 index) const
{
    AssertFailIf(index / 8 >= mInternals->mBytes.size());

    return (mInternals->mBytes[index / 8] >> (index % 8)) & 1;
}

void CBits::set(UInt32 index, bool value)
{
    // Must come before the bytes are referenced, since the call may hand back a different object.
    mInternals = mInternals->prepareForWrite();
    std::vector<UInt8>& bytes = mInternals->mBytes;
    if (index / 8 >= bytes.size())
        bytes.resize(index / 8 + 1, 0);
    if (value)
        bytes[index / 8] |= (UInt8) (1 << (index % 8));
    else
        bytes[index / 8] &= (UInt8) ~(1 << (index % 8));
}
