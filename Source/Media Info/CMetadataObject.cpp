#include "CMetadataObject.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataMap.h"
#include "CString.h"

#include <memory>

namespace {

const CString& sMetadataMapInfoKey()
{
    static const CString sKey("metadataMapInfo");
    return sKey;
}

// The map's value, or the type's default without a map.
template <typename T> T sRead(const CMetadataMap* map, UInt32 itemID, T (CMetadataMap::*getter)(UInt32) const)
{
    return (map != nullptr) ? (map->*getter)(itemID) : T();
}

} // namespace

struct CMetadataObjectInternals {
    // Null while the object holds no value.
    std::unique_ptr<CMetadataMap> mMap;

    // No map for no values.
    void setValues(const CDictionaryX& values)
    {
        if (values.getCount() > 0)
            mMap = std::make_unique<CMetadataMap>(values);
    }

    CMetadataMap& getMap()
    {
        if (!mMap)
            mMap = std::make_unique<CMetadataMap>(CDictionaryX());
        return *mMap;
    }
};

CMetadataObject::CMetadataObject() : mInternals(new CMetadataObjectInternals)
{
}

CMetadataObject::CMetadataObject(const CDictionaryX& dictionary, const CString& legacyKey,
        const CString& legacyInnerKey) : mInternals(new CMetadataObjectInternals)
{
    // Each path is looked at only where its key is there: most forms hold current values or none.
    if (dictionary.containsKey(sMetadataMapInfoKey()))
        mInternals->setValues(dictionary.getDictionary(sMetadataMapInfoKey()));
    if (mInternals->mMap || !dictionary.containsKey(legacyKey))
        return;

    CDictionaryX legacy = dictionary.getDictionary(legacyKey);
    if (legacyInnerKey.isEmpty())
        mInternals->setValues(legacy);
    else if (legacy.containsKey(legacyInnerKey))
        mInternals->setValues(legacy.getDictionary(legacyInnerKey));
}

CMetadataObject::CMetadataObject(const CMetadataObject& other) : CMetadataObject()
{
    CMetadataObject::operator=(other);
}

CMetadataObject::~CMetadataObject()
{
    delete mInternals;
}

bool CMetadataObject::hasValue(UInt32 itemID) const
{
    return mInternals->mMap && mInternals->mMap->hasValue(itemID);
}

CArrayX CMetadataObject::getArray(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getArray);
}

CData CMetadataObject::getData(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getData);
}

CDictionaryX CMetadataObject::getDictionary(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getDictionary);
}

Float32 CMetadataObject::getFloat32(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getFloat32);
}

Float64 CMetadataObject::getFloat64(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getFloat64);
}

SInt8 CMetadataObject::getSInt8(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getSInt8);
}

SInt16 CMetadataObject::getSInt16(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getSInt16);
}

SInt32 CMetadataObject::getSInt32(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getSInt32);
}

SInt64 CMetadataObject::getSInt64(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getSInt64);
}

UInt8 CMetadataObject::getUInt8(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getUInt8);
}

UInt16 CMetadataObject::getUInt16(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getUInt16);
}

UInt32 CMetadataObject::getUInt32(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getUInt32);
}

UInt64 CMetadataObject::getUInt64(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getUInt64);
}

CString CMetadataObject::getString(UInt32 itemID) const
{
    return sRead(mInternals->mMap.get(), itemID, &CMetadataMap::getString);
}

CMetadataObject* CMetadataObject::copy() const
{
    return new CMetadataObject(*this);
}

CData CMetadataObject::readFileData(UInt64, UInt32) const
{
    return CData();
}

void CMetadataObject::setArray(UInt32 itemID, const CArrayX& value)
{
    mChangeCount++;
    mInternals->getMap().setArray(itemID, value);
}

void CMetadataObject::setData(UInt32 itemID, const CData& value)
{
    mChangeCount++;
    mInternals->getMap().setData(itemID, value);
}

void CMetadataObject::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    mChangeCount++;
    mInternals->getMap().setDictionary(itemID, value);
}

void CMetadataObject::setFloat32(UInt32 itemID, const Float32& value)
{
    mChangeCount++;
    mInternals->getMap().setFloat32(itemID, value);
}

void CMetadataObject::setFloat64(UInt32 itemID, const Float64& value)
{
    mChangeCount++;
    mInternals->getMap().setFloat64(itemID, value);
}

void CMetadataObject::setSInt8(UInt32 itemID, const SInt8& value)
{
    mChangeCount++;
    mInternals->getMap().setSInt8(itemID, value);
}

void CMetadataObject::setSInt16(UInt32 itemID, const SInt16& value)
{
    mChangeCount++;
    mInternals->getMap().setSInt16(itemID, value);
}

void CMetadataObject::setSInt32(UInt32 itemID, const SInt32& value)
{
    mChangeCount++;
    mInternals->getMap().setSInt32(itemID, value);
}

void CMetadataObject::setSInt64(UInt32 itemID, const SInt64& value)
{
    mChangeCount++;
    mInternals->getMap().setSInt64(itemID, value);
}

void CMetadataObject::setUInt8(UInt32 itemID, const UInt8& value)
{
    mChangeCount++;
    mInternals->getMap().setUInt8(itemID, value);
}

void CMetadataObject::setUInt16(UInt32 itemID, const UInt16& value)
{
    mChangeCount++;
    mInternals->getMap().setUInt16(itemID, value);
}

void CMetadataObject::setUInt32(UInt32 itemID, const UInt32& value)
{
    mChangeCount++;
    mInternals->getMap().setUInt32(itemID, value);
}

void CMetadataObject::setUInt64(UInt32 itemID, const UInt64& value)
{
    mChangeCount++;
    mInternals->getMap().setUInt64(itemID, value);
}

void CMetadataObject::setString(UInt32 itemID, const CString& value)
{
    mChangeCount++;
    mInternals->getMap().setString(itemID, value);
}

void CMetadataObject::removeValue(UInt32 itemID)
{
    mChangeCount++;
    if (!mInternals->mMap)
        return;

    mInternals->mMap->removeValue(itemID);
    if (mInternals->mMap->getValueCount() == 0)
        mInternals->mMap.reset();
}

void CMetadataObject::removeAllValues()
{
    mChangeCount++;
    mInternals->mMap.reset();
}

CDictionaryX CMetadataObject::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = documentContext.createDictionary();
    if (!mInternals->mMap)
        return dictionary;

    // An in-memory dictionary gets a copy of its own; a write archive writes the values as they are now.
    bool isInMemory = CDictionaryX::getCFDictionaryRef(dictionary) != nullptr;
    dictionary.setDictionary(sMetadataMapInfoKey(),
            isInMemory ? mInternals->mMap->getDictionary() : mInternals->mMap->getValuesToWrite());

    return dictionary;
}

CMetadataObject& CMetadataObject::operator=(const CMetadataObject& other)
{
    if (this == &other)
        return *this;

    mChangeCount++;
    if (other.mInternals->mMap)
        mInternals->mMap.reset(other.mInternals->mMap->copy());
    else
        mInternals->mMap.reset();

    return *this;
}

bool CMetadataObject::operator==(const CMetadataObject& other) const
{
    const CMetadataMap* map = mInternals->mMap.get();
    const CMetadataMap* otherMap = other.mInternals->mMap.get();
    if ((map == nullptr) || (otherMap == nullptr))
        return map == otherMap;

    return map->equals(*otherMap);
}
