// How many times each of a set of objects occurs in a list, by address: a flat table of addresses with linear
// probing. A library of a million assets keeps one beside its list, so there is no block per entry, and a removal
// shifts the entries after it back rather than leaving a mark that later lookups would have to pass. Nearly every
// item occurs once: a slot holds the address alone, its low bit marking the few that occur more often, whose counts
// are kept aside.

#pragma once

#include "BasicTypes.h"
#include "SPointerHashing.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

template <typename T> class TPointerCounts {
public:
    UInt32 getCount(const T* item) const
    {
        const uintptr_t* slot = findItem(item);
        if (slot == nullptr)
            return 0;

        return ((*slot & kMultipleFlag) != 0) ? mMultipleCounts.at(item) : 1;
    }
    UInt32 getItemCount() const { return mItemCount; }

    // Room for count items in all, so that adding up to that many rehashes nothing.
    void reserve(UInt32 count)
    {
        size_t size = mSlots.empty() ? 16 : mSlots.size();
        while ((UInt64) count * 4 > size * 3)
            size *= 2;
        if (size > mSlots.size())
            rehash(size);
    }
    // Starts fetching the item's home slot: a run of look-ups of a million items, each in its own part of the
    // table, waits on memory unless later items' slots are asked for while earlier ones are looked at.
    void prefetch(const T* item) const
    {
        if (!mSlots.empty())
            __builtin_prefetch(&mSlots[getHome(item)]);
    }
    // Adds the item when it is not there yet; true when it was added.
    bool addIfAbsent(const T* item)
    {
        uintptr_t& slot = makeRoomAndFind(item);
        if (slot != 0)
            return false;
        slot = (uintptr_t) item;
        mItemCount++;
        return true;
    }
    void add(const T* item)
    {
        uintptr_t& slot = makeRoomAndFind(item);
        if (slot == 0) {
            slot = (uintptr_t) item;
            mItemCount++;
        } else if ((slot & kMultipleFlag) == 0) {
            slot |= kMultipleFlag;
            mMultipleCounts[item] = 2;
        } else
            mMultipleCounts[item]++;
    }
    // One occurrence fewer; true when the item was there.
    bool removeOne(const T* item)
    {
        uintptr_t* slot = findItem(item);
        if ((slot == nullptr) || ((*slot & kMultipleFlag) == 0))
            return erase(slot);

        auto found = mMultipleCounts.find(item);
        if (--found->second == 1) {
            mMultipleCounts.erase(found);
            *slot &= ~kMultipleFlag;
        }

        return true;
    }
    // Every occurrence; true when the item was there.
    bool removeEvery(const T* item)
    {
        uintptr_t* slot = findItem(item);
        if ((slot != nullptr) && ((*slot & kMultipleFlag) != 0))
            mMultipleCounts.erase(item);

        return erase(slot);
    }
    void removeAll()
    {
        std::vector<uintptr_t>().swap(mSlots);
        mMultipleCounts.clear();
        mItemCount = 0;
    }

private:
    static constexpr uintptr_t kMultipleFlag = 1;

    static const T* getItem(uintptr_t slot) { return (const T*) (slot & ~kMultipleFlag); }
    // The item's slot, or the empty one where it goes, with room for one item more.
    uintptr_t& makeRoomAndFind(const T* item)
    {
        static_assert(alignof(T) > 1, "the low bit of an address marks a count");
        if ((mItemCount + 1) * 4 > mSlots.size() * 3)
            grow();
        return mSlots[find(item)];
    }
    size_t getHome(const T* item) const { return SPointerHashing::getHome(item, mShift); }
    // The item's slot, or the empty slot where it would go.
    size_t find(const T* item) const
    {
        size_t mask = mSlots.size() - 1;
        size_t index = getHome(item);
        while ((mSlots[index] != 0) && (getItem(mSlots[index]) != item))
            index = (index + 1) & mask;

        return index;
    }
    const uintptr_t* findItem(const T* item) const
    {
        if (mSlots.empty())
            return nullptr;
        const uintptr_t& slot = mSlots[find(item)];

        return (slot != 0) ? &slot : nullptr;
    }
    uintptr_t* findItem(const T* item)
    {
        return const_cast<uintptr_t*>(static_cast<const TPointerCounts*>(this)->findItem(item));
    }
    void grow() { rehash(mSlots.empty() ? 16 : 2 * mSlots.size()); }
    // Every entry moved into a table of size slots, a power of two.
    void rehash(size_t size)
    {
        std::vector<uintptr_t> slots(size);
        slots.swap(mSlots);
        mShift = SPointerHashing::getShift(mSlots.size());
        for (uintptr_t slot : slots)
            if (slot != 0)
                mSlots[find(getItem(slot))] = slot;
    }
    // Empties the slot; false for none.
    bool erase(uintptr_t* slot)
    {
        if (slot == nullptr)
            return false;

        // Each later entry of the run moves into the hole unless its home lies after the hole, up to it.
        size_t mask = mSlots.size() - 1;
        size_t index = slot - mSlots.data();
        for (size_t next = (index + 1) & mask; mSlots[next] != 0; next = (next + 1) & mask) {
            size_t home = getHome(getItem(mSlots[next]));
            if (((next - home) & mask) >= ((next - index) & mask)) {
                mSlots[index] = mSlots[next];
                index = next;
            }
        }
        mSlots[index] = 0;
        mItemCount--;

        return true;
    }

    std::vector<uintptr_t> mSlots;
    std::unordered_map<const T*, UInt32> mMultipleCounts;
    UInt32 mItemCount = 0;
    int mShift = 64;
};
