/*
 * Converts between the toolbox's strings, data, arrays and dictionaries and the platform's
 * property list objects. The create methods build a new platform object that the caller must
 * release, and the get methods build toolbox values from an object they only read. Dictionaries
 * and arrays of dictionaries call each other's conversions, so nesting is followed to its full
 * depth in both directions. A round trip is not exact: item references, dates and empty arrays are
 * dropped, and unsigned numbers return as SInt64.
 */
#include "CCoreFoundation.h"

#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CFilesystemPath.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"
#include "CString.h"
#include "CURLObject.h"

using Host::CPropertyListArray;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

namespace {

// Adopts the created object into the container.
void sAppend(CPropertyListArray& array, const CPropertyListObject* object)
{
    // Append first, then release: the creation reference has to keep the object alive until the
    // array has taken it.
    array.appendObject(*object);
    object->release();
}

void sSet(CPropertyListDictionary& dictionary, const CString& key, const CPropertyListObject* object)
{
    // Keys take the same route as string values, so a key is also cut at its first zero unit.
    const CPropertyListString* keyString = CCoreFoundation::createStringRefFrom(key);
    dictionary.setObject(keyString->getText(), *object);
    keyString->release();
    object->release();
}

// Gives an object whose reference passes to the caller, or null for a value that has no property
// list form. Containers are converted recursively.
const CPropertyListObject* sCreateObjectFrom(const SDictionaryValue& value)
{
    const auto& stored = value.mValue;
    switch (value.mType) {
        case SDictionaryValue::kBool:
            return &Host::CPropertyListBoolean::get(stored.mBool);
        case SDictionaryValue::kArrayOfDictionaries:
            return CCoreFoundation::createArrayRefFrom(*stored.mArrayOfDictionaries);
        case SDictionaryValue::kArrayOfStrings:
            return CCoreFoundation::createArrayRefFrom(*stored.mArrayOfStrings);
        case SDictionaryValue::kData:       return CCoreFoundation::createDataRefFrom(*stored.mData);
        case SDictionaryValue::kDictionary: return CCoreFoundation::createDictionaryRefFrom(*stored.mDictionary);
        case SDictionaryValue::kString:     return CCoreFoundation::createStringRefFrom(*stored.mString);
        case SDictionaryValue::kFloat32:    return CPropertyListNumber::createFloat32(stored.mFloat32);
        case SDictionaryValue::kFloat64:    return CPropertyListNumber::createFloat64(stored.mFloat64);
        case SDictionaryValue::kSInt8:      return CPropertyListNumber::createSInt8(stored.mSInt8);
        case SDictionaryValue::kSInt16:     return CPropertyListNumber::createSInt16(stored.mSInt16);
        case SDictionaryValue::kSInt32:     return CPropertyListNumber::createSInt32(stored.mSInt32);
        case SDictionaryValue::kSInt64:     return CPropertyListNumber::createSInt64(stored.mSInt64);
        // The unsigned types up to 32 bits are widened to SInt64, which holds all their values: a
        // UInt8 of 200 stays 200, where SInt8 ends at 127. The original width is not kept, so
        // getDictionary later stores an SInt64.
        case SDictionaryValue::kUInt8:      return CPropertyListNumber::createSInt64(stored.mUInt8);
        case SDictionaryValue::kUInt16:     return CPropertyListNumber::createSInt64(stored.mUInt16);
        case SDictionaryValue::kUInt32:     return CPropertyListNumber::createSInt64(stored.mUInt32);
        case SDictionaryValue::kUInt64:     return CPropertyListNumber::createSInt64((SInt64) stored.mUInt64);
        // Null tells createDictionaryRefFrom to leave the key out.
        case SDictionaryValue::kItemRef:    return nullptr;
    }

    return nullptr;
}

CString sGetString(const CPropertyListString& string)
{
    return CString(&string.getText());
}

// Integers by their byte size, reals by theirs.
void sSetNumber(CDictionary& dictionary, const CString& key, const CPropertyListNumber& number)
{
    // The stored number type selects the overload of set, so the dictionary entry gets the same
    // width and kind as the platform number.
    switch (number.getNumberType()) {
        case CPropertyListNumber::kNumberTypeSInt8:     dictionary.set(key, number.getSInt8());     break;
        case CPropertyListNumber::kNumberTypeSInt16:    dictionary.set(key, number.getSInt16());    break;
        case CPropertyListNumber::kNumberTypeSInt32:    dictionary.set(key, number.getSInt32());    break;
        case CPropertyListNumber::kNumberTypeSInt64:    dictionary.set(key, number.getSInt64());    break;
        case CPropertyListNumber::kNumberTypeFloat32:   dictionary.set(key, number.getFloat32());   break;
        case CPropertyListNumber::kNumberTypeFloat64:   dictionary.set(key, number.getFloat64());   break;
    }
}

// An array comes over by the kind of its first element: dictionaries or strings. Arrays of strings are read as
// well as written, so that a dictionary keeps them through the platform and back.
void sSetArray(CDictionary& dictionary, const CString& key, const CPropertyListArray& array)
{
    // Without a first element the kind cannot be told, so the key stays unset. An empty array
    // written to the platform is therefore missing when read back.
    if (array.getCount() == 0)
        return;

    // Only the first element decides. Later elements of another kind are skipped by the called
    // method: string, number, string gives an array of two strings. If the first is neither a
    // dictionary nor a string, the key stays unset.
    const CPropertyListObject* first = array.getObjectAtIndex(0);
    if (first->getAs<CPropertyListDictionary>() != nullptr)
        dictionary.set(key, CCoreFoundation::getArrayOfDictionaries(array));
    else if (first->getAs<CPropertyListString>() != nullptr)
        dictionary.set(key, CCoreFoundation::getArrayOfStrings(array));
}

} // namespace

// The text ends at its first zero unit, if it has one. For the five units a, b, 0, c, d the loop
// stops at length 2 and the result is "ab".
const CPropertyListString* CCoreFoundation::createStringRefFrom(const CString& string)
{
    const Host::CText& text = *string.getOSString();
    const char16_t* units = text.getUnits();
    uint32_t length = 0;
    while ((length < text.getLength()) && (units[length] != 0))
        length++;
    // No zero unit was found, so the whole text is used and no prefix has to be made.
    if (length == text.getLength())
        return CPropertyListString::createWithText(text);

    const Host::CText* prefix = text.createSubText(0, length);
    const CPropertyListString* result = CPropertyListString::createWithText(*prefix);
    // The prefix serves only to create the result, so its reference is given up here.
    prefix->release();

    return result;
}

const CPropertyListString* CCoreFoundation::createStringRefFrom(const CFilesystemPath& path)
{
    return createStringRefFrom(path.getPath(CFilesystemPath::kStylePOSIX));
}

const Host::CURLObject* CCoreFoundation::createURLRefFrom(const CFilesystemPath& path, bool isDirectory)
{
    // The temporaries behind getBytes live until the end of this statement, so the bytes stay
    // valid throughout the call. They must not be kept in a pointer beyond it.
    return Host::CURLObject::createWithFileSystemPath(path.getPath(CFilesystemPath::kStylePOSIX).getCString().getBytes(),
            isDirectory);
}

const CPropertyListData* CCoreFoundation::createDataRefFrom(const CData& data)
{
    return CPropertyListData::create(data.getBytePtr(), data.getSize());
}

CPropertyListArray* CCoreFoundation::createArrayRefFrom(const TArray<CString>& strings)
{
    // Each string adds one element, so the array ends up with the same count and order as the
    // list.
    CPropertyListArray* array = CPropertyListArray::create(CPropertyListArray::kStorageObjects, strings.getCount());
    for (const CString& string : strings)
        sAppend(*array, createStringRefFrom(string));

    return array;
}

CPropertyListArray* CCoreFoundation::createArrayRefFrom(const TArray<CDictionary>& dictionaries)
{
    CPropertyListArray* array =
            CPropertyListArray::create(CPropertyListArray::kStorageObjects, dictionaries.getCount());
    // Each dictionary becomes an object of its own, whose creation reference sAppend gives up.
    for (const CDictionary& dictionary : dictionaries)
        sAppend(*array, createDictionaryRefFrom(dictionary));

    return array;
}

CPropertyListDictionary* CCoreFoundation::createDictionaryRefFrom(const CDictionary& dictionary)
{
    // The key count is an upper bound on the entries, as values without a property list form are
    // skipped below.
    CPropertyListDictionary* result =
            CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, dictionary.getKeyCount());
    for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance()) {
        const SDictionaryItem& item = *static_cast<const SDictionaryItem*>(iterator.getValue());
        const CPropertyListObject* object = sCreateObjectFrom(item.mValue);
        if (object != nullptr)
            sSet(*result, item.mKey, object);
    }

    return result;
}

CData CCoreFoundation::getData(const CPropertyListData& data)
{
    return CData(data.getBytes(), (UInt32) data.getSize());
}

TArray<CData> CCoreFoundation::getArrayOfData(const CPropertyListArray& array)
{
    TNArray<CData> result(array.getCount());
    // Elements that are not data are left out, so the result can be shorter than the array and its
    // indexes need not match. The string and dictionary versions below work the same way.
    for (UInt32 i = 0; i < array.getCount(); i++)
        if (const CPropertyListData* data = array.getObjectAtIndex(i)->getAs<CPropertyListData>())
            result.add(getData(*data));

    return result;
}

TArray<CString> CCoreFoundation::getArrayOfStrings(const CPropertyListArray& array)
{
    TNArray<CString> result(array.getCount());
    for (UInt32 i = 0; i < array.getCount(); i++)
        if (const CPropertyListString* string = array.getObjectAtIndex(i)->getAs<CPropertyListString>())
            result.add(sGetString(*string));

    return result;
}

TArray<CDictionary> CCoreFoundation::getArrayOfDictionaries(const CPropertyListArray& array)
{
    TNArray<CDictionary> result(array.getCount());
    for (UInt32 i = 0; i < array.getCount(); i++)
        if (const CPropertyListDictionary* dictionary = array.getObjectAtIndex(i)->getAs<CPropertyListDictionary>())
            result.add(getDictionary(*dictionary));

    return result;
}

// Builds a toolbox dictionary entry by entry, calling itself for nested dictionaries and going
// through sSetArray for arrays. The source is only read, and none of its references are released.
CDictionary CCoreFoundation::getDictionary(const CPropertyListDictionary& dictionary)
{
    CDictionary result;
    for (UInt32 i = 0; i < dictionary.getCount(); i++) {
        CString key(&dictionary.getKeyAtIndex(i));
        const CPropertyListObject& value = *dictionary.getObjectAtIndex(i);
        // The type tag is checked before each getAs, so the cast matches the object and its result
        // can be dereferenced without a null test.
        switch (value.getType()) {
            case CPropertyListObject::kTypeBoolean:
                result.set(key, value.getAs<Host::CPropertyListBoolean>()->getValue());
                break;
            case CPropertyListObject::kTypeArray:
                sSetArray(result, key, *value.getAs<CPropertyListArray>());
                break;
            case CPropertyListObject::kTypeData:
                result.set(key, getData(*value.getAs<CPropertyListData>()));
                break;
            case CPropertyListObject::kTypeDictionary:
                result.set(key, getDictionary(*value.getAs<CPropertyListDictionary>()));
                break;
            case CPropertyListObject::kTypeNumber:
                // Booleans have their own type and case above, so only true numbers reach
                // sSetNumber.
                sSetNumber(result, key, *value.getAs<CPropertyListNumber>());
                break;
            case CPropertyListObject::kTypeString:
                result.set(key, sGetString(*value.getAs<CPropertyListString>()));
                break;
            // No SDictionaryValue type used here stands for a date, so the key is left out of the
            // result.
            case CPropertyListObject::kTypeDate:
                break;
        }
    }

    return result;
}
