// The base of every holder of metadata values (media infos, assets, collections, the metadata source): the values
// live in a map made on the first set and dropped when the last value goes, so reading never changes the object
// and threads that only read need no lock. Writes must be serialised by the owner.
//
// Dictionary form: "metadataMapInfo" holds the values keyed by the item IDs' four characters; an object without
// values writes no key. Older documents kept the values under a legacy path that each subclass names.

#pragma once

#include "CMetadataValueStorage.h"
#include "CSmallBlocks.h"

#include <atomic>

class CDocumentContext;
class CString;
class CMetadataMap;

// A database holds millions of them (assets, their files and tracks): their blocks come from the small blocks.
class CMetadataObject : public CMetadataValueStorage, public Host::CSmallBlockObject {
public:
    CMetadataObject();
    // Reads "metadataMapInfo"; when it is missing or empty, the dictionary under the legacy key, and inside that
    // the one under the legacy inner key when that is not empty.
    CMetadataObject(const CDictionaryX& dictionary, const CString& legacyKey, const CString& legacyInnerKey);
    CMetadataObject(const CMetadataObject& other);
    ~CMetadataObject() override;

    UInt32 getTypeID() const override { return 'MVSt'; }
    MetadataValueStorageOverrides
    CMetadataObject* copy() const override;

    // A new dictionary of the context holding a snapshot of the values: later changes of the object never reach it.
    virtual CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;
    // Metadata values only; subclasses add their own fields through non-virtual forms.
    virtual CMetadataObject& operator=(const CMetadataObject& other);
    // Containers are compared element by element at every level.
    virtual bool operator==(const CMetadataObject& other) const;
    virtual bool operator!=(const CMetadataObject& other) const { return !(*this == other); }

    // Raised by every setter, removal and assignment, so that a reader may keep what it made of the values and
    // know when to make it again. Kept in the object itself: a search reads it for every asset.
    UInt32 getChangeCount() const { return mChangeCount; }
    // Raised with every object's change count and whenever an object goes (another may be made at its address):
    // a reader that keeps what it made of many objects learns from one read that none of them changed.
    static UInt64 getAllChangesCount() { return sAllChangesCount.load(std::memory_order_relaxed); }
    static void noteAnyChange() { sAllChangesCount.fetch_add(1, std::memory_order_relaxed); }

private:
    void noteChange()
    {
        mChangeCount++;
        noteAnyChange();
    }

    static inline std::atomic<UInt64> sAllChangesCount = 0;
    // Only an object with values has a map: most media infos of a database hold none, and millions of them are
    // loaded at once.
    CMetadataMap* mInternals;
    UInt32 mChangeCount = 0;
};
