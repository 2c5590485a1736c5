#include "CPreferences.h"

#include "Assertions.h"
#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CLogServices.h"
#include "CPreferencesStore.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "CText.h"

#include <memory>

using Host::CPreferencesStore;
using Host::CPropertyListArray;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

namespace {

struct SReleaser {
    void operator()(const CPropertyListObject* object) const { object->release(); }
};

using SOwned = std::unique_ptr<const CPropertyListObject, SReleaser>;

SInt32 sBatchCount = 0;

CString& sGetFallbackApplicationID()
{
    static CString sApplicationID;
    return sApplicationID;
}

void sReportStoreWarning(const std::string& message)
{
    CLogServices::logWarning(CString(message.c_str()), CString("reading preferences"), __FILE__, "synchronize",
            __LINE__);
}

// The store's warnings (a damaged file set aside) go to the log; installed before the store is first used.
void sPrepareStore()
{
    static const bool sPrepared = (CPreferencesStore::setWarningProc(sReportStoreWarning), true);
    (void) sPrepared;
}

std::string sGetID(const CString& applicationID)
{
    return std::string(applicationID.getCString());
}

SOwned sCopyValue(const SPref& pref, const CString& applicationID)
{
    if (pref.mKeyString == nullptr)
        return nullptr;
    sPrepareStore();
    CString key(pref.mKeyString);
    if (!applicationID.isEmpty())
        CPreferencesStore::synchronize(sGetID(applicationID));
    SOwned value(CPreferencesStore::copyValue(*key.getOSString(), sGetID(applicationID)));
    const CString& fallback = sGetFallbackApplicationID();
    if ((value == nullptr) && !fallback.isEmpty())
        value.reset(CPreferencesStore::copyValue(*key.getOSString(), sGetID(fallback)));

    return value;
}

template <typename T> const T* sGetAs(const SOwned& value)
{
    return (value != nullptr) ? value->getAs<T>() : nullptr;
}

void sStore(const SPref& pref, const CPropertyListObject* value)
{
    if (pref.mKeyString == nullptr)
        return;
    sPrepareStore();
    CPreferencesStore::setValue(*CString(pref.mKeyString).getOSString(), value, std::string());
    if (sBatchCount == 0)
        CPreferencesStore::synchronize(std::string());
}

CData sGetData(const CPropertyListData& data)
{
    return CData(data.getBytes(), (UInt32) data.getSize());
}

CString sGetString(const CPropertyListString& string)
{
    return CString(&string.getText());
}

// MARK: Dictionaries

SOwned sCreateObject(const CDictionary& dictionary);

void sAppend(CPropertyListArray& array, const SOwned& value)
{
    array.appendObject(*value);
}

template <typename T> SOwned sCreateArray(const TArray<T>& items, SOwned (*create)(const T& item))
{
    CPropertyListArray* array = CPropertyListArray::create();
    for (const T& item : items)
        sAppend(*array, create(item));

    return SOwned(array);
}

SOwned sCreateString(const CString& string)
{
    return SOwned(CPropertyListString::createWithText(*string.getOSString()));
}

SOwned sCreateData(const CData& data)
{
    return SOwned(CPropertyListData::create(data.getBytePtr(), data.getSize()));
}

// Null for an item reference, which has no stored form.
SOwned sCreateObject(const SDictionaryValue& value)
{
    switch (value.mType) {
        case SDictionaryValue::kBool:       return SOwned(&Host::CPropertyListBoolean::get(value.mValue.mBool));
        case SDictionaryValue::kArrayOfDictionaries:
            return sCreateArray<CDictionary>(*value.mValue.mArrayOfDictionaries, sCreateObject);
        case SDictionaryValue::kArrayOfStrings:
            return sCreateArray<CString>(*value.mValue.mArrayOfStrings, sCreateString);
        case SDictionaryValue::kData:       return sCreateData(*value.mValue.mData);
        case SDictionaryValue::kDictionary: return sCreateObject(*value.mValue.mDictionary);
        case SDictionaryValue::kString:     return sCreateString(*value.mValue.mString);
        case SDictionaryValue::kFloat32:    return SOwned(CPropertyListNumber::createFloat32(value.mValue.mFloat32));
        case SDictionaryValue::kFloat64:    return SOwned(CPropertyListNumber::createFloat64(value.mValue.mFloat64));
        case SDictionaryValue::kSInt8:      return SOwned(CPropertyListNumber::createSInt8(value.mValue.mSInt8));
        case SDictionaryValue::kSInt16:     return SOwned(CPropertyListNumber::createSInt16(value.mValue.mSInt16));
        case SDictionaryValue::kSInt32:     return SOwned(CPropertyListNumber::createSInt32(value.mValue.mSInt32));
        case SDictionaryValue::kSInt64:     return SOwned(CPropertyListNumber::createSInt64(value.mValue.mSInt64));
        case SDictionaryValue::kUInt8:      return SOwned(CPropertyListNumber::createSInt64(value.mValue.mUInt8));
        case SDictionaryValue::kUInt16:     return SOwned(CPropertyListNumber::createSInt64(value.mValue.mUInt16));
        case SDictionaryValue::kUInt32:     return SOwned(CPropertyListNumber::createSInt64(value.mValue.mUInt32));
        case SDictionaryValue::kUInt64:
            return SOwned(CPropertyListNumber::createSInt64((SInt64) value.mValue.mUInt64));
        case SDictionaryValue::kItemRef:    return nullptr;
    }

    return nullptr;
}

SOwned sCreateObject(const CDictionary& dictionary)
{
    CPropertyListDictionary* object = CPropertyListDictionary::create();
    SOwned owned(object);
    for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance()) {
        const SDictionaryItem& item = *static_cast<const SDictionaryItem*>(iterator.getValue());
        SOwned value = sCreateObject(item.mValue);
        if (value != nullptr)
            object->setObject(*item.mKey.getOSString(), *value);
    }

    return owned;
}

CDictionary sGetDictionary(const CPropertyListDictionary& object);

// Arrays come back by the kind of their first element; empty arrays and other kinds are left out.
void sSetArray(CDictionary& dictionary, const CString& key, const CPropertyListArray& array)
{
    if (array.getCount() == 0)
        return;
    if (array.getObjectAtIndex(0)->getType() == CPropertyListObject::kTypeDictionary) {
        TNArray<CDictionary> items;
        for (UInt32 i = 0; i < array.getCount(); i++)
            if (const CPropertyListDictionary* item = array.getObjectAtIndex(i)->getAs<CPropertyListDictionary>())
                items.add(sGetDictionary(*item));
        dictionary.set(key, items);
    } else if (array.getObjectAtIndex(0)->getType() == CPropertyListObject::kTypeString) {
        TNArray<CString> items;
        for (UInt32 i = 0; i < array.getCount(); i++)
            if (const CPropertyListString* item = array.getObjectAtIndex(i)->getAs<CPropertyListString>())
                items.add(sGetString(*item));
        dictionary.set(key, items);
    }
}

void sSetNumber(CDictionary& dictionary, const CString& key, const CPropertyListNumber& number)
{
    switch (number.getNumberType()) {
        case CPropertyListNumber::kNumberTypeSInt8:     dictionary.set(key, number.getSInt8()); break;
        case CPropertyListNumber::kNumberTypeSInt16:    dictionary.set(key, number.getSInt16()); break;
        case CPropertyListNumber::kNumberTypeSInt32:    dictionary.set(key, number.getSInt32()); break;
        case CPropertyListNumber::kNumberTypeSInt64:    dictionary.set(key, number.getSInt64()); break;
        case CPropertyListNumber::kNumberTypeFloat32:   dictionary.set(key, number.getFloat32()); break;
        case CPropertyListNumber::kNumberTypeFloat64:   dictionary.set(key, number.getFloat64()); break;
    }
}

void sSetEntry(CDictionary& dictionary, const CString& key, const CPropertyListObject& value)
{
    switch (value.getType()) {
        case CPropertyListObject::kTypeBoolean:
            dictionary.set(key, value.getAs<Host::CPropertyListBoolean>()->getValue());
            break;
        case CPropertyListObject::kTypeArray:   sSetArray(dictionary, key, *value.getAs<CPropertyListArray>()); break;
        case CPropertyListObject::kTypeData:    dictionary.set(key, sGetData(*value.getAs<CPropertyListData>())); break;
        case CPropertyListObject::kTypeDictionary:
            dictionary.set(key, sGetDictionary(*value.getAs<CPropertyListDictionary>()));
            break;
        case CPropertyListObject::kTypeNumber:  sSetNumber(dictionary, key, *value.getAs<CPropertyListNumber>()); break;
        case CPropertyListObject::kTypeString:
            dictionary.set(key, sGetString(*value.getAs<CPropertyListString>()));
            break;
        case CPropertyListObject::kTypeDate:    break;
    }
}

CDictionary sGetDictionary(const CPropertyListDictionary& object)
{
    CDictionary dictionary;
    for (UInt32 i = 0; i < object.getCount(); i++)
        sSetEntry(dictionary, CString(&object.getKeyAtIndex(i)), *object.getObjectAtIndex(i));

    return dictionary;
}

// The elements of a stored array that have the element type; others are skipped.
template <typename Element, typename Result, typename Add>
void sCollect(const SOwned& value, Result& result, Add add)
{
    if (const CPropertyListArray* array = sGetAs<CPropertyListArray>(value))
        for (UInt32 i = 0; i < array->getCount(); i++)
            if (const Element* element = array->getObjectAtIndex(i)->getAs<Element>())
                add(result, *element);
}

SOwned sCreateUInt32Number(const UInt32& value)
{
    return SOwned(CPropertyListNumber::createSInt64(value));
}

} // namespace

// MARK: Getters

bool CPreferences::contains(const SPref& pref, const CString& applicationID)
{
    return sCopyValue(pref, applicationID) != nullptr;
}

CString CPreferences::getString(const SStringPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListString* string = sGetAs<CPropertyListString>(value);

    return (string != nullptr) ? sGetString(*string) : pref.mDefaultValue;
}

Float32 CPreferences::getFloat32(const SFloat32Pref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? number->getFloat32() : pref.mDefaultValue;
}

Float64 CPreferences::getFloat64(const SFloat64Pref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? number->getFloat64() : pref.mDefaultValue;
}

UInt32 CPreferences::getUInt32(const SUInt32Pref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? (UInt32) number->getSInt64() : pref.mDefaultValue;
}

SInt32 CPreferences::getSInt32(const SSInt32Pref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? (SInt32) number->getSInt64() : pref.mDefaultValue;
}

SInt64 CPreferences::getSInt64(const SSInt64Pref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListNumber* number = sGetAs<CPropertyListNumber>(value);

    return (number != nullptr) ? number->getSInt64() : pref.mDefaultValue;
}

CData CPreferences::getData(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListData* data = sGetAs<CPropertyListData>(value);

    return (data != nullptr) ? sGetData(*data) : CData::mEmpty;
}

CDictionary CPreferences::getDictionary(const SPref& pref, const CString& applicationID)
{
    SOwned value = sCopyValue(pref, applicationID);
    const CPropertyListDictionary* dictionary = sGetAs<CPropertyListDictionary>(value);

    return (dictionary != nullptr) ? sGetDictionary(*dictionary) : CDictionary();
}

TArray<CData> CPreferences::getArrayOfData(const SPref& pref, const CString& applicationID)
{
    TNArray<CData> result;
    sCollect<CPropertyListData>(sCopyValue(pref, applicationID), result,
            [](TNArray<CData>& items, const CPropertyListData& data) { items.add(sGetData(data)); });

    return result;
}

TArray<CDictionary> CPreferences::getArrayOfDictionaries(const SPref& pref, const CString& applicationID)
{
    TNArray<CDictionary> result;
    sCollect<CPropertyListDictionary>(sCopyValue(pref, applicationID), result,
            [](TNArray<CDictionary>& items, const CPropertyListDictionary& dictionary)
                    { items.add(sGetDictionary(dictionary)); });

    return result;
}

TNumericArray<UInt32> CPreferences::getUInt32Array(const SPref& pref, const CString& applicationID)
{
    TNumericArray<UInt32> result;
    sCollect<CPropertyListNumber>(sCopyValue(pref, applicationID), result,
            [](TNumericArray<UInt32>& items, const CPropertyListNumber& number)
                    { items.add((UInt32) number.getSInt64()); });

    return result;
}

// MARK: Setters

void CPreferences::set(const SStringPref& pref, const CString& value)
{
    sStore(pref, sCreateString(value).get());
}

void CPreferences::set(const SFloat32Pref& pref, Float32 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createFloat32(value)).get());
}

void CPreferences::set(const SFloat64Pref& pref, Float64 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createFloat64(value)).get());
}

void CPreferences::set(const SUInt32Pref& pref, UInt32 value)
{
    sStore(pref, sCreateUInt32Number(value).get());
}

void CPreferences::set(const SSInt32Pref& pref, SInt32 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createSInt64(value)).get());
}

void CPreferences::set(const SSInt64Pref& pref, SInt64 value)
{
    sStore(pref, SOwned(CPropertyListNumber::createSInt64(value)).get());
}

void CPreferences::set(const SPref& pref, const CData& value)
{
    sStore(pref, sCreateData(value).get());
}

void CPreferences::set(const SPref& pref, const CDictionary& value)
{
    sStore(pref, sCreateObject(value).get());
}

void CPreferences::set(const SPref& pref, const TArray<CData>& value)
{
    sStore(pref, sCreateArray<CData>(value, sCreateData).get());
}

void CPreferences::set(const SPref& pref, const TArray<CDictionary>& value)
{
    sStore(pref, sCreateArray<CDictionary>(value, sCreateObject).get());
}

void CPreferences::set(const SPref& pref, const TNumericArray<UInt32>& value)
{
    CPropertyListArray* array = CPropertyListArray::create();
    SOwned owned(array);
    for (UInt32 item : value)
        sAppend(*array, sCreateUInt32Number(item));
    sStore(pref, owned.get());
}

void CPreferences::remove(const SPref& pref)
{
    sStore(pref, nullptr);
}

// MARK: Batches

void CPreferences::beginBatch()
{
    sBatchCount++;
}

void CPreferences::endBatch()
{
    AssertFailUnless(sBatchCount > 0);
    if (sBatchCount-- == 1)
        CPreferencesStore::synchronize(std::string());
}

void CPreferences::setFallbackApplicationID(const CString& applicationID)
{
    sGetFallbackApplicationID() = applicationID;
}
