/*
 * Implements a dictionary handle that owns one implementation object and passes its work on to it.
 * Reads go through getImplementation, which puts a shared empty dictionary in place of a null
 * pointer; changes go through getMutableImplementation, which may first replace the
 * implementation. Copying a handle copies its implementation, so two handles do not own the same
 * one. Comparison and binary output use the platform dictionary behind an in-memory handle
 * directly, and otherwise fall back to the getters or to a temporary conversion.
 */
#include "CDictionaryX.h"

#include "CArray.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryCFImplementation.h"
#include "CLogServices.h"
#include "CNumber.h"
#include "CString.h"
#include "CPropertyList.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

#include <vector>

namespace {

// Stands in wherever mImplementation is null. Being a local static it is built on the first call,
// so it needs no place in the order of static initialisation.
const CDictionaryImplementation& sGetEmptyImplementation()
{
    static const CDictionaryCFImplementation sEmpty(0u);
    return sEmpty;
}

// Called by operator== only after both dictionaries gave the same value type for the key. The type
// picks the getter, and the defaults passed merely fill the parameter.
bool sValuesEqual(const CDictionaryX& dictionary1, const CDictionaryX& dictionary2, const CString& key,
        UInt32 valueType)
{
    switch (valueType) {
        case CDictionaryImplementation::kValueTypeBool:
            return dictionary1.getBool(key, false) == dictionary2.getBool(key, false);
        case CDictionaryImplementation::kValueTypeArray:
            return dictionary1.getArray(key) == dictionary2.getArray(key);
        case CDictionaryImplementation::kValueTypeData:
            return dictionary1.getData(key) == dictionary2.getData(key);
        case CDictionaryImplementation::kValueTypeDictionary:
            return dictionary1.getDictionary(key) == dictionary2.getDictionary(key);
        case CDictionaryImplementation::kValueTypeNumber:
            // CNumber compares by value across stored types, so an integer 2 and a real 2.0 are
            // equal here.
            return dictionary1.getNumber(key, CNumber::getZero()) == dictionary2.getNumber(key, CNumber::getZero());
        case CDictionaryImplementation::kValueTypeString:
            return dictionary1.getString(key, CString::mEmpty) == dictionary2.getString(key, CString::mEmpty);
        default:
            return true;
    }
}

bool sEntriesEqual(const Host::CPropertyListDictionary& dictionary1, const Host::CPropertyListDictionary& dictionary2);

// Whether both hold objects: dictionaries of plain pointers compare through the getters.
bool sHoldObjects(const Host::CPropertyListDictionary& dictionary1, const Host::CPropertyListDictionary& dictionary2)
{
    return (dictionary1.getStorage() == Host::CPropertyListDictionary::kStorageObjects) &&
            (dictionary2.getStorage() == Host::CPropertyListDictionary::kStorageObjects);
}

// What the comparison of entries through the dictionaries' getters answers: arrays by their items' identity
// (the items of a copy are the same objects), dictionaries by their entries, other values by content.
bool sObjectsEqual(const Host::CPropertyListObject& object1, const Host::CPropertyListObject& object2)
{
    const auto* array1 = object1.getAs<Host::CPropertyListArray>();
    const auto* array2 = object2.getAs<Host::CPropertyListArray>();
    // Once either side is an array this block decides: an array never equals a value of another
    // kind, nor an array of another length.
    if ((array1 != nullptr) || (array2 != nullptr)) {
        if ((array1 == nullptr) || (array2 == nullptr) || (array1->getCount() != array2->getCount()))
            return false;
        for (uint32_t index = 0; index < array1->getCount(); index++)
            if (array1->getValueAtIndex(index) != array2->getValueAtIndex(index))
                return false;
        return true;
    }
    const auto* dictionary1 = object1.getAs<Host::CPropertyListDictionary>();
    const auto* dictionary2 = object2.getAs<Host::CPropertyListDictionary>();
    // Nested dictionaries that both hold objects recurse in place. Otherwise temporary handles are
    // made, whose operator== can take the route through the getters. A dictionary against another
    // kind of value falls through to equals.
    if ((dictionary1 != nullptr) && (dictionary2 != nullptr))
        return sHoldObjects(*dictionary1, *dictionary2) ?
                sEntriesEqual(*dictionary1, *dictionary2) :
                (CDictionaryX::createWithCFDictionary(dictionary1) == CDictionaryX::createWithCFDictionary(dictionary2));
    return object1.equals(object2);
}

// Equal counts plus a match in the second for each key of the first mean equal key sets, so no
// pass in the other direction is needed. With keys a, b against a, c the counts agree at 2, but
// looking up b finds nothing and the answer is false.
bool sEntriesEqual(const Host::CPropertyListDictionary& dictionary1, const Host::CPropertyListDictionary& dictionary2)
{
    if (dictionary1.getCount() != dictionary2.getCount())
        return false;
    for (uint32_t index = 0; index < dictionary1.getCount(); index++) {
        // Looked up by key, not by index, so the order of the entries does not matter.
        const Host::CPropertyListObject* value2 = dictionary2.getObject(dictionary1.getKeyAtIndex(index));
        if ((value2 == nullptr) || !sObjectsEqual(*dictionary1.getObjectAtIndex(index), *value2))
            return false;
    }
    return true;
}

} // namespace

// The constinit keyword makes the build fail should this initialisation ever stop being a constant
// one.
constinit const CDictionaryX CDictionaryX::mEmpty(SEmpty{});

CDictionaryX::CDictionaryX(UInt32 capacityHint) : mImplementation(new CDictionaryCFImplementation(capacityHint))
{
}

CDictionaryX::CDictionaryX(const CData& propertyListData) :
        mImplementation(new CDictionaryCFImplementation(propertyListData))
{
}

CDictionaryX::CDictionaryX(CDictionaryImplementation* implementation) : mImplementation(implementation)
{
    AssertNotNil(implementation);
}

// Copies through getImplementation, not the raw pointer, so a copy of mEmpty gets an
// implementation of its own and can be changed.
CDictionaryX::CDictionaryX(const CDictionaryX& other) : mImplementation(other.getImplementation().copy())
{
}

CDictionaryX::~CDictionaryX()
{
    delete mImplementation;
}

CDictionaryX& CDictionaryX::operator=(const CDictionaryX& other)
{
    if (this == &other)
        return *this;

    // Copied before the old implementation is deleted: if the copy throws, this dictionary still
    // holds its old entries.
    CDictionaryImplementation* implementation = other.getImplementation().copy();
    delete mImplementation;
    mImplementation = implementation;

    return *this;
}

CDictionaryX CDictionaryX::createWithPropertyListData(const CData& propertyListData)
{
    return CDictionaryX(propertyListData);
}

bool CDictionaryX::readPropertyListDictionary(const CData& propertyListData, CDictionaryX& dictionary)
{
    uint32_t errorCode = 0;
    Host::CPropertyListObject* object = Host::CPropertyList::createWithData(propertyListData.getBytePtr(),
            propertyListData.getSize(), nullptr, &errorCode);
    if (object == nullptr)
        return false;
    const auto* found = object->getAs<Host::CPropertyListDictionary>();
    // Bytes that parse to another root, such as an array, leave the caller's dictionary untouched,
    // just as unreadable bytes do.
    if (found != nullptr)
        dictionary = createWithCFDictionary(found);
    // Released only after createWithCFDictionary has taken its copy, because found belongs to this
    // object. This line is also reached when the root was no dictionary.
    object->release();
    return found != nullptr;
}

CDictionaryX CDictionaryX::createWithCFDictionary(const Host::CPropertyListDictionary* dictionary)
{
    return CDictionaryX(new CDictionaryCFImplementation(dictionary));
}

Host::CPropertyListDictionary* CDictionaryX::getCFDictionaryRef(const CDictionaryX& dictionary)
{
    const CDictionaryImplementation& implementation = dictionary.getImplementation();
    // The kind tag guards the static_cast below; a class derived from CDictionaryImplementation
    // must not return this tag unless the cast holds for it.
    if (implementation.getImplementationKind() != 'CFDi')
        return nullptr;

    return static_cast<const CDictionaryCFImplementation&>(implementation).getCFDictionary();
}

const CDictionaryImplementation& CDictionaryX::getImplementation() const
{
    return (mImplementation != nullptr) ? *mImplementation : sGetEmptyImplementation();
}

// A dictionary read from an archive cannot change: it becomes an in-memory copy, converted to any depth.
CDictionaryImplementation& CDictionaryX::getMutableImplementation()
{
    // The pointer is used without a null check: mEmpty, which has none, is const and cannot get
    // here. A reference taken earlier from getImplementation is dead once the replacement below
    // has happened.
    if (!mImplementation->isMutable()) {
        CDictionaryImplementation* inMemory = new CDictionaryCFImplementation(0u);
        // The entries must be read before the old implementation is deleted on the next line.
        inMemory->copyEntriesFrom(*mImplementation);
        delete mImplementation;
        mImplementation = inMemory;
    }

    return *mImplementation;
}

TArray<CString> CDictionaryX::getKeys() const
{
    return getImplementation().getKeys();
}

CArray CDictionaryX::getValues() const
{
    return getImplementation().getValues();
}

CNumber CDictionaryX::getNumber(const CString& key, const CNumber& defaultValue) const
{
    return getImplementation().getNumber(key, defaultValue);
}

CString CDictionaryX::getString(const CString& key, const CString& defaultValue) const
{
    return getImplementation().getString(key, defaultValue);
}

CArrayX CDictionaryX::getArray(const CString& key) const
{
    return getImplementation().getArray(key);
}

CData CDictionaryX::getData(const CString& key) const
{
    return getImplementation().getData(key);
}

CDictionaryX CDictionaryX::getDictionary(const CString& key) const
{
    return getImplementation().getDictionary(key);
}

void CDictionaryX::copyValue(const CString& key, const CDictionaryX& other)
{
    getMutableImplementation().copyValueFrom(other.getImplementation(), key);
}

void CDictionaryX::addFrom(const CDictionaryX& other)
{
    // Taken before the other's implementation on purpose. If other is this same dictionary, the
    // call may delete the present implementation, and a reference fetched earlier would dangle.
    CDictionaryImplementation& implementation = getMutableImplementation();
    const CDictionaryImplementation& otherImplementation = other.getImplementation();
    // Implementations of one kind can merge directly; across kinds, as from an archive into
    // memory, the entries have to be converted.
    if (implementation.getImplementationKind() == otherImplementation.getImplementationKind())
        implementation.addFrom(otherImplementation);
    else
        implementation.copyEntriesFrom(otherImplementation);
}

bool CDictionaryX::operator==(const CDictionaryX& other) const
{
    // Two property lists compare in place, without a copy of every nested dictionary looked at.
    const Host::CPropertyListDictionary* dictionary = getCFDictionaryRef(*this);
    const Host::CPropertyListDictionary* otherDictionary = getCFDictionaryRef(other);
    // Both sides must be in memory and hold objects. An archive on either side, or plain pointer
    // storage, goes through the getters below.
    if ((dictionary != nullptr) && (otherDictionary != nullptr) && sHoldObjects(*dictionary, *otherDictionary))
        return sEntriesEqual(*dictionary, *otherDictionary);
    if (getCount() != other.getCount())
        return false;
    for (const CString& key : getKeys()) {
        // The types are compared before the values, so a boolean and a number under one key are
        // unequal without either being fetched.
        UInt32 valueType = getValueType(key);
        if ((valueType != other.getValueType(key)) || !sValuesEqual(*this, other, key, valueType))
            return false;
    }

    return true;
}

// Counts two objects per entry, the key and the value, and adds the contents of nested containers.
// For a = 1 and b = { c = 2 }, a gives 2, b gives 2 and its nested entry 2 more, so the result is
// 6. A key text used in several dictionaries is counted each time, which is why this is a bound
// and not an exact number.
UInt64 CDictionaryX::getObjectCount() const
{
    UInt64 count = 0;
    for (const CString& key : getKeys()) {
        count += 2;
        UInt32 valueType = getValueType(key);
        if (valueType == CDictionaryImplementation::kValueTypeArray)
            count += getArray(key).getObjectCount();
        else if (valueType == CDictionaryImplementation::kValueTypeDictionary)
            count += getDictionary(key).getObjectCount();
    }

    return count;
}

// The platform writer lays the list out as this system's writers do: per dictionary the new keys first, then the
// values, then the dictionary; each key text once per list; the reference width from the object-count bound.
bool CDictionaryX::getDataInPlace(const CString& key, const UInt8*& bytes, UInt64& count) const
{
    const CDictionaryImplementation& implementation = getImplementation();
    // When the kind does not match, bytes and count are left as the caller set them.
    if (implementation.getImplementationKind() != 'ArDi')
        return false;

    return static_cast<const CDictionaryArchiveImplementation&>(implementation).getDataInPlace(key, bytes, count);
}

CData CDictionaryX::getBinaryPropertyListData(bool empty) const
{
    if (empty)
        return CData();

    // Declared outside the block below because dictionary may point into it until createData has
    // finished.
    CDictionaryCFImplementation converted(0u);
    const Host::CPropertyListDictionary* dictionary = getCFDictionaryRef(*this);
    if (dictionary == nullptr) {
        converted.copyEntriesFrom(getImplementation());
        dictionary = converted.getCFDictionary();
    }

    std::vector<uint8_t> bytes;
    // A failed write is logged and gives the same empty data as the empty flag, so a caller cannot
    // tell the two apart by the result.
    if (!Host::CPropertyList::createData(*dictionary, Host::CPropertyList::kFormatBinary, bytes)) {
        // Raw pointer values, or a dictionary that holds itself.
        LogErrorCode(kParameterError, CString("writing binary property list data"));
        return CData();
    }

    return CData(bytes.data(), (UInt32) bytes.size());
}
