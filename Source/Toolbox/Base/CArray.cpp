/*
 * Stores item references in one growable block inside reference-counted internals, which copies of
 * an array share until one of them is written. Methods that edit the contents first call
 * prepareForWrite, which gives this array internals of its own, and only then make room and change
 * the block. Items are stored as the very references passed in; the copy procedure runs when
 * internals are cloned or when copyItem is called, and the dispose procedure when items are
 * removed or the internals go away.
 */
#include "CArray.h"

#include "Assertions.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Stamps are handed out only when asked for: arrays that are only written never touch the shared counter.
std::atomic<UInt64> sLastContentStamp{0};

} // namespace

struct CArrayInternals : public TCopyOnWriteReferenceCountable<CArrayInternals> {
    CArrayInternals(UInt32 capacity, CArray::CopyProc copyProc, CArray::DisposeProc disposeProc) :
            mIsSorted(true), mCapacity(capacity), mCount(0),
            mItemRefs(static_cast<CArray::ItemRef*>(std::calloc(capacity, sizeof(CArray::ItemRef)))),
            mCopyProc(copyProc), mDisposeProc(disposeProc), mChangeCount(0) {}

    // A clone holds exactly the items, copied through the copy procedure when there is one.
    CArrayInternals(const CArrayInternals& other) :
            TCopyOnWriteReferenceCountable(other), mIsSorted(other.mIsSorted), mCapacity(other.mCount),
            mCount(other.mCount),
            mItemRefs(static_cast<CArray::ItemRef*>(std::calloc(other.mCount, sizeof(CArray::ItemRef)))),
            mCopyProc(other.mCopyProc), mDisposeProc(other.mDisposeProc), mChangeCount(0)
    {
        for (UInt32 i = 0; i < mCount; i++)
            mItemRefs[i] = (mCopyProc != nullptr) ? mCopyProc(other.mItemRefs[i]) : other.mItemRefs[i];
    }

    ~CArrayInternals()
    {
        if (mDisposeProc != nullptr)
            for (UInt32 i = 0; i < mCount; i++)
                mDisposeProc(mItemRefs[i]);
        std::free(mItemRefs);
    }

    void ensureRoomFor(UInt32 additionalCount)
    {
        // Growth at least doubles the room, so repeated adding rarely moves the block. With 10 of
        // 10 slots used, one more item gives max(20, 11) = 20 slots, and 15 more give max(20, 25)
        // = 25.
        if (mCount + additionalCount <= mCapacity)
            return;
        reserve(std::max(2 * mCapacity, mCount + additionalCount));
    }

    // Slots past the count are never read, so they are left as they come: a large array's room is not touched
    // (and paid for page by page) before it is filled.
    void reserve(UInt32 capacity)
    {
        if (capacity <= mCapacity)
            return;
        mCapacity = capacity;
        // The block may move here, so slot addresses taken earlier are no longer valid.
        mItemRefs = static_cast<CArray::ItemRef*>(std::realloc(mItemRefs, mCapacity * sizeof(CArray::ItemRef)));
    }

    // Finds the first slot with the same reference; items that are merely equal in value do not
    // match.
    TOptional<UInt32> getIndexOf(CArray::ItemRef item) const
    {
        for (UInt32 i = 0; i < mCount; i++)
            if (mItemRefs[i] == item)
                return i;
        return TOptional<UInt32>();
    }

    // True for a new array and after sorting. Adding clears it even if the item lands in order,
    // while removing leaves it alone because the remaining items keep their order.
    bool mIsSorted;
    UInt32 mCapacity;
    UInt32 mCount;
    CArray::ItemRef* mItemRefs;
    CArray::CopyProc mCopyProc;
    CArray::DisposeProc mDisposeProc;
    UInt32 mChangeCount;
    // 0 until asked for after a change.
    std::atomic<UInt64> mContentStamp{0};
};

namespace {

constexpr UInt32 kMinimumCapacity = 10;

// The state holds no reference: iterating is only valid while the array lives, and each step reads the vector
// and the count afresh.
struct CArrayIteratorInfo : public CIteratorInfo {
    CArrayIteratorInfo(CArrayInternals& internals) :
            mInternals(internals), mChangeCount(internals.mChangeCount), mIndex(0) {}

    CIteratorInfo* clone() const override { return new CArrayIteratorInfo(*this); }

    // Stays bound to the internals seen when iterating began, even if the array moves to a clone
    // on a later write.
    CArrayInternals& mInternals;
    UInt32 mChangeCount;
    UInt32 mIndex;
};

// Returns the address of the next slot, not the item in it, and null after the last. With 3 items
// the iterator starts on slot 0, and the calls give slots 1 and 2, then null.
void* sAdvance(CIteratorInfo& info)
{
    auto& arrayInfo = static_cast<CArrayIteratorInfo&>(info);
    arrayInfo.mIndex++;

    return (arrayInfo.mIndex < arrayInfo.mInternals.mCount) ?
            &arrayInfo.mInternals.mItemRefs[arrayInfo.mIndex] : nullptr;
}

struct SSortInfo {
    CArray::CompareProc mCompareProc;
    void* mUserData;
};

// Sorting passes the addresses of two slots, so each is read once to get the item references that
// the compare procedure expects.
int sCompareSlots(const void* slot1, const void* slot2, void* userData)
{
    const auto& info = *static_cast<const SSortInfo*>(userData);
    return info.mCompareProc(*static_cast<CArray::ItemRef const*>(slot1), *static_cast<CArray::ItemRef const*>(slot2),
            info.mUserData);
}

} // namespace

CArray::CArray(UInt32 initialCapacity, CopyProc copyProc, DisposeProc disposeProc) :
        mInternals(new CArrayInternals(std::max(initialCapacity, kMinimumCapacity), copyProc, disposeProc))
{
}

CArray::CArray(const CArray& other) : CEquatable(other), mInternals(other.mInternals->addReference())
{
}

// Sorting detaches the new array from the shared internals first, so the other array keeps its
// order.
CArray::CArray(const CArray& other, CompareProc compareProc, void* userData) : CArray(other)
{
    sort(compareProc, userData);
}

// Delegating to the default constructor leaves both procedures null, which is why the matching
// items are neither copied nor disposed of here.
CArray::CArray(const CArray& other, IsMatchProc isMatchProc, void* userData) : CArray()
{
    for (UInt32 i = 0; i < other.getCount(); i++)
        if (isMatchProc(other.getItemRefs()[i], userData))
            add(other.getItemRefs()[i]);
}

CArray::~CArray()
{
    mInternals->removeReference();
}

CArray& CArray::operator=(const CArray& other)
{
    // If two arrays share internals, the other's reference keeps them alive between the two steps
    // below. In a self-assignment nothing would, hence the test.
    if (this != &other) {
        mInternals->removeReference();
        mInternals = other.mInternals->addReference();
    }

    return *this;
}

bool CArray::operator==(const CEquatable& other) const
{
    const CArray* array = dynamic_cast<const CArray*>(&other);
    if ((array == nullptr) || (array->getCount() != getCount()))
        return false;

    // Compares references, not values: two arrays holding separate heap copies of the same number
    // are unequal. Empty arrays skip the comparison, as their blocks may be null.
    return (getCount() == 0) ||
            (std::memcmp(getItemRefs(), array->getItemRefs(), getCount() * sizeof(ItemRef)) == 0);
}

UInt32 CArray::getCount() const
{
    return mInternals->mCount;
}

UInt32 CArray::getCapacity() const
{
    return mInternals->mCapacity;
}

CArray::ItemRef CArray::getItemAt(UInt32 index) const
{
    AssertFailIf(index >= mInternals->mCount);

    return mInternals->mItemRefs[index];
}

CArray::ItemRef CArray::getLast() const
{
    AssertFailIf(mInternals->mCount == 0);

    return mInternals->mItemRefs[mInternals->mCount - 1];
}

bool CArray::contains(ItemRef item) const
{
    AssertNotNil(item);

    return mInternals->getIndexOf(item).hasValue();
}

TOptional<UInt32> CArray::getIndexOf(ItemRef item) const
{
    AssertNotNil(item);

    return mInternals->getIndexOf(item);
}

bool CArray::isSorted() const
{
    return mInternals->mIsSorted;
}

// Count and block are read again at each step, so items that the procedure appends to this array
// are visited too.
void CArray::apply(ApplyProc applyProc, void* userData) const
{
    for (UInt32 i = 0; i < getCount(); i++)
        applyProc(getItemRefs()[i], userData);
}

SIterator CArray::getIterator() const
{
    return SIterator(sAdvance, new CArrayIteratorInfo(*mInternals),
            (mInternals->mCount > 0) ? &mInternals->mItemRefs[0] : nullptr);
}

// Lets typed arrays that own their items make the copy to store, since adding keeps the reference
// as given.
CArray::ItemRef CArray::copyItem(ItemRef item) const
{
    return (mInternals->mCopyProc != nullptr) ? mInternals->mCopyProc(item) : item;
}

void CArray::reserve(UInt32 capacity)
{
    prepareForWrite();
    mInternals->reserve(capacity);
}

CArray& CArray::add(ItemRef item, bool uniqueOnly)
{
    AssertNotNil(item);
    if (uniqueOnly && contains(item))
        return *this;

    return insertAtIndex(item, getCount());
}

CArray& CArray::addFrom(const CArray& other, bool uniqueOnly)
{
    if (other.getCount() == 0)
        return *this;

    // Keep the other's internals alive in case it shares ours and we clone.
    CArray source(other);
    if (!uniqueOnly)
        return addItems(source.getItemRefs(), source.getCount());
    prepareForWrite();
    // Room for the whole source is made once, perhaps more than needed, so the loop can write
    // without checking.
    mInternals->ensureRoomFor(source.getCount());
    for (UInt32 i = 0; i < source.getCount(); i++) {
        ItemRef item = source.getItemRefs()[i];
        // The search also covers items added by this loop, so repeats within the source are
        // dropped: [a, b] plus [b, c, c] gives [a, b, c].
        if (!mInternals->getIndexOf(item).hasValue())
            mInternals->mItemRefs[mInternals->mCount++] = item;
    }
    mInternals->mIsSorted = false;
    mInternals->mChangeCount++;

    return *this;
}

// The items must not lie in this array's own block, which making room can move before they are
// copied.
CArray& CArray::addItems(const ItemRef* items, UInt32 count)
{
    if (count == 0)
        return *this;
    prepareForWrite();
    mInternals->ensureRoomFor(count);
    std::memcpy(mInternals->mItemRefs + mInternals->mCount, items, count * sizeof(ItemRef));
    mInternals->mCount += count;
    mInternals->mIsSorted = false;
    mInternals->mChangeCount++;

    return *this;
}

CArray& CArray::insertAtIndex(ItemRef item, UInt32 index)
{
    AssertNotNil(item);
    AssertFailIf(index > getCount());

    prepareForWrite();
    mInternals->ensureRoomFor(1);
    // Shifts the tail up by one slot: inserting at 1 in [a, b, c] moves 3 - 1 = 2 references. An
    // index equal to the count moves none and appends.
    std::memmove(mInternals->mItemRefs + index + 1, mInternals->mItemRefs + index,
            (mInternals->mCount - index) * sizeof(ItemRef));
    mInternals->mItemRefs[index] = item;
    mInternals->mCount++;
    mInternals->mIsSorted = false;
    mInternals->mChangeCount++;

    return *this;
}

// Takes the item out without disposing of it; an item not found changes nothing.
void CArray::detach(ItemRef item)
{
    TOptional<UInt32> index = mInternals->getIndexOf(item);
    if (index.hasValue())
        removeIndex(*index, false);
}

void CArray::detachAtIndex(UInt32 index)
{
    AssertFailIf(index >= getCount());

    removeIndex(index, false);
}

// An absent item leaves both arrays as they are. Since removal comes first, moving within the same
// array puts the item last.
void CArray::moveTo(ItemRef item, CArray& other)
{
    TOptional<UInt32> index = mInternals->getIndexOf(item);
    if (!index.hasValue())
        return;

    removeIndex(*index, false);
    other.add(item);
}

void CArray::remove(ItemRef item)
{
    TOptional<UInt32> index = mInternals->getIndexOf(item);
    if (index.hasValue())
        removeIndex(*index, true);
}

void CArray::removeAtIndex(UInt32 index)
{
    AssertFailIf(index >= getCount());

    removeIndex(index, true);
}

void CArray::removeFrom(const CArray& other)
{
    // Holds the list of items steady, so that passing the array itself does not shorten the list
    // while it is walked.
    CArray source(other);
    for (UInt32 i = 0; i < source.getCount(); i++)
        remove(source.getItemRefs()[i]);
}

// Compacts in place: kept never passes i, so no unread item is overwritten. Matching b and d in
// [a, b, c, d] moves c to slot 1 and ends with a count of 2. The count is lowered only after the
// loop, so the procedures must not use this array meanwhile.
void CArray::removeMatching(IsMatchProc isMatchProc, void* userData)
{
    prepareForWrite();
    UInt32 kept = 0;
    for (UInt32 i = 0; i < mInternals->mCount; i++) {
        ItemRef item = mInternals->mItemRefs[i];
        if (!isMatchProc(item, userData))
            mInternals->mItemRefs[kept++] = item;
        else if (mInternals->mDisposeProc != nullptr)
            mInternals->mDisposeProc(item);
    }
    if (kept == mInternals->mCount)
        return;
    mInternals->mCount = kept;
    mInternals->mChangeCount++;
}

void CArray::removeAll()
{
    if (getCount() == 0)
        return;

    prepareForWrite();
    if (mInternals->mDisposeProc != nullptr)
        for (UInt32 i = 0; i < mInternals->mCount; i++)
            mInternals->mDisposeProc(mInternals->mItemRefs[i]);
    // The capacity stays, so refilling the array needs no new block.
    mInternals->mCount = 0;
    mInternals->mChangeCount++;
}

CArray& CArray::sort(CompareProc compareProc, void* userData)
{
    prepareForWrite();
    SSortInfo info{compareProc, userData};
    // Items that compare equal may end up in either order, as this sort does not promise to be
    // stable.
    qsort_r(mInternals->mItemRefs, mInternals->mCount, sizeof(ItemRef), sCompareSlots, &info);
    mInternals->mIsSorted = true;

    return *this;
}

CArray::ItemRef* CArray::getItemRefs() const
{
    return mInternals->mItemRefs;
}

// Must run before any slot address or internals pointer is taken for writing, because it may
// replace mInternals.
void CArray::prepareForWrite()
{
    mInternals = mInternals->prepareForWrite();
    // Also cleared by writes that alter nothing, such as reserving room, so a new stamp does not
    // prove that the contents differ.
    mInternals->mContentStamp.store(0, std::memory_order_relaxed);
}

UInt64 CArray::getContentStamp() const
{
    UInt64 stamp = mInternals->mContentStamp.load(std::memory_order_relaxed);
    if (stamp != 0)
        return stamp;
    // Copies sharing these contents may ask at once: the first stamp stored is everyone's.
    UInt64 fresh = sLastContentStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    // On failure the exchange loads the stored stamp into the local one. If two threads draw 5 and
    // 6 and 5 is stored first, the second also returns 5, and 6 is never used.
    return mInternals->mContentStamp.compare_exchange_strong(stamp, fresh, std::memory_order_relaxed) ? fresh : stamp;
}

void CArray::removeIndex(UInt32 index, bool dispose)
{
    // Cloning copies the items, so find the item by index in our own clone.
    prepareForWrite();
    ItemRef item = mInternals->mItemRefs[index];
    // Closes the gap: removing index 1 of [a, b, c] moves 3 - 1 - 1 = 1 reference.
    std::memmove(mInternals->mItemRefs + index, mInternals->mItemRefs + index + 1,
            (mInternals->mCount - index - 1) * sizeof(ItemRef));
    mInternals->mCount--;
    mInternals->mChangeCount++;
    // Disposal comes last, when block and count no longer include the item, so a destructor that
    // looks at the array finds it consistent.
    if (dispose && (mInternals->mDisposeProc != nullptr))
        mInternals->mDisposeProc(item);
}
