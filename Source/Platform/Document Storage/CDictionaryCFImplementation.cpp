/*
 * Keeps a dictionary in memory as a reference-counted property-list dictionary, whose values are
 * either typed objects or raw pointers, never both. Typed getters look up an object, check its
 * kind and convert it; typed setters obtain an object and pass it to store, which uses up one
 * reference. The first setValue switches the storage to raw pointers, after which typed getters
 * find nothing and typed setters stop at an assertion. Dictionaries of other kinds are converted
 * entry by entry into a new one of this kind. One reference to the underlying dictionary is held
 * from construction to destruction, and it is never null.
 */
#include "CDictionaryCFImplementation.h"

#include "CArrayCFImplementation.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CCoreFoundation.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CLogServices.h"
#include "CNumber.h"
#include "CString.h"
#include "CPropertyList.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

using Host::CPropertyListArray;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

namespace {

const Host::CText& sKeyText(const CString& key)
{
    return *key.getOSString();
}

// The stored number by the getter's conversion, or the default.
template <typename T, typename F> T sGetNumber(const CPropertyListNumber* number, T defaultValue, F convert)
{
    // Null stands for an absent key as well as for a value that is no number, so both give the
    // default. The dictionary inside an archive differs here: there a value of another kind reads
    // as 0.
    return (number != nullptr) ? (T) convert(*number) : defaultValue;
}

// Containers are copied at every level (down to the deepest level a list may have); leaves are immutable and
// shared.
const CPropertyListObject* sCreateDeepCopy(const CPropertyListObject& object, UInt32 depth)
{
    const CPropertyListArray* array = object.getAs<CPropertyListArray>();
    const CPropertyListDictionary* dictionary = object.getAs<CPropertyListDictionary>();
    bool isContainer = (array != nullptr) || (dictionary != nullptr);
    // Either way the caller receives one reference that it must release: the original, retained
    // here, or a new copy. At the maximum depth a container is shared like a leaf, which bounds
    // the recursion.
    if (!isContainer || (depth >= Host::CPropertyList::kMaximumDepth)) {
        object.retain();
        return &object;
    }

    if (array != nullptr) {
        CPropertyListArray* copy = CPropertyListArray::create(CPropertyListArray::kStorageObjects, array->getCount());
        for (UInt32 i = 0; i < array->getCount(); i++) {
            // For a dictionary that holds an array of strings, the array is rebuilt at depth 1 and
            // its strings come back retained at depth 2. The release below gives up the reference
            // from the recursive call, once the item is in the copy.
            const CPropertyListObject* item = sCreateDeepCopy(*array->getObjectAtIndex(i), depth + 1);
            copy->appendObject(*item);
            item->release();
        }
        return copy;
    }

    CPropertyListDictionary* copy =
            CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, dictionary->getCount());
    for (UInt32 i = 0; i < dictionary->getCount(); i++) {
        // The same exchange as for arrays: the value is put into the copy first, and only then is
        // the reference from the recursive call given up.
        const CPropertyListObject* value = sCreateDeepCopy(*dictionary->getObjectAtIndex(i), depth + 1);
        copy->setObject(dictionary->getKeyAtIndex(i), *value);
        value->release();
    }

    return copy;
}

} // namespace

// Object storage from the start, so the typed setters work at once; only setValue changes that.
CDictionaryCFImplementation::CDictionaryCFImplementation(UInt32 capacityHint) :
        mDictionary(CPropertyListDictionary::create(CPropertyListDictionary::kStorageObjects, capacityHint))
{
}

CDictionaryCFImplementation::CDictionaryCFImplementation(const CData& propertyListData) : mDictionary(nullptr)
{
    // Set beforehand for the case where reading succeeds but gives, say, an array at the top:
    // unless the reader stores a code of its own, this is the one that is logged.
    uint32_t errorCode = Host::CPropertyList::kReadCorruptError;
    CPropertyListObject* object = Host::CPropertyList::createWithData(propertyListData.getBytePtr(),
            propertyListData.getSize(), nullptr, &errorCode);
    // getAs gives the same object under another type and no further reference, so on success the
    // reference from createWithData simply becomes the one that the destructor releases.
    mDictionary = (object != nullptr) ? object->getAs<CPropertyListDictionary>() : nullptr;
    if (mDictionary != nullptr)
        return;

    // A list whose top object is not a dictionary counts as unreadable too.
    if (object != nullptr)
        object->release();
    LogErrorCode(makeError('CoFo', errorCode), CString("creating CFDictionaryRef from XML data"));
    // Unreadable data ends in an empty dictionary and a log entry; the caller gets no other sign.
    // A dictionary is needed even so, because the methods use mDictionary without testing it for
    // null.
    mDictionary = CPropertyListDictionary::create();
}

// Takes a copy and leaves the caller's reference alone, so later setters do not change the
// dictionary that was passed in. Null gives an empty one.
CDictionaryCFImplementation::CDictionaryCFImplementation(const CPropertyListDictionary* dictionary) :
        mDictionary((dictionary != nullptr) ? dictionary->createCopy() : CPropertyListDictionary::create())
{
}

CDictionaryCFImplementation::~CDictionaryCFImplementation()
{
    mDictionary->release();
}

bool CDictionaryCFImplementation::storesObjects() const
{
    return mDictionary->getStorage() == CPropertyListDictionary::kStorageObjects;
}

// With raw storage the answer is null for every key. A stored pointer may point to anything, and
// asking it for its type as if it were a property-list object would read foreign memory.
const CPropertyListObject* CDictionaryCFImplementation::getObject(const CString& key) const
{
    return storesObjects() ? mDictionary->getObject(sKeyText(key)) : nullptr;
}

// Gives null both for an absent key and for a value of another kind; a getter that must tell them
// apart can ask getValueType.
template <typename T> const T* CDictionaryCFImplementation::getObjectAs(const CString& key) const
{
    const CPropertyListObject* object = getObject(key);
    return (object != nullptr) ? object->getAs<T>() : nullptr;
}

// Uses up one reference to the object, so a setter must pass one that it owns, either newly
// created or retained for the purpose.
void CDictionaryCFImplementation::store(const CString& key, const CPropertyListObject* object)
{
    // Typed values and raw pointers do not mix in one dictionary.
    AssertFailUnless(storesObjects());

    // The object goes in before the release: the other way round, a newly created object would be
    // destroyed before it was stored.
    mDictionary->setObject(sKeyText(key), *object);
    object->release();
}

UInt32 CDictionaryCFImplementation::getCount() const
{
    return mDictionary->getCount();
}

bool CDictionaryCFImplementation::containsKey(const CString& key) const
{
    return mDictionary->containsKey(sKeyText(key));
}

TArray<CString> CDictionaryCFImplementation::getKeys() const
{
    TNArray<CString> keys(mDictionary->getCount());
    for (UInt32 i = 0; i < mDictionary->getCount(); i++)
        keys.add(CString(&mDictionary->getKeyAtIndex(i)));

    return keys;
}

void CDictionaryCFImplementation::applyToKeys(KeyProc keyProc, void* context) const
{
    for (UInt32 i = 0; i < mDictionary->getCount(); i++)
        keyProc(CString(&mDictionary->getKeyAtIndex(i)), context);
}

// Each key is there once, so the entry at hand is what a lookup of its key would find.
void CDictionaryCFImplementation::copyEntriesInto(CDictionaryImplementation& target) const
{
    // Raw pointers carry no kind, so no typed setter of the target could take them, and nothing is
    // copied.
    if (!storesObjects())
        return;

    for (UInt32 i = 0; i < mDictionary->getCount(); i++) {
        CString key(&mDictionary->getKeyAtIndex(i));
        // Strings, numbers and booleans are set from the object at hand. Data, arrays and
        // dictionaries go on to copyValueFrom, which works by key. A boolean is read by its
        // address, since true is one shared object.
        const CPropertyListObject& object = *mDictionary->getObjectAtIndex(i);
        if (const CPropertyListString* string = object.getAs<CPropertyListString>())
            target.setString(key, CString(&string->getText()));
        else if (const CPropertyListNumber* number = object.getAs<CPropertyListNumber>())
            target.setNumber(key, CNumber(*number));
        else if (object.getType() == CPropertyListObject::kTypeBoolean)
            target.setBool(key, &object == &Host::CPropertyListBoolean::getTrue());
        else
            target.copyValueFrom(*this, key);
    }
}

void CDictionaryCFImplementation::removeAllKeys()
{
    mDictionary->removeAllValues();
}

CArray CDictionaryCFImplementation::getValues() const
{
    CArray values(mDictionary->getCount());
    // Nothing is retained here, so the pointers should not be used longer than the dictionary
    // keeps its entries. The cast only drops const for the untyped array.
    for (UInt32 i = 0; i < mDictionary->getCount(); i++)
        values.add(const_cast<void*>(mDictionary->getValueAtIndex(i)));

    return values;
}

UInt32 CDictionaryCFImplementation::getValueType(const CString& key) const
{
    // Through getObject, so a dictionary of raw pointers answers kValueTypeNone even for keys that
    // containsKey finds.
    const CPropertyListObject* object = getObject(key);
    if (object == nullptr)
        return kValueTypeNone;

    switch (object->getType()) {
        case CPropertyListObject::kTypeBoolean:     return kValueTypeBool;
        case CPropertyListObject::kTypeArray:       return kValueTypeArray;
        case CPropertyListObject::kTypeData:        return kValueTypeData;
        case CPropertyListObject::kTypeDictionary:  return kValueTypeDictionary;
        case CPropertyListObject::kTypeNumber:      return kValueTypeNumber;
        // Whatever is none of the kinds above counts as a string.
        default:                                    return kValueTypeString;
    }
}

bool CDictionaryCFImplementation::getBool(const CString& key, bool defaultValue) const
{
    const CPropertyListObject* object = getObject(key);
    if (object == nullptr)
        return defaultValue;

    // Compares addresses with the one shared true object. A value of another kind is therefore
    // false and not the default: a stored number 1 reads as false.
    return object == &Host::CPropertyListBoolean::getTrue();
}

CArrayX CDictionaryCFImplementation::getArray(const CString& key) const
{
    return CArrayCFImplementation::wrapCFArray(getObjectAs<CPropertyListArray>(key));
}

CData CDictionaryCFImplementation::getData(const CString& key) const
{
    const CPropertyListData* data = getObjectAs<CPropertyListData>(key);
    // An absent key and a value that is no data both give a default CData; getValueType tells them
    // apart.
    return (data != nullptr) ? CCoreFoundation::getData(*data) : CData();
}

CDictionaryX CDictionaryCFImplementation::getDictionary(const CString& key) const
{
    return CDictionaryX::createWithCFDictionary(getObjectAs<CPropertyListDictionary>(key));
}

CNumber CDictionaryCFImplementation::getNumber(const CString& key, const CNumber& defaultValue) const
{
    const CPropertyListNumber* number = getObjectAs<CPropertyListNumber>(key);
    return (number != nullptr) ? CNumber(*number) : defaultValue;
}

CString CDictionaryCFImplementation::getString(const CString& key, const CString& defaultValue) const
{
    const CPropertyListString* string = getObjectAs<CPropertyListString>(key);
    return (string != nullptr) ? CString(&string->getText()) : defaultValue;
}

Float32 CDictionaryCFImplementation::getFloat32(const CString& key, Float32 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getFloat32(); });
}

Float64 CDictionaryCFImplementation::getFloat64(const CString& key, Float64 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getFloat64(); });
}

SInt8 CDictionaryCFImplementation::getSInt8(const CString& key, SInt8 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getSInt8(); });
}

SInt16 CDictionaryCFImplementation::getSInt16(const CString& key, SInt16 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getSInt16(); });
}

SInt32 CDictionaryCFImplementation::getSInt32(const CString& key, SInt32 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getSInt32(); });
}

SInt64 CDictionaryCFImplementation::getSInt64(const CString& key, SInt64 defaultValue) const
{
    return sGetNumber(getObjectAs<CPropertyListNumber>(key), defaultValue,
            [](const CPropertyListNumber& number) { return number.getSInt64(); });
}

// The unsigned getters cut the SInt64 value to their width (a default goes through unchanged).
UInt8 CDictionaryCFImplementation::getUInt8(const CString& key, UInt8 defaultValue) const
{
    // A stored 300 comes back as 44 and a stored -1 as 255.
    return (UInt8) getSInt64(key, (SInt64) defaultValue);
}

UInt16 CDictionaryCFImplementation::getUInt16(const CString& key, UInt16 defaultValue) const
{
    return (UInt16) getSInt64(key, (SInt64) defaultValue);
}

UInt32 CDictionaryCFImplementation::getUInt32(const CString& key, UInt32 defaultValue) const
{
    return (UInt32) getSInt64(key, (SInt64) defaultValue);
}

UInt64 CDictionaryCFImplementation::getUInt64(const CString& key, UInt64 defaultValue) const
{
    // A default above the largest SInt64 turns negative on the way in and back into the same value
    // here, since both casts keep all 64 bits.
    return (UInt64) getSInt64(key, (SInt64) defaultValue);
}

const void* CDictionaryCFImplementation::getValue(const CString& key) const
{
    return mDictionary->getValue(sKeyText(key));
}

void CDictionaryCFImplementation::removeKey(const CString& key)
{
    mDictionary->removeValue(sKeyText(key));
}

void CDictionaryCFImplementation::setBool(const CString& key, bool value)
{
    store(key, &Host::CPropertyListBoolean::get(value));
}

void CDictionaryCFImplementation::setArray(const CString& key, const CArrayX& value)
{
    store(key, CArrayCFImplementation::createCFArrayFrom(value));
}

void CDictionaryCFImplementation::setData(const CString& key, const CData& value)
{
    store(key, CCoreFoundation::createDataRefFrom(value));
}

void CDictionaryCFImplementation::setDictionary(const CString& key, const CDictionaryX& value)
{
    // A value that is already a property-list dictionary is passed on with one more reference and
    // no copy made here; any other kind is converted first.
    store(key, createCFDictionaryFrom(value));
}

void CDictionaryCFImplementation::setNumber(const CString& key, const CNumber& value)
{
    // The CNumber keeps its own reference, so one is added for store to use up. Without it store
    // would release the one that belongs to the CNumber.
    value.getCFNumberRef()->retain();
    store(key, value.getCFNumberRef());
}

void CDictionaryCFImplementation::setString(const CString& key, const CString& value)
{
    store(key, CCoreFoundation::createStringRefFrom(value));
}

void CDictionaryCFImplementation::setValue(const CString& key, const void* value)
{
    // The switch drops every typed entry: after two setString calls and one setValue, the
    // dictionary holds one entry. Later calls find raw storage and just add to it. The old
    // dictionary must be released here, as nothing else refers to it through this object.
    if (storesObjects()) {
        mDictionary->release();
        mDictionary = CPropertyListDictionary::create(CPropertyListDictionary::kStoragePointers);
    }
    mDictionary->setValue(sKeyText(key), value);
}

void CDictionaryCFImplementation::addFrom(const CDictionaryImplementation& other)
{
    // The cast is not checked, so the caller may pass only a dictionary of this kind.
    const CPropertyListDictionary& source = *static_cast<const CDictionaryCFImplementation&>(other).mDictionary;
    bool sourceIsRaw = source.getStorage() == CPropertyListDictionary::kStoragePointers;
    for (UInt32 i = 0; i < source.getCount(); i++) {
        CString key(&source.getKeyAtIndex(i));
        // The source's storage decides the way in. Raw entries go through setValue, so the first
        // of them clears a target that held typed ones. Typed entries go through store, which
        // stops at its assertion if the target is raw.
        if (sourceIsRaw)
            setValue(key, source.getValueAtIndex(i));
        else {
            // One reference for store to use up. It also keeps the object alive while an entry of
            // the same key is replaced, even when the source is this dictionary.
            source.getObjectAtIndex(i)->retain();
            store(key, source.getObjectAtIndex(i));
        }
    }
}

// The caller gets one reference on either path and must release it. The result may be the
// dictionary's own storage, not a copy, so changing it can change the argument; createDeepCopy is
// the way to an independent one.
CPropertyListDictionary* CDictionaryCFImplementation::createCFDictionaryFrom(const CDictionaryX& dictionary)
{
    CPropertyListDictionary* stored = CDictionaryX::getCFDictionaryRef(dictionary);
    if (stored != nullptr) {
        stored->retain();
        return stored;
    }

    CDictionaryCFImplementation converted(dictionary.getCount());
    converted.copyEntriesFrom(dictionary.getImplementation());
    // The local object releases its reference when it goes out of scope. The count goes from 1 to
    // 2 here and back to 1 on return, and that last one is the caller's; without this line the
    // returned dictionary would already be destroyed.
    converted.mDictionary->retain();

    return converted.mDictionary;
}

CDictionaryCFImplementation* CDictionaryCFImplementation::createDeepCopy(const CDictionaryX& dictionary)
{
    // Another kind's entries are converted into new containers at every level already.
    if (CDictionaryX::getCFDictionaryRef(dictionary) == nullptr)
        return new CDictionaryCFImplementation(createCFDictionaryFrom(dictionary), true);

    CPropertyListDictionary* stored = createCFDictionaryFrom(dictionary);
    bool storesObjects = stored->getStorage() == CPropertyListDictionary::kStorageObjects;
    // Raw pointers cannot be followed, so such a dictionary is copied at its top level only. For
    // typed storage the walk starts at depth 0.
    const CPropertyListObject* copy = storesObjects ? sCreateDeepCopy(*stored, 0) : stored->createCopy();
    // Gives back the reference from createCFDictionaryFrom, and only after copying, which still
    // reads from it.
    stored->release();

    return new CDictionaryCFImplementation(const_cast<CPropertyListObject*>(copy)->getAs<CPropertyListDictionary>(),
            true);
}

// Leaves the copying to the constructor, which calls createCopy; containers rebuilt at every level
// are the work of createDeepCopy. The caller owns the new implementation.
CDictionaryImplementation* CDictionaryCFImplementation::copy() const
{
    return new CDictionaryCFImplementation(mDictionary);
}
