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
    MetadataValueStorageOverrides
    CMetadataMap* copy() const override;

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
