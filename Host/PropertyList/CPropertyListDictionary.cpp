/*
 * Maps text keys to values while keeping the entries in insertion order. The entry vector is the
 * real content; a hash index from key to position is built once the entries outgrow a linear
 * search, and from then on each addition and removal must update both. Keys are retained whatever
 * the storage kind, values only when they are objects. The internals' add() and remove() do the
 * bookkeeping without touching reference counts, so the public methods retain before adding and
 * release after removing.
 */
#include "CPropertyListDictionary.h"

#include <cstddef>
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

struct SKeyEqual {
    bool operator()(const CText* key1, const CText* key2) const
    {
        // Lengths are compared first, so memcmp() stays inside both texts. Keys match unit by
        // unit, with no case folding or normalization.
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
    // Records of a few dozen keys are searched faster than hashed, and without a node per key.
    static constexpr size_t kIndexedCount = 32;

    CPropertyListDictionaryInternals(CPropertyListDictionary::EStorage storage) : mStorage(storage) {}

    void retain(const void* value) const
            { if (mStorage == CPropertyListDictionary::kStorageObjects) CPropertyListObject::fromValue(value)->retain(); }
    void release(const void* value) const
            { if (mStorage == CPropertyListDictionary::kStorageObjects) CPropertyListObject::fromValue(value)->release(); }

    // The entry's index, or -1.
    ptrdiff_t findIndex(const CText& key) const
    {
        // An empty index means that it is not in use, not that the key is absent, so the search
        // falls through to the entries.
        if (!mIndexByKey.empty()) {
            auto found = mIndexByKey.find(&key);
            return (found != mIndexByKey.end()) ? (ptrdiff_t) found->second : -1;
        }
        for (size_t i = 0; i < mEntries.size(); i++)
            if ((mEntries[i].mKey == &key) || SKeyEqual()(mEntries[i].mKey, &key))
                return (ptrdiff_t) i;
        return -1;
    }
    const SEntry* find(const CText& key) const
    {
        ptrdiff_t index = findIndex(key);
        return (index >= 0) ? &mEntries[(size_t) index] : nullptr;
    }
    // The key must not be present yet, which setValue() ensures by searching first. The 33rd entry
    // makes the size exceed 32, and that call indexes all 33 entries; later calls add just their
    // own.
    void add(const CText& key, const void* value)
    {
        mEntries.push_back({&key, value});
        if (!mIndexByKey.empty())
            mIndexByKey.emplace(&key, (uint32_t) (mEntries.size() - 1));
        else if (mEntries.size() > kIndexedCount)
            for (size_t i = 0; i < mEntries.size(); i++)
                mIndexByKey.emplace(mEntries[i].mKey, (uint32_t) i);
    }
    void remove(size_t index)
    {
        // The index entry goes first, because its key is read from the vector element erased
        // below. An index in use stays in use as the dictionary shrinks, until its last key is
        // removed.
        if (!mIndexByKey.empty()) {
            mIndexByKey.erase(mEntries[index].mKey);
            // Erasing from the vector moves every later entry down by one, so their positions must
            // follow: removing entry 3 of 40 turns positions 4 to 39 into 3 to 38.
            for (auto& [entryKey, entryIndex] : mIndexByKey)
                if (entryIndex > index)
                    entryIndex--;
        }
        mEntries.erase(mEntries.begin() + (ptrdiff_t) index);
    }

    CPropertyListDictionary::EStorage mStorage;
    // In insertion order, which the access by position exposes; a removal closes the gap.
    std::vector<SEntry> mEntries;
    // The keys are those of mEntries; empty until the dictionary passes kIndexedCount entries.
    std::unordered_map<const CText*, uint32_t, SKeyHash, SKeyEqual> mIndexByKey;
};

CPropertyListDictionary::CPropertyListDictionary(EStorage storage, uint32_t capacityHint) :
        CPropertyListObject(kTypeDictionary), mInternals(new CPropertyListDictionaryInternals(storage))
{
    mInternals->mEntries.reserve(capacityHint);
    // Reserving makes room but adds no keys, so the index still counts as unused until the entries
    // pass the limit.
    if (capacityHint > CPropertyListDictionaryInternals::kIndexedCount)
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

CPropertyListDictionary* CPropertyListDictionary::createCopy() const
{
    CPropertyListDictionary* copy = create(mInternals->mStorage, getCount());
    // Keys and values are shared with the copy, which takes its own references through setValue().
    // The keys are distinct, so each call appends and the order is kept.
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

const void* CPropertyListDictionary::getValue(const CText& key) const
{
    // With plain pointers a stored null looks the same as a missing key; containsKey() tells them
    // apart.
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

void CPropertyListDictionary::setValue(const CText& key, const void* value)
{
    // A key with equal text keeps its stored key object and its position, and only the value
    // changes; the caller's key is then not retained.
    ptrdiff_t index = mInternals->findIndex(key);
    if (index >= 0) {
        // Retained before the old value goes, which may be the same object.
        SEntry& entry = mInternals->mEntries[(size_t) index];
        mInternals->retain(value);
        mInternals->release(entry.mValue);
        entry.mValue = value;

        return;
    }

    key.retain();
    mInternals->retain(value);
    mInternals->add(key, value);
}

void CPropertyListDictionary::removeValue(const CText& key)
{
    ptrdiff_t index = mInternals->findIndex(key);
    if (index < 0)
        return;

    // Copied, not referenced, because remove() erases this slot and a later entry may move into
    // it.
    SEntry entry = mInternals->mEntries[(size_t) index];
    mInternals->remove((size_t) index);

    // Released last: the caller's key may be the stored one.
    mInternals->release(entry.mValue);
    entry.mKey->release();
}

void CPropertyListDictionary::removeAllValues()
{
    // Both the entries and the index are emptied before any release, since the index holds bare
    // pointers to keys that may be destroyed in the loop. The dictionary then starts again with
    // linear search.
    std::vector<SEntry> entries;
    entries.swap(mInternals->mEntries);
    mInternals->mIndexByKey.clear();
    for (const SEntry& entry : entries) {
        mInternals->release(entry.mValue);
        entry.mKey->release();
    }
}

}
