// The base of every holder of metadata values (media infos, assets, collections, the metadata source): the values
// live in a map made on the first set and dropped when the last value goes, so reading never changes the object
// and threads that only read need no lock. Writes must be serialised by the owner.
//
// Dictionary form: "metadataMapInfo" holds the values keyed by the item IDs' four characters; an object without
// values writes no key. Older documents kept the values under a legacy path that each subclass names.

#pragma once

#include "CMetadataValueStorage.h"
#include "CSmallBlocks.h"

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
    bool hasValue(UInt32 itemID) const override;
    CArrayX getArray(UInt32 itemID) const override;
    CData getData(UInt32 itemID) const override;
    CDictionaryX getDictionary(UInt32 itemID) const override;
    Float32 getFloat32(UInt32 itemID) const override;
    Float64 getFloat64(UInt32 itemID) const override;
    SInt8 getSInt8(UInt32 itemID) const override;
    SInt16 getSInt16(UInt32 itemID) const override;
    SInt32 getSInt32(UInt32 itemID) const override;
    SInt64 getSInt64(UInt32 itemID) const override;
    UInt8 getUInt8(UInt32 itemID) const override;
    UInt16 getUInt16(UInt32 itemID) const override;
    UInt32 getUInt32(UInt32 itemID) const override;
    UInt64 getUInt64(UInt32 itemID) const override;
    CString getString(UInt32 itemID) const override;
    // Whether the item has a value, with getString's text of it, in one look-up.
    bool findString(UInt32 itemID, CString& outText) const;
    bool canProvideValue(UInt32 itemID) const override { return true; }
    CMetadataObject* copy() const override;
    CData readFileData(UInt64 position, UInt32 byteCount) const override;

    void setArray(UInt32 itemID, const CArrayX& value) override;
    void setData(UInt32 itemID, const CData& value) override;
    void setDictionary(UInt32 itemID, const CDictionaryX& value) override;
    void setFloat32(UInt32 itemID, const Float32& value) override;
    void setFloat64(UInt32 itemID, const Float64& value) override;
    void setSInt8(UInt32 itemID, const SInt8& value) override;
    void setSInt16(UInt32 itemID, const SInt16& value) override;
    void setSInt32(UInt32 itemID, const SInt32& value) override;
    void setSInt64(UInt32 itemID, const SInt64& value) override;
    void setUInt8(UInt32 itemID, const UInt8& value) override;
    void setUInt16(UInt32 itemID, const UInt16& value) override;
    void setUInt32(UInt32 itemID, const UInt32& value) override;
    void setUInt64(UInt32 itemID, const UInt64& value) override;
    void setString(UInt32 itemID, const CString& value) override;
    void removeValue(UInt32 itemID) override;
    void removeAllValues() override;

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

private:
    // Only an object with values has a map: most media infos of a database hold none, and millions of them are
    // loaded at once.
    CMetadataMap* mInternals;
    UInt32 mChangeCount = 0;
};
