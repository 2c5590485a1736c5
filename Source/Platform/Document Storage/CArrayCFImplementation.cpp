/*
 * Keeps array items in a reference-counted platform array and converts between its property-list
 * objects and the program's own value classes. Typed adds and sets create or retain an object,
 * then pass it to append or replace, which give that reference up once the array holds its own.
 * Typed getters go through getObjectAs and fall back to an empty value or zero. The storage kind
 * of mArray decides what is allowed: plain pointers must not be read as objects, so code that
 * needs objects tests retainsValues or calls makeRetaining first. Each instance owns one reference
 * to mArray.
 */
#include "CArrayCFImplementation.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CCoreFoundation.h"
#include "CData.h"
#include "CDictionaryCFImplementation.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"
#include "CPropertyListArray.h"
#include "CPropertyListDictionary.h"

using Host::CPropertyListArray;
using Host::CPropertyListData;
using Host::CPropertyListDictionary;
using Host::CPropertyListNumber;
using Host::CPropertyListObject;
using Host::CPropertyListString;

namespace {

// Types without a getter of their own, such as booleans and dates, count as untyped references.
SInt32 sGetItemType(const CPropertyListObject& object)
{
    switch (object.getType()) {
        case CPropertyListObject::kTypeArray:       return CArrayX::kItemTypeArray;
        case CPropertyListObject::kTypeData:        return CArrayX::kItemTypeData;
        case CPropertyListObject::kTypeDictionary:  return CArrayX::kItemTypeDictionary;
        case CPropertyListObject::kTypeNumber:      return CArrayX::kItemTypeNumber;
        case CPropertyListObject::kTypeString:      return CArrayX::kItemTypeString;
        default:                                    return CArrayX::kItemTypeReference;
    }
}

// The result is a reference into the dictionary's string, or to the shared empty text when the
// item is no dictionary, the key is absent or its value is no string. It is valid only while the
// dictionary keeps that string.
const Host::CText& sGetTextUnder(const void* item, const Host::CText& key)
{
    const CPropertyListDictionary* dictionary = CPropertyListObject::fromValue(item)->getAs<CPropertyListDictionary>();
    const CPropertyListObject* value = (dictionary != nullptr) ? dictionary->getObject(key) : nullptr;
    const CPropertyListString* string = (value != nullptr) ? value->getAs<CPropertyListString>() : nullptr;

    return (string != nullptr) ? string->getText() : Host::CText::getEmpty();
}

// By the literal texts under the key.
int32_t sCompareDictionaries(const void* item1, const void* item2, void* context)
{
    const Host::CText& key = *static_cast<const Host::CText*>(context);
    return sGetTextUnder(item1, key).compare(sGetTextUnder(item2, key), 0);
}

} // namespace

CArrayCFImplementation::CArrayCFImplementation(UInt32 capacityHint) :
        mArray(CPropertyListArray::create(CPropertyListArray::kStoragePointers, capacityHint))
{
}

// The copy lets this array change without touching the given one. Only one level is copied, so
// nested containers are still shared.
CArrayCFImplementation::CArrayCFImplementation(const CPropertyListArray* array, SInt32& itemType) :
        mArray((array != nullptr) ? array->createCopy() : CPropertyListArray::create(CPropertyListArray::kStoragePointers))
{
    // retainsValues is tested first because getObjectAtIndex may be used only on an array that
    // stores objects.
    bool hasObjects = retainsValues() && (mArray->getCount() > 0);
    itemType = hasObjects ? sGetItemType(*mArray->getObjectAtIndex(0)) : CArrayX::kItemTypeReference;
}

CArrayCFImplementation::~CArrayCFImplementation()
{
    mArray->release();
}

CArrayX CArrayCFImplementation::wrapCFArray(const CPropertyListArray* array)
{
    SInt32 itemType;
    CArrayCFImplementation* implementation = new CArrayCFImplementation(array, itemType);

    return CArrayX(implementation, itemType);
}

CPropertyListArray* CArrayCFImplementation::getCFMutableArray(const CArrayX& array)
{
    // The kind must be checked before the cast below, as an archive array has no platform array to
    // give.
    CArrayImplementation* implementation = array.getImplementation();
    if (implementation->getImplementationKind() != 'CFAr')
        return nullptr;

    CArrayCFImplementation& inMemory = static_cast<CArrayCFImplementation&>(*implementation);
    // The caller gets an array of property-list objects, so an untyped array loses its plain
    // pointers here, even if the caller only wants to read.
    inMemory.makeRetaining();

    return inMemory.mArray;
}

CPropertyListArray* CArrayCFImplementation::createCFArrayFrom(const CArrayX& array)
{
    CPropertyListArray* stored = getCFMutableArray(array);
    if (stored != nullptr) {
        // Both paths hand over one reference that the caller must release; append and replace do
        // so for the arrays passed to them.
        stored->retain();
        return stored;
    }

    // 0u selects the constructor with the capacity, since a plain 0 would also fit the one that
    // takes a pointer.
    CArrayCFImplementation converted(0u);
    // Done before the items are added so that an empty source, too, gives an array that stores
    // objects.
    converted.makeRetaining();
    converted.addItemsOf(array);
    // The local object releases its reference when it goes out of scope; this second one keeps the
    // platform array alive for the caller.
    converted.mArray->retain();

    return converted.mArray;
}

bool CArrayCFImplementation::retainsValues() const
{
    return mArray->getStorage() == CPropertyListArray::kStorageObjects;
}

// Plain pointers cannot stand beside objects: they are dropped.
void CArrayCFImplementation::makeRetaining()
{
    if (retainsValues())
        return;

    // The storage kind is fixed at creation, so changing it means a new, empty array.
    mArray->release();
    mArray = CPropertyListArray::create(CPropertyListArray::kStorageObjects);
}

void CArrayCFImplementation::append(const CPropertyListObject* object)
{
    makeRetaining();
    mArray->appendObject(*object);
    // The array has its own reference by now, so the one from creation is given up. Without this,
    // every typed add would leak an object.
    object->release();
}

void CArrayCFImplementation::replace(const CPropertyListObject* object, UInt32 index)
{
    // Unlike append, this does not switch the storage. It relies on CArrayX having checked the
    // index and the item type, which an array gets from its first object.
    mArray->setValueAtIndex(index, object->asValue());
    object->release();
}

// Null when the array holds plain pointers or the item has another type. The second case can occur
// because CArrayX knows only the type of the first item: in a list of "a" and 5, typed as strings,
// item 1 gives null here and getStringAtIndex returns an empty string.
template <typename T> const T* CArrayCFImplementation::getObjectAs(UInt32 index) const
{
    return retainsValues() ? mArray->getObjectAtIndex(index)->getAs<T>() : nullptr;
}

void CArrayCFImplementation::add(const void* item)
{
    mArray->appendValue(item);
}

void CArrayCFImplementation::addData(const CData& data)
{
    append(CCoreFoundation::createDataRefFrom(data));
}

void CArrayCFImplementation::addDictionary(const CDictionaryX& dictionary)
{
    append(CDictionaryCFImplementation::createCFDictionaryFrom(dictionary));
}

void CArrayCFImplementation::addNumber(const CNumber& number)
{
    // The number keeps its own reference, so another is taken for append to release.
    number.getCFNumberRef()->retain();
    append(number.getCFNumberRef());
}

void CArrayCFImplementation::addString(const CString& string)
{
    append(CCoreFoundation::createStringRefFrom(string));
}

bool CArrayCFImplementation::contains(const void* item) const
{
    return mArray->containsValue(item);
}

CArrayX CArrayCFImplementation::getArrayAtIndex(UInt32 index) const
{
    // A null result is passed on and becomes an empty, untyped array.
    return wrapCFArray(getObjectAs<CPropertyListArray>(index));
}

CData CArrayCFImplementation::getDataAtIndex(UInt32 index) const
{
    const CPropertyListData* data = getObjectAs<CPropertyListData>(index);
    return (data != nullptr) ? CCoreFoundation::getData(*data) : CData();
}

CDictionaryX CArrayCFImplementation::getDictionaryAtIndex(UInt32 index) const
{
    return CDictionaryX::createWithCFDictionary(getObjectAs<CPropertyListDictionary>(index));
}

CNumber CArrayCFImplementation::getNumberAtIndex(UInt32 index) const
{
    const CPropertyListNumber* number = getObjectAs<CPropertyListNumber>(index);
    return (number != nullptr) ? CNumber(*number) : CNumber::getZero();
}

CString CArrayCFImplementation::getStringAtIndex(UInt32 index) const
{
    const CPropertyListString* string = getObjectAs<CPropertyListString>(index);
    return (string != nullptr) ? CString(&string->getText()) : CString();
}

UInt32 CArrayCFImplementation::getIndexOf(const void* item) const
{
    // Passed on unchanged, so the platform array has to report a missing item as kNotFound, which
    // CArrayX::remove tests for.
    return mArray->getFirstIndexOfValue(item);
}

const void* CArrayCFImplementation::getItemAt(UInt32 index) const
{
    return mArray->getValueAtIndex(index);
}

UInt32 CArrayCFImplementation::getCount() const
{
    return mArray->getCount();
}

void CArrayCFImplementation::insertAtIndex(const void* item, UInt32 index)
{
    mArray->insertValueAtIndex(index, item);
}

void CArrayCFImplementation::setAtIndex(const void* item, UInt32 index)
{
    mArray->setValueAtIndex(index, item);
}

void CArrayCFImplementation::setAtIndex(const CData& data, UInt32 index)
{
    replace(CCoreFoundation::createDataRefFrom(data), index);
}

// A dictionary of another kind is stored converted, as addDictionary stores it.
void CArrayCFImplementation::setAtIndex(const CDictionaryX& dictionary, UInt32 index)
{
    replace(CDictionaryCFImplementation::createCFDictionaryFrom(dictionary), index);
}

void CArrayCFImplementation::setAtIndex(const CNumber& number, UInt32 index)
{
    // Set directly and not through replace: no reference was created here, so none may be
    // released.
    mArray->setValueAtIndex(index, number.getCFNumberRef()->asValue());
}

void CArrayCFImplementation::setAtIndex(const CString& string, UInt32 index)
{
    replace(CCoreFoundation::createStringRefFrom(string), index);
}

void CArrayCFImplementation::removeAtIndex(UInt32 index)
{
    mArray->removeValueAtIndex(index);
}

void CArrayCFImplementation::removeAll()
{
    mArray->removeAllValues();
}

void CArrayCFImplementation::apply(ApplyProc applyProc, void* context) const
{
    mArray->applyFunction(applyProc, context);
}

void CArrayCFImplementation::sort(CompareProc compareProc, void* context)
{
    mArray->sortValues(compareProc, context);
}

// The option is not read: the only caller passes 0.
void CArrayCFImplementation::sortCDictionaryArray(const CString& key, UInt32 option)
{
    // Plain pointers cannot be read as dictionaries, so such an array keeps its order. The cast
    // only fits the context parameter; the comparison reads the key as const.
    if (retainsValues())
        mArray->sortValues(sCompareDictionaries, const_cast<Host::CText*>(key.getOSString()));
}

CArrayImplementation* CArrayCFImplementation::copy() const
{
    // The private constructor adopts the reference from createCopy without retaining it again.
    return new CArrayCFImplementation(mArray->createCopy());
}

// An array of another kind is stored as an in-memory copy.
void CArrayCFImplementation::addArray(const CArrayX& array)
{
    append(createCFArrayFrom(array));
}

void CArrayCFImplementation::setAtIndex(const CArrayX& array, UInt32 index)
{
    replace(createCFArrayFrom(array), index);
}

void CArrayCFImplementation::addFrom(const CArrayImplementation& other)
{
    // The cast is valid only for an array of the same kind, which CArrayX::addFrom checks before
    // it calls.
    const CPropertyListArray& source = *static_cast<const CArrayCFImplementation&>(other).mArray;
    // An empty array can still change its storage. A new array starts with plain pointers, so
    // adding a list of strings to it first replaces mArray by one that stores objects.
    if ((mArray->getCount() == 0) && (source.getStorage() != mArray->getStorage())) {
        mArray->release();
        mArray = CPropertyListArray::create(source.getStorage());
    }
    // Plain pointers and retained objects do not mix in one array.
    AssertFailUnless(source.getStorage() == mArray->getStorage());

    mArray->appendArray(source);
}
