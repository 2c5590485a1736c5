/*
 * A colour group is a handle to a reference-counted object holding two numbers and a list of
 * colour IDs. Copies share that object, so an ID added through one copy shows up in all of them.
 */
#include "CColorGroup.h"

#include "CArray.h"
#include "TReferenceCountable.h"

struct CColorGroupInternals : public TReferenceCountable<CColorGroupInternals> {
    CColorGroupInternals(UInt32 groupID, UInt32 sortOrder) : mGroupID(groupID), mSortOrder(sortOrder) {}

    UInt32 mGroupID;
    UInt32 mSortOrder;
    TNumericArray<UInt32> mColorIDs;
};

CColorGroup::CColorGroup(UInt32 groupID, UInt32 sortOrder) : mInternals(new CColorGroupInternals(groupID, sortOrder))
{
}

CColorGroup::CColorGroup(const CColorGroup& other) : mInternals(other.mInternals->addReference())
{
}

CColorGroup::~CColorGroup()
{
    mInternals->removeReference();
}

CColorGroup& CColorGroup::operator=(const CColorGroup& other)
{
    // Adding first keeps the object alive when both sides share it and this handle holds the last
    // reference, as in self-assignment.
    other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = other.mInternals;

    return *this;
}

void CColorGroup::addColorID(UInt32 colorID)
{
    mInternals->mColorIDs.add(colorID);
}

UInt32 CColorGroup::getGroupID() const
{
    return mInternals->mGroupID;
}

UInt32 CColorGroup::getSortOrder() const
{
    return mInternals->mSortOrder;
}

const TNumericArray<UInt32>& CColorGroup::getColorIDs() const
{
    return mInternals->mColorIDs;
}
