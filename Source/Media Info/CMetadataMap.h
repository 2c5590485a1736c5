// The concrete store of metadata values, keyed by item ID, each value kept with the dictionary type of its setter.
// Its dictionary form is keyed by the item ID's four characters (high byte first, no quotes), entries in the
// order their items were first set.
//
// Values belong to the map: the constructor and the container setters keep copies at every level, so a later
// change through the caller's handle never reaches them. Number getters also read texts (C-library parsing, then
// narrowed to the width); any other mismatch gives the default.

#pragma once

#include "CMetadataValueStorage.h"

class CString;
class CMetadataMapInternals;

class CMetadataMap final : public CMetadataValueStorage {
public:
    explicit CMetadataMap(const CDictionaryX& values);
    ~CMetadataMap() override;

    CMetadataMap(const CMetadataMap&) = delete;
    CMetadataMap& operator=(const CMetadataMap&) = delete;

    // The text under which a value of the item is kept wherever values are keyed by text.
    static CString sGetKey(UInt32 itemID);

    UInt32 getTypeID() const override { return 'MMap'; }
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
    // Whether the item has a value, with getString's text of it: one look-up where asking both takes two.
    bool findString(UInt32 itemID, CString& outText) const;
    bool canProvideValue(UInt32 itemID) const override { return true; }
    CMetadataMap* copy() const override;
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

    UInt32 getValueCount() const;
    // The values as a new in-memory dictionary, copied at every level.
    CDictionaryX getDictionary() const;
    // The values, written straight into the container it is set into (a write archive takes them without a copy);
    // it reads as empty and must not outlive the map.
    CDictionaryX getValuesToWrite() const;
    // As the platform's dictionaries compare: texts by their units, numbers by value across stored types,
    // containers by content.
    bool equals(const CMetadataMap& other) const;

private:
    explicit CMetadataMap(CMetadataMapInternals* internals);

    CMetadataMapInternals* mInternals;
};
