#include "CMetadataMap.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CString.h"

struct CMetadataMapInternals {
    explicit CMetadataMapInternals(const CDictionaryX& values) :
            mValues(CDictionaryCFImplementation::createDeepCopy(values)) {}

    CDictionaryX mValues;
};

namespace {

// A number in the width asked for, or the leading number of a text; anything else gives 0.
template <typename T, typename NumberReader, typename TextReader>
T sGetNumber(const CDictionaryX& values, UInt32 itemID, NumberReader readNumber, TextReader readText)
{
    CString key = CMetadataMap::sGetKey(itemID);
    switch (values.getValueType(key)) {
        case CDictionaryImplementation::kValueTypeNumber:
            return readNumber(values, key);
        case CDictionaryImplementation::kValueTypeString:
            return readText(values.getString(key, CString::mEmpty));
        default:
            return 0;
    }
}

} // namespace

CMetadataMap::CMetadataMap(const CDictionaryX& values) : mInternals(new CMetadataMapInternals(values))
{
}

CMetadataMap::~CMetadataMap()
{
    delete mInternals;
}

CString CMetadataMap::sGetKey(UInt32 itemID)
{
    return CString(itemID, CString::EOSTypeForm::kUnquoted);
}

bool CMetadataMap::hasValue(UInt32 itemID) const
{
    return mInternals->mValues.containsKey(sGetKey(itemID));
}

CArrayX CMetadataMap::getArray(UInt32 itemID) const
{
    return mInternals->mValues.getArray(sGetKey(itemID));
}

CData CMetadataMap::getData(UInt32 itemID) const
{
    return mInternals->mValues.getData(sGetKey(itemID));
}

CDictionaryX CMetadataMap::getDictionary(UInt32 itemID) const
{
    return mInternals->mValues.getDictionary(sGetKey(itemID));
}

Float32 CMetadataMap::getFloat32(UInt32 itemID) const
{
    return sGetNumber<Float32>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getFloat32(key, 0.0f); },
            [](const CString& text) { return text.getFloat32(); });
}

Float64 CMetadataMap::getFloat64(UInt32 itemID) const
{
    return sGetNumber<Float64>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getFloat64(key, 0.0); },
            [](const CString& text) { return text.getFloat64(); });
}

SInt8 CMetadataMap::getSInt8(UInt32 itemID) const
{
    return sGetNumber<SInt8>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getSInt8(key, 0); },
            [](const CString& text) { return text.getSInt8(); });
}

SInt16 CMetadataMap::getSInt16(UInt32 itemID) const
{
    return sGetNumber<SInt16>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getSInt16(key, 0); },
            [](const CString& text) { return text.getSInt16(); });
}

SInt32 CMetadataMap::getSInt32(UInt32 itemID) const
{
    return sGetNumber<SInt32>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getSInt32(key, 0); },
            [](const CString& text) { return text.getSInt32(); });
}

SInt64 CMetadataMap::getSInt64(UInt32 itemID) const
{
    return sGetNumber<SInt64>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getSInt64(key, 0); },
            [](const CString& text) { return text.getSInt64(); });
}

UInt8 CMetadataMap::getUInt8(UInt32 itemID) const
{
    return sGetNumber<UInt8>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getUInt8(key, 0); },
            [](const CString& text) { return text.getUInt8(); });
}

UInt16 CMetadataMap::getUInt16(UInt32 itemID) const
{
    return sGetNumber<UInt16>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getUInt16(key, 0); },
            [](const CString& text) { return text.getUInt16(); });
}

UInt32 CMetadataMap::getUInt32(UInt32 itemID) const
{
    return sGetNumber<UInt32>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getUInt32(key, 0); },
            [](const CString& text) { return text.getUInt32(); });
}

UInt64 CMetadataMap::getUInt64(UInt32 itemID) const
{
    return sGetNumber<UInt64>(mInternals->mValues, itemID,
            [](const CDictionaryX& values, const CString& key) { return values.getUInt64(key, 0); },
            [](const CString& text) { return text.getUInt64(); });
}

CString CMetadataMap::getString(UInt32 itemID) const
{
    return mInternals->mValues.getString(sGetKey(itemID), CString::mEmpty);
}

CMetadataMap* CMetadataMap::copy() const
{
    return new CMetadataMap(mInternals->mValues);
}

CData CMetadataMap::readFileData(UInt64, UInt32) const
{
    return CData();
}

// The caller keeps its handle: the container is stored as a copy at every level.
void CMetadataMap::setArray(UInt32 itemID, const CArrayX& value)
{
    CDictionaryX holder;
    holder.setArray(sGetKey(itemID), value);
    mInternals->mValues.addFrom(CDictionaryX(CDictionaryCFImplementation::createDeepCopy(holder)));
}

void CMetadataMap::setData(UInt32 itemID, const CData& value)
{
    mInternals->mValues.setData(sGetKey(itemID), value);
}

void CMetadataMap::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    mInternals->mValues.setDictionary(sGetKey(itemID),
            CDictionaryX(CDictionaryCFImplementation::createDeepCopy(value)));
}

void CMetadataMap::setFloat32(UInt32 itemID, const Float32& value)
{
    mInternals->mValues.setFloat32(sGetKey(itemID), value);
}

void CMetadataMap::setFloat64(UInt32 itemID, const Float64& value)
{
    mInternals->mValues.setFloat64(sGetKey(itemID), value);
}

void CMetadataMap::setSInt8(UInt32 itemID, const SInt8& value)
{
    mInternals->mValues.setSInt8(sGetKey(itemID), value);
}

void CMetadataMap::setSInt16(UInt32 itemID, const SInt16& value)
{
    mInternals->mValues.setSInt16(sGetKey(itemID), value);
}

void CMetadataMap::setSInt32(UInt32 itemID, const SInt32& value)
{
    mInternals->mValues.setSInt32(sGetKey(itemID), value);
}

void CMetadataMap::setSInt64(UInt32 itemID, const SInt64& value)
{
    mInternals->mValues.setSInt64(sGetKey(itemID), value);
}

void CMetadataMap::setUInt8(UInt32 itemID, const UInt8& value)
{
    mInternals->mValues.setUInt8(sGetKey(itemID), value);
}

void CMetadataMap::setUInt16(UInt32 itemID, const UInt16& value)
{
    mInternals->mValues.setUInt16(sGetKey(itemID), value);
}

void CMetadataMap::setUInt32(UInt32 itemID, const UInt32& value)
{
    mInternals->mValues.setUInt32(sGetKey(itemID), value);
}

void CMetadataMap::setUInt64(UInt32 itemID, const UInt64& value)
{
    mInternals->mValues.setUInt64(sGetKey(itemID), value);
}

void CMetadataMap::setString(UInt32 itemID, const CString& value)
{
    mInternals->mValues.setString(sGetKey(itemID), value);
}

void CMetadataMap::removeValue(UInt32 itemID)
{
    mInternals->mValues.removeKey(sGetKey(itemID));
}

void CMetadataMap::removeAllValues()
{
    mInternals->mValues.removeAllKeys();
}

UInt32 CMetadataMap::getValueCount() const
{
    return mInternals->mValues.getCount();
}

const CDictionaryX& CMetadataMap::getDictionary() const
{
    return mInternals->mValues;
}
