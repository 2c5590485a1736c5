#include "CMetadataMap.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CPropertyListDictionary.h"
#include "CString.h"

#include <atomic>

using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

// The values are always an in-memory dictionary of property-list objects (raw pointers are no metadata).
struct CMetadataMapInternals {
    explicit CMetadataMapInternals(const CDictionaryX& values) :
            mValues(CDictionaryCFImplementation::createDeepCopy(values))
    {
        AssertFailUnless(CDictionaryX::getCFDictionaryRef(mValues)->getStorage() ==
                Host::CPropertyListDictionary::kStorageObjects);
    }

    CDictionaryX mValues;
};

namespace {

constexpr UInt32 kKeyTableSize = 4096;

// Every read needs the key text of its ID. The texts are made once per ID and kept for the program's lifetime in
// a table that is only ever filled: readers need no lock and no count, and an ID whose slot another ID took has its
// text made for each use.
struct SKeyText {
    UInt32 mItemID;
    CString mKey;
};
constinit std::atomic<const SKeyText*> sKeyTexts[kKeyTableSize] = {};

const SKeyText& sGetKeyText(UInt32 itemID)
{
    std::atomic<const SKeyText*>& slot = sKeyTexts[(itemID * 2654435761u) >> 20];
    const SKeyText* keyText = slot.load(std::memory_order_acquire);
    if (keyText != nullptr)
        return *keyText;

    auto* made = new SKeyText{itemID, CString(itemID, CString::EOSTypeForm::kUnquoted)};
    if (slot.compare_exchange_strong(keyText, made, std::memory_order_acq_rel))
        return *made;
    delete made;

    return *keyText;
}

// Calls the function with the key text of the ID.
template <typename Function> auto sWithKey(UInt32 itemID, Function function)
{
    const SKeyText& keyText = sGetKeyText(itemID);
    return (keyText.mItemID == itemID) ? function(keyText.mKey) :
            function(CString(itemID, CString::EOSTypeForm::kUnquoted));
}

// A number in the width asked for, or the leading number of a text; anything else gives 0. The stored object
// is looked up once: reads by the search's workers are the hot path.
template <typename T, typename NumberReader, typename TextReader>
T sGetNumber(const CDictionaryX& values, UInt32 itemID, NumberReader readNumber, TextReader readText)
{
    const CPropertyListObject* object = sWithKey(itemID,
            [&values](const CString& key) { return CPropertyListObject::fromValue(values.getValue(key)); });
    if (object == nullptr)
        return 0;
    if (const CPropertyListNumber* number = object->getAs<CPropertyListNumber>())
        return readNumber(*number);
    if (const CPropertyListString* string = object->getAs<CPropertyListString>())
        return readText(CString(&string->getText()));

    return 0;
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
    return sWithKey(itemID, [](const CString& key) { return key; });
}

bool CMetadataMap::hasValue(UInt32 itemID) const
{
    return sWithKey(itemID, [this](const CString& key) { return mInternals->mValues.containsKey(key); });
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
            [](const CPropertyListNumber& number) { return number.getFloat32(); },
            [](const CString& text) { return text.getFloat32(); });
}

Float64 CMetadataMap::getFloat64(UInt32 itemID) const
{
    return sGetNumber<Float64>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return number.getFloat64(); },
            [](const CString& text) { return text.getFloat64(); });
}

SInt8 CMetadataMap::getSInt8(UInt32 itemID) const
{
    return sGetNumber<SInt8>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return number.getSInt8(); },
            [](const CString& text) { return text.getSInt8(); });
}

SInt16 CMetadataMap::getSInt16(UInt32 itemID) const
{
    return sGetNumber<SInt16>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return number.getSInt16(); },
            [](const CString& text) { return text.getSInt16(); });
}

SInt32 CMetadataMap::getSInt32(UInt32 itemID) const
{
    return sGetNumber<SInt32>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return number.getSInt32(); },
            [](const CString& text) { return text.getSInt32(); });
}

SInt64 CMetadataMap::getSInt64(UInt32 itemID) const
{
    return sGetNumber<SInt64>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return number.getSInt64(); },
            [](const CString& text) { return text.getSInt64(); });
}

UInt8 CMetadataMap::getUInt8(UInt32 itemID) const
{
    return sGetNumber<UInt8>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return (UInt8) number.getSInt64(); },
            [](const CString& text) { return text.getUInt8(); });
}

UInt16 CMetadataMap::getUInt16(UInt32 itemID) const
{
    return sGetNumber<UInt16>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return (UInt16) number.getSInt64(); },
            [](const CString& text) { return text.getUInt16(); });
}

UInt32 CMetadataMap::getUInt32(UInt32 itemID) const
{
    return sGetNumber<UInt32>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return (UInt32) number.getSInt64(); },
            [](const CString& text) { return text.getUInt32(); });
}

UInt64 CMetadataMap::getUInt64(UInt32 itemID) const
{
    return sGetNumber<UInt64>(mInternals->mValues, itemID,
            [](const CPropertyListNumber& number) { return (UInt64) number.getSInt64(); },
            [](const CString& text) { return text.getUInt64(); });
}

CString CMetadataMap::getString(UInt32 itemID) const
{
    return sWithKey(itemID,
            [this](const CString& key) { return mInternals->mValues.getString(key, CString::mEmpty); });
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
