/*
 * Puts one checked array interface over interchangeable storages. CArrayX tests indexes, null
 * pointers and item types, keeps the sorted flag, and forwards the work to the implementation it
 * owns. One item type holds for the whole array: typed appends set it through prepareForAppend,
 * while typed getters and setters insist on it. Copying a CArrayX copies its implementation as
 * well, so two arrays never share one. Equality and the removal of duplicates compare the item
 * references, not the contents.
 */
#include "CArrayX.h"

#include "Assertions.h"
#include "CArrayCFImplementation.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

#include <algorithm>
#include <vector>

// Created with brace lists in this field order, so a new or moved field needs the constructors and
// the assignment changed too. The implementation is owned and deleted with the array.
struct CArrayInternalsX {
    bool mIsSorted;
    CArrayImplementation* mImplementation;
    SInt32 mItemType;
};

namespace {

// Must hold before an implementation's addFrom is called, since the in-memory one casts its
// argument to its own class.
bool sHaveSameKind(const CArrayImplementation& implementation1, const CArrayImplementation& implementation2)
{
    return implementation1.getImplementationKind() == implementation2.getImplementationKind();
}

} // namespace

// With no items the array counts as sorted, and its type stays open until the first typed append.
CArrayX::CArrayX(UInt32 capacityHint) :
        mInternals(new CArrayInternalsX{true, new CArrayCFImplementation(capacityHint), kItemTypeReference})
{
}

// Takes ownership of the implementation. Nothing is known about the order of its items, so the
// array does not count as sorted.
CArrayX::CArrayX(CArrayImplementation* implementation, SInt32 itemType) :
        mInternals(new CArrayInternalsX{false, implementation, itemType})
{
    AssertNotNil(implementation);
}

CArrayX::CArrayX(const CArrayX& other) :
        mInternals(new CArrayInternalsX{other.mInternals->mIsSorted, other.mInternals->mImplementation->copy(),
                other.mInternals->mItemType})
{
}

CArrayX::~CArrayX()
{
    delete mInternals->mImplementation;
    delete mInternals;
}

CArrayX& CArrayX::operator=(const CArrayX& other)
{
    if (this == &other)
        return *this;

    // The copy is made before the old implementation is deleted, so other is still intact if it
    // depends on anything held here.
    CArrayImplementation* implementation = other.mInternals->mImplementation->copy();
    delete mInternals->mImplementation;
    *mInternals = {other.mInternals->mIsSorted, implementation, other.mInternals->mItemType};

    return *this;
}

bool CArrayX::operator==(const CArrayX& other) const
{
    if (getCount() != other.getCount())
        return false;
    for (UInt32 i = 0; i < getCount(); i++)
        if (getItemAt(i) != other.getItemAt(i))
            return false;

    return true;
}

CArrayImplementation* CArrayX::getImplementation() const
{
    return mInternals->mImplementation;
}

SInt32 CArrayX::getItemType() const
{
    return mInternals->mItemType;
}

UInt32 CArrayX::getCount() const
{
    return mInternals->mImplementation->getCount();
}

bool CArrayX::isSorted() const
{
    return mInternals->mIsSorted;
}

const void* CArrayX::getItemAt(UInt32 index) const
{
    AssertFailUnless(index < getCount());

    return mInternals->mImplementation->getItemAt(index);
}

const void* CArrayX::getLastItem() const
{
    UInt32 count = getCount();
    // An empty array gives null here, whereas getItemAt asserts that the index exists.
    return (count > 0) ? mInternals->mImplementation->getItemAt(count - 1) : nullptr;
}

CArrayX CArrayX::getArrayAtIndex(UInt32 index) const
{
    // The type check stands for all typed getters: one of the wrong type is a programming error
    // and is not answered with an empty value.
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeArray));

    return mInternals->mImplementation->getArrayAtIndex(index);
}

CData CArrayX::getDataAtIndex(UInt32 index) const
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeData));

    return mInternals->mImplementation->getDataAtIndex(index);
}

CDictionaryX CArrayX::getDictionaryAtIndex(UInt32 index) const
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeDictionary));

    return mInternals->mImplementation->getDictionaryAtIndex(index);
}

CNumber CArrayX::getNumberAtIndex(UInt32 index) const
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeNumber));

    return mInternals->mImplementation->getNumberAtIndex(index);
}

CString CArrayX::getStringAtIndex(UInt32 index) const
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeString));

    return mInternals->mImplementation->getStringAtIndex(index);
}

bool CArrayX::contains(const void* item) const
{
    AssertNotNil(item);

    return mInternals->mImplementation->contains(item);
}

UInt32 CArrayX::getIndexOf(const void* item) const
{
    AssertNotNil(item);

    return mInternals->mImplementation->getIndexOf(item);
}

void CArrayX::add(const void* item, bool uniqueOnly)
{
    AssertNotNil(item);
    // An item already present leaves both the array and its sorted flag as they were.
    if (uniqueOnly && mInternals->mImplementation->contains(item))
        return;

    mInternals->mImplementation->add(item);
    mInternals->mIsSorted = false;
}

void CArrayX::insertAtIndex(const void* item, UInt32 index)
{
    AssertNotNil(item);
    // An index equal to the count is allowed and appends.
    AssertFailUnless(index <= getCount());

    mInternals->mImplementation->insertAtIndex(item, index);
}

void CArrayX::setAtIndex(const void* item, UInt32 index)
{
    AssertNotNil(item);
    // Pointers may replace items only in an untyped array; typed arrays have the overloads below,
    // which store a proper object.
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeReference));

    mInternals->mImplementation->setAtIndex(item, index);
    mInternals->mIsSorted = false;
}

void CArrayX::setAtIndex(const CArrayX& array, UInt32 index)
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeArray));

    mInternals->mImplementation->setAtIndex(array, index);
    mInternals->mIsSorted = false;
}

void CArrayX::setAtIndex(const CData& data, UInt32 index)
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeData));

    mInternals->mImplementation->setAtIndex(data, index);
    mInternals->mIsSorted = false;
}

void CArrayX::setAtIndex(const CDictionaryX& dictionary, UInt32 index)
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeDictionary));

    mInternals->mImplementation->setAtIndex(dictionary, index);
    mInternals->mIsSorted = false;
}

void CArrayX::setAtIndex(const CNumber& number, UInt32 index)
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeNumber));

    mInternals->mImplementation->setAtIndex(number, index);
    mInternals->mIsSorted = false;
}

void CArrayX::setAtIndex(const CString& string, UInt32 index)
{
    AssertFailUnless((index < getCount()) && (mInternals->mItemType == kItemTypeString));

    mInternals->mImplementation->setAtIndex(string, index);
    mInternals->mIsSorted = false;
}

// Each typed append calls this before it hands the value to the implementation. The operation is
// the caller's function name, so that the log shows which append failed.
void CArrayX::prepareForAppend(SInt32 itemType, const char* operation)
{
    // Only an array with items is bound to its type. After removeAll, a list of strings may take
    // numbers; while it holds one string, adding a number is a fatal error.
    if ((getCount() > 0) && (mInternals->mItemType != itemType))
        CLogServices::logFatalError(kAssertFailedError, __FILE__, operation, __LINE__);

    mInternals->mItemType = itemType;
    mInternals->mIsSorted = false;
}

CArrayX& CArrayX::operator+=(const CArrayX& array)
{
    prepareForAppend(kItemTypeArray, __func__);
    mInternals->mImplementation->addArray(array);

    return *this;
}

CArrayX& CArrayX::operator+=(const CData& data)
{
    prepareForAppend(kItemTypeData, __func__);
    mInternals->mImplementation->addData(data);

    return *this;
}

CArrayX& CArrayX::operator+=(const CDictionaryX& dictionary)
{
    prepareForAppend(kItemTypeDictionary, __func__);
    mInternals->mImplementation->addDictionary(dictionary);

    return *this;
}

CArrayX& CArrayX::operator+=(const CNumber& number)
{
    prepareForAppend(kItemTypeNumber, __func__);
    mInternals->mImplementation->addNumber(number);

    return *this;
}

CArrayX& CArrayX::operator+=(const CString& string)
{
    prepareForAppend(kItemTypeString, __func__);
    mInternals->mImplementation->addString(string);

    return *this;
}

void CArrayX::remove(const void* item)
{
    AssertNotNil(item);

    UInt32 index = mInternals->mImplementation->getIndexOf(item);
    // Only the first match is removed, and a missing item is no error. The sorted flag can stay,
    // as removal does not change the order of the rest.
    if (index != CArrayImplementation::kNotFound)
        mInternals->mImplementation->removeAtIndex(index);
}

void CArrayX::removeAtIndex(UInt32 index)
{
    AssertFailUnless(index < getCount());

    mInternals->mImplementation->removeAtIndex(index);
}

void CArrayX::removeItemsOf(const CArrayX& other)
{
    // Each item of the other array removes at most one match: taking a list with A from A, A, B
    // leaves A, B.
    for (UInt32 i = 0; i < other.getCount(); i++)
        remove(other.getItemAt(i));
}

void CArrayX::removeAll()
{
    mInternals->mImplementation->removeAll();
}

void CArrayX::apply(CArrayImplementation::ApplyProc applyProc, void* context) const
{
    AssertNotNil(applyProc);

    mInternals->mImplementation->apply(applyProc, context);
}

void CArrayX::sort(CArrayImplementation::CompareProc compareProc, void* context)
{
    AssertNotNil(compareProc);

    mInternals->mImplementation->sort(compareProc, context);
    mInternals->mIsSorted = true;
}

void CArrayX::sortCDictionaryArray(const CString& key, UInt32 option)
{
    // A new array is untyped until its first typed append, so sorting it this way fails the check
    // even though it is empty.
    AssertFailUnless(mInternals->mItemType == kItemTypeDictionary);

    mInternals->mImplementation->sortCDictionaryArray(key, option);
    mInternals->mIsSorted = true;
}

void CArrayX::addFrom(const CArrayX& other, bool removeDuplicates)
{
    // Returns before any duplicates are removed, so those already in this array stay.
    if (other.getCount() == 0)
        return;
    if (getCount() > 0) {
        AssertFailUnless(mInternals->mItemType == other.mInternals->mItemType);
        // Two sorted lists joined end to end need not be sorted: 1, 5 followed by 2.
        mInternals->mIsSorted = false;
    } else {
        // An empty array takes over the type and order of the other, whatever type it had before.
        mInternals->mIsSorted = other.mInternals->mIsSorted;
        mInternals->mItemType = other.mInternals->mItemType;
    }

    if (sHaveSameKind(*mInternals->mImplementation, *other.mInternals->mImplementation))
        mInternals->mImplementation->addFrom(*other.mInternals->mImplementation);
    else
        for (UInt32 i = 0; i < other.getCount(); i++)
            mInternals->mImplementation->add(other.getItemAt(i));

    if (removeDuplicates)
        this->removeDuplicates();
}

// Only identical references are duplicates, so the earlier occurrences are found by identity: a search by equal
// contents could remove a different item that merely holds the same value.
void CArrayX::removeDuplicates()
{
    // A sorted list of all references, repeats included, makes each count a binary search and not
    // a scan of the array.
    std::vector<const void*> sorted;
    for (UInt32 i = 0; i < getCount(); i++)
        sorted.push_back(getItemAt(i));
    std::sort(sorted.begin(), sorted.end(), std::less<const void*>());

    // The last occurrence survives. For A, B, A the sorted list is A, A, B: the first A has two
    // entries, so one entry and item 0 go; B and the remaining A have one each and stay, giving B,
    // A. The index does not move after a removal because the next item has slid into its place.
    for (UInt32 index = 0; index < getCount();) {
        const void* item = getItemAt(index);
        auto range = std::equal_range(sorted.begin(), sorted.end(), item, std::less<const void*>());
        if (range.second - range.first > 1) {
            // One occurrence fewer remains for this reference.
            sorted.erase(range.first);
            mInternals->mImplementation->removeAtIndex(index);
        } else
            index++;
    }
}

UInt32 CArrayX::getObjectCount() const
{
    // Counts the direct items and then everything inside them: two arrays of three strings each
    // give 2 + 3 + 3 = 8. Each nested container is wrapped in a temporary object for this, so the
    // cost grows with the whole tree.
    UInt32 count = getCount();
    for (UInt32 i = 0; i < getCount(); i++) {
        if (mInternals->mItemType == kItemTypeArray)
            count += getArrayAtIndex(i).getObjectCount();
        else if (mInternals->mItemType == kItemTypeDictionary)
            count += (UInt32) getDictionaryAtIndex(i).getObjectCount();
    }

    return count;
}
