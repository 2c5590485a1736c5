/*
 * Holds metadata values by item ID in a CMetadataMap that exists only while it is needed: a null
 * mInternals stands for no values, and the first setter call makes the map. Getters forward to the
 * map or give the type's default, while setters and removals call noteChange before they touch it.
 * Removing the last value drops the map again, which equality and the dictionary form rely on. The
 * dictionary form written by getAsDictionary is what the dictionary constructor reads back, with
 * an older key as its fallback.
 */
#include "CMetadataObject.h"

#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMetadataMap.h"
#include "CString.h"

#include <memory>

namespace {

// Shared by the dictionary constructor and getAsDictionary, so what is written is found again
// under the same key. The string is built on the first call, which keeps it usable from other
// static initialisers.
const CString& sMetadataMapInfoKey()
{
    static const CString sKey("metadataMapInfo");
    return sKey;
}

// The map's value, or the type's default without a map.
template <typename T> T sRead(const CMetadataMap* map, UInt32 itemID, T (CMetadataMap::*getter)(UInt32) const)
{
    // T() is zero for the number types and a default-constructed object for the container and text
    // types.
    return (map != nullptr) ? (map->*getter)(itemID) : T();
}

// Adopts the map; null leaves none.
void sSetMap(CMetadataMap*& internals, std::unique_ptr<CMetadataMap> map)
{
    // The old map is gone from here on, so the new one must already be complete and independent of
    // it.
    delete internals;
    internals = map.release();
}

// The reference holds only until the map is next replaced or dropped; the setters use it at once
// and don't keep it.
CMetadataMap& sMakeMap(CMetadataMap*& internals)
{
    if (internals == nullptr)
        internals = new CMetadataMap(CDictionaryX());
    return *internals;
}

// No map for no values.
void sSetValues(CMetadataMap*& internals, const CDictionaryX& values)
{
    // Empty values leave internals as it was rather than clearing it, so the dictionary
    // constructor can still go on to the older key.
    if (values.getCount() > 0)
        sSetMap(internals, std::make_unique<CMetadataMap>(values));
}

} // namespace

CMetadataObject::CMetadataObject() : mInternals(nullptr)
{
}

CMetadataObject::CMetadataObject(const CDictionaryX& dictionary, const CString& legacyKey,
        const CString& legacyInnerKey) : mInternals(nullptr)
{
    // Each path is looked at only where its key is there: most forms hold current values or none.
    if (dictionary.containsKey(sMetadataMapInfoKey()))
        sSetValues(mInternals, dictionary.getDictionary(sMetadataMapInfoKey()));
    // Current values win outright and the two sources are never merged. A current entry that is
    // present but empty made no map, so the older key is still tried.
    if ((mInternals != nullptr) || !dictionary.containsKey(legacyKey))
        return;

    CDictionaryX legacy = dictionary.getDictionary(legacyKey);
    // An empty inner key means the values lie directly under legacyKey; otherwise they lie one
    // level deeper, and a missing inner entry leaves the object without values.
    if (legacyInnerKey.isEmpty())
        sSetValues(mInternals, legacy);
    else if (legacy.containsKey(legacyInnerKey))
        sSetValues(mInternals, legacy.getDictionary(legacyInnerKey));
}

// Delegating first sets mInternals to null, which the assignment needs because it deletes whatever
// map is there.
CMetadataObject::CMetadataObject(const CMetadataObject& other) : CMetadataObject()
{
    CMetadataObject::operator=(other);
}

CMetadataObject::~CMetadataObject()
{
    // Called while the map still exists.
    noteAnyChange();
    delete mInternals;
}

bool CMetadataObject::hasValue(UInt32 itemID) const
{
    return (mInternals != nullptr) && mInternals->hasValue(itemID);
}

CArrayX CMetadataObject::getArray(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getArray);
}

CData CMetadataObject::getData(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getData);
}

CDictionaryX CMetadataObject::getDictionary(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getDictionary);
}

// Zero comes back both for a stored zero and for no value; hasValue tells the two apart.
Float32 CMetadataObject::getFloat32(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getFloat32);
}

Float64 CMetadataObject::getFloat64(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getFloat64);
}

SInt8 CMetadataObject::getSInt8(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getSInt8);
}

SInt16 CMetadataObject::getSInt16(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getSInt16);
}

SInt32 CMetadataObject::getSInt32(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getSInt32);
}

SInt64 CMetadataObject::getSInt64(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getSInt64);
}

UInt8 CMetadataObject::getUInt8(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getUInt8);
}

UInt16 CMetadataObject::getUInt16(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getUInt16);
}

UInt32 CMetadataObject::getUInt32(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getUInt32);
}

UInt64 CMetadataObject::getUInt64(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getUInt64);
}

CString CMetadataObject::getString(UInt32 itemID) const
{
    return sRead(mInternals, itemID, &CMetadataMap::getString);
}

// Without a map the result is false and outText stays untouched.
bool CMetadataObject::findString(UInt32 itemID, CString& outText) const
{
    return (mInternals != nullptr) && mInternals->findString(itemID, outText);
}

// The new object has its own map, and the caller owns it.
CMetadataObject* CMetadataObject::copy() const
{
    return new CMetadataObject(*this);
}

// Ignores both arguments and gives empty data.
CData CMetadataObject::readFileData(UInt64, UInt32) const
{
    return CData();
}

// This and the other setters note the change even when the new value equals the old one.
void CMetadataObject::setArray(UInt32 itemID, const CArrayX& value)
{
    noteChange();
    sMakeMap(mInternals).setArray(itemID, value);
}

void CMetadataObject::setData(UInt32 itemID, const CData& value)
{
    noteChange();
    sMakeMap(mInternals).setData(itemID, value);
}

void CMetadataObject::setDictionary(UInt32 itemID, const CDictionaryX& value)
{
    noteChange();
    sMakeMap(mInternals).setDictionary(itemID, value);
}

void CMetadataObject::setFloat32(UInt32 itemID, const Float32& value)
{
    noteChange();
    sMakeMap(mInternals).setFloat32(itemID, value);
}

void CMetadataObject::setFloat64(UInt32 itemID, const Float64& value)
{
    noteChange();
    sMakeMap(mInternals).setFloat64(itemID, value);
}

void CMetadataObject::setSInt8(UInt32 itemID, const SInt8& value)
{
    noteChange();
    sMakeMap(mInternals).setSInt8(itemID, value);
}

void CMetadataObject::setSInt16(UInt32 itemID, const SInt16& value)
{
    noteChange();
    sMakeMap(mInternals).setSInt16(itemID, value);
}

void CMetadataObject::setSInt32(UInt32 itemID, const SInt32& value)
{
    noteChange();
    sMakeMap(mInternals).setSInt32(itemID, value);
}

void CMetadataObject::setSInt64(UInt32 itemID, const SInt64& value)
{
    noteChange();
    sMakeMap(mInternals).setSInt64(itemID, value);
}

void CMetadataObject::setUInt8(UInt32 itemID, const UInt8& value)
{
    noteChange();
    sMakeMap(mInternals).setUInt8(itemID, value);
}

void CMetadataObject::setUInt16(UInt32 itemID, const UInt16& value)
{
    noteChange();
    sMakeMap(mInternals).setUInt16(itemID, value);
}

void CMetadataObject::setUInt32(UInt32 itemID, const UInt32& value)
{
    noteChange();
    sMakeMap(mInternals).setUInt32(itemID, value);
}

void CMetadataObject::setUInt64(UInt32 itemID, const UInt64& value)
{
    noteChange();
    sMakeMap(mInternals).setUInt64(itemID, value);
}

void CMetadataObject::setString(UInt32 itemID, const CString& value)
{
    noteChange();
    sMakeMap(mInternals).setString(itemID, value);
}

void CMetadataObject::removeValue(UInt32 itemID)
{
    // Noted even if there turns out to be nothing to remove.
    noteChange();
    if (mInternals == nullptr)
        return;

    mInternals->removeValue(itemID);
    // With two items, removing one leaves a count of 1 and the map stays; removing the other gives
    // 0 and the map goes. An empty map left behind would make this object unequal to a fresh one
    // and add an empty entry to its dictionary form.
    if (mInternals->getValueCount() == 0)
        sSetMap(mInternals, nullptr);
}

void CMetadataObject::removeAllValues()
{
    noteChange();
    sSetMap(mInternals, nullptr);
}

CDictionaryX CMetadataObject::getAsDictionary(const CDocumentContext& documentContext) const
{
    // The context decides which kind of dictionary this is. Without values it is returned with no
    // map entry at all.
    CDictionaryX dictionary = documentContext.createDictionary();
    if (mInternals == nullptr)
        return dictionary;

    // An in-memory dictionary gets a copy of its own; a write archive writes the values as they are now.
    bool isInMemory = CDictionaryX::getCFDictionaryRef(dictionary) != nullptr;
    // The uncopied form must not outlive the map, so it is passed straight in and not kept here.
    dictionary.setDictionary(sMetadataMapInfoKey(),
            isInMemory ? mInternals->getDictionary() : mInternals->getValuesToWrite());

    return dictionary;
}

CMetadataObject& CMetadataObject::operator=(const CMetadataObject& other)
{
    // Without this check, assigning an object to itself would note a change and replace its map
    // for nothing.
    if (this == &other)
        return *this;

    noteChange();
    // The copy is finished before sSetMap deletes the old map. A source without values clears this
    // object.
    sSetMap(mInternals, (other.mInternals != nullptr) ?
            std::unique_ptr<CMetadataMap>(other.mInternals->copy()) : nullptr);

    return *this;
}

bool CMetadataObject::operator==(const CMetadataObject& other) const
{
    const CMetadataMap* map = mInternals;
    const CMetadataMap* otherMap = other.mInternals;
    // With at least one side null, the pointers match only if both are null, so two objects
    // without values are equal.
    if ((map == nullptr) || (otherMap == nullptr))
        return map == otherMap;

    return map->equals(*otherMap);
}
