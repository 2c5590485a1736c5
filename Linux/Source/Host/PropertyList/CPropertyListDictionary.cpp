/*
 * Maps text keys to values, keeping the entries in a vector in the order their keys were first
 * set, with a hash index from key to position beside it. Lookups go through the index, while
 * access by position reads the vector directly. Both structures hold the same key pointers and
 * must change together: a position in the index is right only as long as removals shift it along
 * with the vector. Keys are retained under either storage kind, values only under kStorageObjects.
 */
#include "CPropertyListDictionary.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace Host {

namespace {

struct SKeyHash {
    size_t operator()(const CText* key) const
    {
        // FNV-1a over the units.
        uint64_t hash = 0xCBF29CE484222325ULL;
        for (uint32_t i = 0; i < key->getLength(); i++)
            hash = (hash ^ key->getUnits()[i]) * 0x100000001B3ULL;

        return (size_t) hash;
    }
};

// Compares the text, not the pointers, so a lookup works with any CText of equal content. The
// length test comes first and keeps memcmp within both buffers.
struct SKeyEqual {
    bool operator()(const CText* key1, const CText* key2) const
    {
        return (key1->getLength() == key2->getLength()) &&
                (std::memcmp(key1->getUnits(), key2->getUnits(), key1->getLength() * sizeof(char16_t)) == 0);
    }
};

struct SEntry {
    const CText* mKey;
    const void* mValue;
};

} // namespace

struct CPropertyListDictionaryInternals {
    CPropertyListDictionaryInternals(CPropertyListDictionary::EStorage storage) : mStorage(storage) {}

    void retain(const void* value) const
            { if (mStorage == CPropertyListDictionary::kStorageObjects) CPropertyListObject::fromValue(value)->retain(); }
    void release(const void* value) const
            { if (mStorage == CPropertyListDictionary::kStorageObjects) CPropertyListObject::fromValue(value)->release(); }

    // The pointer leads into mEntries and holds only until an entry is added or removed.
    const SEntry* find(const CText& key) const
    {
        auto found = mIndexByKey.find(&key);
        return (found != mIndexByKey.end()) ? &mEntries[found->second] : nullptr;
    }

    CPropertyListDictionary::EStorage mStorage;
    std::vector<SEntry> mEntries;
    // The keys are those of mEntries.
    std::unordered_map<const CText*, uint32_t, SKeyHash, SKeyEqual> mIndexByKey;
};

CPropertyListDictionary::CPropertyListDictionary(EStorage storage, uint32_t capacityHint) :
        CPropertyListObject(kTypeDictionary), mInternals(new CPropertyListDictionaryInternals(storage))
{
    mInternals->mEntries.reserve(capacityHint);
    mInternals->mIndexByKey.reserve(capacityHint);
}

CPropertyListDictionary::~CPropertyListDictionary()
{
    removeAllValues();
    delete mInternals;
}

CPropertyListDictionary* CPropertyListDictionary::create(EStorage storage, uint32_t capacityHint)
{
    return new CPropertyListDictionary(storage, capacityHint);
}

// The copy shares the key and value objects, as setValue() takes references of its own, and it
// keeps the order of the entries.
CPropertyListDictionary* CPropertyListDictionary::createCopy() const
{
    CPropertyListDictionary* copy = create(mInternals->mStorage, getCount());
    for (const SEntry& entry : mInternals->mEntries)
        copy->setValue(*entry.mKey, entry.mValue);

    return copy;
}

CPropertyListDictionary::EStorage CPropertyListDictionary::getStorage() const
{
    return mInternals->mStorage;
}

uint32_t CPropertyListDictionary::getCount() const
{
    return (uint32_t) mInternals->mEntries.size();
}

bool CPropertyListDictionary::containsKey(const CText& key) const
{
    return mInternals->find(key) != nullptr;
}

// Hands out the stored pointer without taking a reference for the caller.
const void* CPropertyListDictionary::getValue(const CText& key) const
{
    const SEntry* entry = mInternals->find(key);
    return (entry != nullptr) ? entry->mValue : nullptr;
}

const CText& CPropertyListDictionary::getKeyAtIndex(uint32_t index) const
{
    stopUnless(index < getCount(), "CPropertyListDictionary::getKeyAtIndex");

    return *mInternals->mEntries[index].mKey;
}

const void* CPropertyListDictionary::getValueAtIndex(uint32_t index) const
{
    stopUnless(index < getCount(), "CPropertyListDictionary::getValueAtIndex");

    return mInternals->mEntries[index].mValue;
}

// Replacing a value keeps the entry's position and the key object stored first; the key passed in
// is then used for the lookup alone.
void CPropertyListDictionary::setValue(const CText& key, const void* value)
{
    auto found = mInternals->mIndexByKey.find(&key);
    if (found != mInternals->mIndexByKey.end()) {
        // Retained before the old value goes, which may be the same object.
        SEntry& entry = mInternals->mEntries[found->second];
        mInternals->retain(value);
        mInternals->release(entry.mValue);
        entry.mValue = value;

        return;
    }

    // The caller's own key object is stored, not a copy, so the reference taken here keeps it
    // alive for both the vector and the index.
    key.retain();
    mInternals->retain(value);
    mInternals->mEntries.push_back({&key, value});
    mInternals->mIndexByKey.emplace(&key, (uint32_t) (mInternals->mEntries.size() - 1));
}

void CPropertyListDictionary::removeValue(const CText& key)
{
    auto found = mInternals->mIndexByKey.find(&key);
    if (found == mInternals->mIndexByKey.end())
        return;

    uint32_t index = found->second;
    // Copied out, since the erasures below destroy the entry while its two references are still to
    // be given back.
    SEntry entry = mInternals->mEntries[index];
    mInternals->mIndexByKey.erase(found);
    mInternals->mEntries.erase(mInternals->mEntries.begin() + index);
    // Closes the gap in the index: with A, B, C, D at 0 to 3, removing B moves C to 1 and D to 2.
    // This visits the whole index, so a removal costs time in proportion to the count.
    for (auto& [entryKey, entryIndex] : mInternals->mIndexByKey)
        if (entryIndex > index)
            entryIndex--;

    // Released last: the caller's key may be the stored one.
    mInternals->release(entry.mValue);
    entry.mKey->release();
}

void CPropertyListDictionary::removeAllValues()
{
    // The entries are moved out first, so the dictionary is already empty and consistent if a
    // release runs code that comes back to it.
    std::vector<SEntry> entries;
    entries.swap(mInternals->mEntries);
    mInternals->mIndexByKey.clear();
    for (const SEntry& entry : entries) {
        mInternals->release(entry.mValue);
        entry.mKey->release();
    }
}

}
