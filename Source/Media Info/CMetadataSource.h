// The metadata the user chose for the files a conversion writes: values specified in the processing settings and,
// per item, where the value comes from instead: another item's ID, or 1 for no value at all (the item is left out
// of the file). Setting a value directly removes the item's mapping, so the specified value is the one used.
//
// Dictionary form: the values as every metadata object writes them, and "sourceMetadataItemIDsMap" (always
// written): item-ID text -> UInt32 source item ID. Older documents kept the values under "specified" and in it
// "metaData", and the mappings as an array "sources" of {"item", "source"}.

#pragma once

#include "CMetadataObject.h"

struct CMetadataSourceInternals;

class CMetadataSource : public CMetadataObject {
public:
    enum : UInt32 {
        // Not a mapping: never stored.
        kSourceItemIDNone = 0,
        // The item has no value.
        kSourceItemIDExcluded = 1,
    };

    CMetadataSource();
    CMetadataSource(const CMetadataSource& other);
    explicit CMetadataSource(const CDictionaryX& dictionary);
    ~CMetadataSource() override;

    UInt32 getTypeID() const override { return 'MSrc'; }
    CMetadataSource* copy() const override;

    // Each setter stores the value, then forgets the item's mapping.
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

    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;

    // Values and map.
    CMetadataSource& operator=(const CMetadataSource& other);
    bool operator==(const CMetadataSource& other) const;
    bool operator!=(const CMetadataSource& other) const { return !(*this == other); }

    // 0 removes the mapping.
    void setSourceItemID(UInt32 itemID, UInt32 sourceItemID);
    // 0 without a mapping.
    UInt32 getSourceItemID(UInt32 itemID) const;
    // The item itself without a mapping.
    UInt32 resolveSourceItemID(UInt32 itemID) const;
    void removeAllSourceItemIDs();

private:
    CMetadataSourceInternals* mInternals;
};
