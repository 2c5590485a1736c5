#include "CMetadataItem.h"

#include "CArray.h"
#include "CString.h"

struct CMetadataItemInternals {
    UInt32 mItemID;
    CString mName;
    CString mNameWithFamily;
    UInt32 mFlags;
};

CMetadataItem::CMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily, UInt32 flags) :
        mInternals(new CMetadataItemInternals{itemID, name, nameWithFamily, flags})
{
}

CMetadataItem::~CMetadataItem()
{
    delete mInternals;
}

UInt32 CMetadataItem::getItemID() const
{
    return mInternals->mItemID;
}

UInt32 CMetadataItem::getFlags() const
{
    return mInternals->mFlags;
}

const CString& CMetadataItem::getName(UInt32 style) const
{
    switch (style) {
        case kNameStylePlain:       return mInternals->mName;
        case kNameStyleWithFamily:  return mInternals->mNameWithFamily;
        default:                    return CString::mEmpty;
    }
}

void CMetadataItem::setValueFromStringInStorages(const CString& text,
        const TPtrArray<CMetadataValueStorage*>& storages) const
{
    for (CMetadataValueStorage* storage : storages)
        setValueFromString(text, *storage);
}

void CMetadataItem::setName(const CString& name)
{
    mInternals->mName = name;
    mInternals->mNameWithFamily = name;
}

bool CMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue(getItemID());
}

void CMetadataItem::copyValue(const CMetadataValueProvider&, CMetadataValueStorage&) const
{
}

void CMetadataItem::setValueFromString(const CString&, CMetadataValueStorage&) const
{
}
