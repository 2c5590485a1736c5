/*
 * Holds items in hash chains inside internals that several sets may point to. A change goes
 * through prepareForWrite first, then looks the item up by hash and equality, edits the chains and
 * moves a change count. Iterators record that count when they are made and compare it at each
 * advance, which is how a change during a walk is noticed. Whether the items are deleted along
 * with their entries is fixed when the set is constructed.
 */
#include "CSet.h"

#include "Assertions.h"
#include "THashChains.h"
#include "TReferenceCountable.h"

namespace {

struct SSetEntry : public THashChainLinks<SSetEntry> {
    SSetEntry(UInt32 hash, CHashable* item) : THashChainLinks(hash), mItem(item) {}

    CHashable* mItem;
};

} // namespace

struct CSetInternals : public TCopyOnWriteReferenceCountable<CSetInternals> {
    CSetInternals(bool ownsItems, CSet::CopyProc copyProc) :
            mOwnsItems(ownsItems), mCopyProc(copyProc), mChangeCount(0) {}

    // Without a way to copy them, owned items would be deleted by both sets.
    CSetInternals(const CSetInternals& other) :
            TCopyOnWriteReferenceCountable(other), mOwnsItems(other.mOwnsItems), mCopyProc(other.mCopyProc),
            mChangeCount(0)
    {
        AssertFailIf(mOwnsItems && (mCopyProc == nullptr) && (other.mChains.getCount() > 0));

        // The stored hashes are reused, so cloning hashes no item again.
        for (SSetEntry* entry = other.mChains.getFirst(); entry != nullptr; entry = other.mChains.getNext(*entry))
            mChains.append(new SSetEntry(entry->mHash, mOwnsItems ? mCopyProc(*entry->mItem) : entry->mItem));
    }

    ~CSetInternals() { removeAll(); }

    SSetEntry* find(const CHashable& item) const
    {
        // Equal items must have equal hashes, and a stored item must not change in a way that
        // alters its hash: the entry keeps the hash taken when it was added.
        return mChains.find(getHashValue(item), [&](const SSetEntry& entry) { return item == *entry.mItem; });
    }

    void removeAll()
    {
        mChains.removeAll([this](SSetEntry* entry) {
            if (mOwnsItems)
                delete entry->mItem;
            delete entry;
        });
    }

    bool mOwnsItems;
    CSet::CopyProc mCopyProc;
    // Adding a duplicate or removing an absent item leaves this as it is; removeAll moves it even
    // when the set was empty.
    UInt32 mChangeCount;
    THashChains<SSetEntry> mChains;
};

namespace {

// The state holds no reference: iterating is only valid while the set lives.
struct CSetIteratorInfo : public CIteratorInfo {
    CSetIteratorInfo(const CSetInternals& internals) :
            mInternals(internals), mChangeCount(internals.mChangeCount), mEntry(internals.mChains.getFirst()) {}

    CIteratorInfo* clone() const override { return new CSetIteratorInfo(*this); }

    const CSetInternals& mInternals;
    UInt32 mChangeCount;
    SSetEntry* mEntry;
};

// The pointer is converted from CHashable* exactly, because apply and TSet::getItem cast it back
// to that type.
void* sGetPosition(const SSetEntry* entry)
{
    return (entry != nullptr) ? static_cast<void*>(entry->mItem) : nullptr;
}

void* sIteratorAdvance(CIteratorInfo& info)
{
    auto& setInfo = static_cast<CSetIteratorInfo&>(info);
    // Compared before mEntry is touched, since remove deletes entries and mEntry could be one of
    // them. An iterator made at count 3 stops here once an add has made it 4.
    if (setInfo.mChangeCount != setInfo.mInternals.mChangeCount)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, "iteratorAdvance", __LINE__);
    if (setInfo.mEntry != nullptr)
        setInfo.mEntry = setInfo.mInternals.mChains.getNext(*setInfo.mEntry);

    return sGetPosition(setInfo.mEntry);
}

} // namespace

CSet::CSet(bool ownsItems) : CSet(ownsItems, nullptr)
{
}

CSet::CSet(bool ownsItems, CopyProc copyProc) : mInternals(new CSetInternals(ownsItems, copyProc))
{
}

CSet::CSet(const CSet& other) : mInternals(retainInternals(other.mInternals))
{
}

CSet::~CSet()
{
    releaseInternals(mInternals);
}

CSet& CSet::operator=(const CSet& other)
{
    assignInternals(mInternals, other.mInternals);

    return *this;
}

void CSet::add(CHashable* item)
{
    AssertNotNil(item);

    // Must come before find, so that the lookup and the append work on the same internals.
    prepareForWrite();
    if (mInternals->find(*item) != nullptr) {
        if (mInternals->mOwnsItems)
            delete item;
        return;
    }
    mInternals->mChains.append(new SSetEntry(getHashValue(*item), item));
    mInternals->mChangeCount++;
}

bool CSet::contains(const CHashable& item) const
{
    return mInternals->find(item) != nullptr;
}

void CSet::remove(const CHashable& item)
{
    prepareForWrite();
    SSetEntry* entry = mInternals->find(item);
    if (entry == nullptr)
        return;

    // The links are part of the entry, so it leaves the chains before it is deleted.
    mInternals->mChains.unlink(entry);
    // The argument may be the stored item itself, so it is not read after this point.
    if (mInternals->mOwnsItems)
        delete entry->mItem;
    delete entry;
    mInternals->mChangeCount++;
}

void CSet::removeAll()
{
    prepareForWrite();
    mInternals->removeAll();
    mInternals->mChangeCount++;
}

SIterator CSet::getIterator() const
{
    auto* info = new CSetIteratorInfo(*mInternals);

    return SIterator(sIteratorAdvance, info, sGetPosition(info->mEntry));
}

void CSet::apply(ApplyProc applyProc, void* userData) const
{
    for (SIterator iterator = getIterator(); iterator.hasValue(); iterator.advance())
        applyProc(*static_cast<const CHashable*>(iterator.getValue()), userData);
}

void CSet::prepareForWrite()
{
    // The result may be another object, so entries found before this call must not be used after
    // it.
    mInternals = mInternals->prepareForWrite();
}
