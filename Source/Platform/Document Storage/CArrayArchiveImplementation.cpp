/*
 * Gives an archive the interface of an array, in one of two modes. For reading, fill puts the
 * positions of the items into mItems, and the typed getters ask the archive for a value on each
 * call. For writing, each typed add lets the archive write the value first, then hands the error
 * and the index to keep, which records a reference. mCount serves both modes, whereas mItems
 * belongs to reading and mReferences to writing. The archive is held by reference, so it must
 * outlive the array and its copies.
 */
#include "CArrayArchiveImplementation.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDictionaryArchiveImplementation.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CString.h"

CArrayArchiveImplementation::CArrayArchiveImplementation(CArchive& archive, UInt32 depth) :
        mArchive(archive), mDepth(depth), mCount(0)
{
}

CArrayArchiveImplementation::~CArrayArchiveImplementation() = default;

SInt32 CArrayArchiveImplementation::fill(const UInt8* object)
{
    mItems.clear();
    // An array at kMaximumDepth stays empty. Since getArrayAtIndex gives each child a depth one
    // higher, this ends any recursion through nested containers, such as CArrayX::getObjectCount.
    if (mDepth < CArchive::kMaximumDepth)
        mArchive.readArray(object, mItems);
    mCount = mItems.size();

    // The first item decides the type for the whole array. An empty array has no item to ask, so
    // it counts as untyped.
    return mItems.empty() ? CArrayX::kItemTypeReference : CArchive::getItemType(mItems[0].mStart);
}

const SArchiveItem& CArrayArchiveImplementation::getItem(UInt32 index) const
{
    // The check is against mItems, not mCount, because the two differ in write mode: after three
    // adds getCount gives 3, yet there is no item here to read back.
    AssertFailUnless(index < mItems.size());

    return mItems[index];
}

void CArrayArchiveImplementation::keep(SError error, UInt64 index)
{
    // A failed write leaves count and references as they were, so the two stay in step and the
    // index, still 0 or unusable, is not recorded.
    if (error != kNoError)
        return;

    mArchive.appendReference(mReferences, index);
    // mReferences is a vector of bytes, so the number of items is counted separately.
    mCount++;
}

void CArrayArchiveImplementation::add(const void* item)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::addData(const CData& data)
{
    // In read mode an add would raise mCount above the number of loaded items, and an index
    // accepted by CArrayX would then fail in getItem.
    AssertFailIf(mArchive.isReading());
    UInt64 index = 0;
    SError error = mArchive.addData(data, index);
    keep(error, index);
}

void CArrayArchiveImplementation::addDictionary(const CDictionaryX& dictionary)
{
    AssertFailIf(mArchive.isReading());
    UInt64 index = 0;
    SError error = mArchive.addDictionaryX(dictionary, index);
    keep(error, index);
}

void CArrayArchiveImplementation::addNumber(const CNumber& number)
{
    AssertFailIf(mArchive.isReading());
    UInt64 index = 0;
    SError error = mArchive.addNumber(number, index);
    keep(error, index);
}

void CArrayArchiveImplementation::addString(const CString& string)
{
    AssertFailIf(mArchive.isReading());
    UInt64 index = 0;
    SError error = mArchive.addString(string, index);
    keep(error, index);
}

bool CArrayArchiveImplementation::contains(const void* item) const
{
    AssertFailUnimplemented();
}

// The child is filled before it is wrapped because CArrayX needs the item type that fill finds.
// The new CArrayX takes ownership and deletes the child. An item that is no array gives an empty
// one.
CArrayX CArrayArchiveImplementation::getArrayAtIndex(UInt32 index) const
{
    CArrayArchiveImplementation* array = new CArrayArchiveImplementation(mArchive, mDepth + 1);
    SInt32 itemType = array->fill(getItem(index).mStart);

    return CArrayX(array, itemType);
}

CData CArrayArchiveImplementation::getDataAtIndex(UInt32 index) const
{
    return mArchive.readData(getItem(index).mStart);
}

CDictionaryX CArrayArchiveImplementation::getDictionaryAtIndex(UInt32 index) const
{
    CDictionaryArchiveImplementation* dictionary = new CDictionaryArchiveImplementation(mArchive, mDepth + 1);
    dictionary->fill(getItem(index).mStart);

    return CDictionaryX(dictionary);
}

CNumber CArrayArchiveImplementation::getNumberAtIndex(UInt32 index) const
{
    // Zero is the fallback handed to the archive for an item it cannot read as a number.
    return mArchive.readNumber(getItem(index).mStart, CNumber::getZero());
}

CString CArrayArchiveImplementation::getStringAtIndex(UInt32 index) const
{
    return mArchive.getString(getItem(index), CString());
}

UInt32 CArrayArchiveImplementation::getIndexOf(const void* item) const
{
    AssertFailUnimplemented();
}

// Where the item's object begins: the same object gives the same reference, so read arrays can be compared.
const void* CArrayArchiveImplementation::getItemAt(UInt32 index) const
{
    return getItem(index).mStart;
}

UInt32 CArrayArchiveImplementation::getCount() const
{
    // Covers both modes: the items loaded by fill, or those whose write succeeded.
    return (UInt32) mCount;
}

void CArrayArchiveImplementation::insertAtIndex(const void* item, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::setAtIndex(const void* item, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::setAtIndex(const CData& data, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::setAtIndex(const CDictionaryX& dictionary, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::setAtIndex(const CNumber& number, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::setAtIndex(const CString& string, UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::removeAtIndex(UInt32 index)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::removeAll()
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::apply(ApplyProc applyProc, void* context) const
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::sort(CompareProc compareProc, void* context)
{
    AssertFailUnimplemented();
}

void CArrayArchiveImplementation::sortCDictionaryArray(const CString& key, UInt32 option)
{
    AssertFailUnimplemented();
}

// The copy shares the archive and writes nothing again, but has its own lists: an item added to
// one of the two later is not recorded in the other.
CArrayImplementation* CArrayArchiveImplementation::copy() const
{
    CArrayArchiveImplementation* copy = new CArrayArchiveImplementation(mArchive, mDepth);
    copy->mCount = mCount;
    copy->mItems = mItems;
    copy->mReferences = mReferences;

    return copy;
}

// The same archive's streamed array is written from its references, any other array value by value.
void CArrayArchiveImplementation::addArray(const CArrayX& array)
{
    // A streamed array must be complete before it is added here: items it receives afterwards go
    // to its own references and not into what was already written.
    AssertFailIf(mArchive.isReading());
    UInt64 index = 0;
    SError error = mArchive.addArrayX(array, index);
    keep(error, index);
}

void CArrayArchiveImplementation::setAtIndex(const CArrayX& array, UInt32 index)
{
    AssertFailUnimplemented();
}

// CArrayX::addFrom comes here when both arrays are of this kind, so joining two archive arrays
// stops the program.
void CArrayArchiveImplementation::addFrom(const CArrayImplementation& other)
{
    AssertFailUnimplemented();
}
