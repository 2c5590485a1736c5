// The chained hash table under the dictionaries and sets. Iteration follows 16 chains, chosen by the low four bits
// of each hash, each chain in the order its entries were first added; that order holds however many entries there
// are. Lookups go through a separate index that doubles with the count, so they never walk a long chain.

#pragma once

#include "BasicTypes.h"

#include <algorithm>
#include <array>
#include <vector>

// The links of an entry; TEntry derives from it.
template <typename TEntry> struct THashChainLinks {
    THashChainLinks(UInt32 hash) : mHash(hash), mNext(nullptr), mPrevious(nullptr), mLookupNext(nullptr) {}

    UInt32 mHash;
    TEntry* mNext;
    TEntry* mPrevious;
    TEntry* mLookupNext;
};

template <typename TEntry> class THashChains {
public:
    static constexpr UInt32 kChainCount = 16;

    THashChains() : mHeads{}, mTails{}, mIndex(kChainCount, nullptr), mCount(0) {}
    THashChains(const THashChains&) = delete;
    THashChains& operator=(const THashChains&) = delete;

    UInt32 getCount() const { return mCount; }

    // The entry with the hash for which matches() is true.
    template <typename Matches> TEntry* find(UInt32 hash, Matches matches) const
    {
        for (TEntry* entry = mIndex[getIndexSlot(hash)]; entry != nullptr; entry = entry->mLookupNext)
            if ((entry->mHash == hash) && matches(*entry))
                return entry;

        return nullptr;
    }

    TEntry* getFirst() const { return getFirstFromChain(0); }
    TEntry* getNext(const TEntry& entry) const
    {
        return (entry.mNext != nullptr) ? entry.mNext : getFirstFromChain(entry.mHash % kChainCount + 1);
    }

    // Takes the entry; it comes last in its chain.
    void append(TEntry* entry)
    {
        UInt32 chain = entry->mHash % kChainCount;
        entry->mNext = nullptr;
        entry->mPrevious = mTails[chain];
        ((mTails[chain] != nullptr) ? mTails[chain]->mNext : mHeads[chain]) = entry;
        mTails[chain] = entry;
        addToIndex(entry);
        if (++mCount > mIndex.size())
            rebuildIndex(2 * mIndex.size());
    }

    // Hands the entry back to the caller.
    void unlink(TEntry* entry)
    {
        UInt32 chain = entry->mHash % kChainCount;
        ((entry->mPrevious != nullptr) ? entry->mPrevious->mNext : mHeads[chain]) = entry->mNext;
        ((entry->mNext != nullptr) ? entry->mNext->mPrevious : mTails[chain]) = entry->mPrevious;
        TEntry** slot = &mIndex[getIndexSlot(entry->mHash)];
        while (*slot != entry)
            slot = &(*slot)->mLookupNext;
        *slot = entry->mLookupNext;
        mCount--;
    }

    // Hands every entry, in iteration order, to the procedure, which frees it.
    template <typename Free> void removeAll(Free free)
    {
        for (TEntry* entry = getFirst(); entry != nullptr;) {
            TEntry* next = getNext(*entry);
            free(entry);
            entry = next;
        }
        mHeads.fill(nullptr);
        mTails.fill(nullptr);
        std::fill(mIndex.begin(), mIndex.end(), nullptr);
        mCount = 0;
    }

private:
    size_t getIndexSlot(UInt32 hash) const { return hash & (mIndex.size() - 1); }

    TEntry* getFirstFromChain(UInt32 chain) const
    {
        for (; chain < kChainCount; chain++)
            if (mHeads[chain] != nullptr)
                return mHeads[chain];

        return nullptr;
    }

    void addToIndex(TEntry* entry)
    {
        TEntry*& head = mIndex[getIndexSlot(entry->mHash)];
        entry->mLookupNext = head;
        head = entry;
    }

    void rebuildIndex(size_t size)
    {
        mIndex.assign(size, nullptr);
        for (TEntry* entry = getFirst(); entry != nullptr; entry = getNext(*entry))
            addToIndex(entry);
    }

    std::array<TEntry*, kChainCount> mHeads;
    std::array<TEntry*, kChainCount> mTails;
    std::vector<TEntry*> mIndex;
    UInt32 mCount;
};
