// The registry class of the program: one shared instance holds every format's families, and further instances
// (the database's) hold their own families and answer from the shared one where they know nothing or add its
// records to theirs.

#pragma once

#include "CMetadataRegistry.h"

class CQFMetadataRegistry : public CMetadataRegistry {
public:
    CQFMetadataRegistry() = default;

    // Made empty on the first call (creation is thread-safe, so static initialisers of any unit may register)
    // and never destroyed.
    static CQFMetadataRegistry* sGetShared();

    bool areItemsEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const override;
    TPtrArray<const SEquivalentMetadataItemInfo*> getEquivalentItemInfos(UInt32 itemID) const override;
    // With flag 8 the joined list is sorted again by name, case-sensitively.
    TPtrArray<const SMetadataFamily*> getFamilies(UInt32 mask, UInt32 flags) const override;
    const SMetadataFamily* getFamilyOfItem(UInt32 itemID) const override;
    TPtrArray<const CMetadataItem*> getItems(UInt32 mask, UInt32 flags, UInt32 nameStyle) const override;
    TPtrArray<const CMetadataItem*> getItemsOfFamily(UInt32 familyID, UInt32 flags,
            UInt32 nameStyle) const override;
    const CMetadataItem* getItem(UInt32 itemID) const override;
    // Each item once, this registry's own first.
    void copyValues(UInt32 mask, const CMetadataValueProvider& source,
            CMetadataValueStorage& destination) const override;

private:
    // Null for the shared instance itself.
    const CQFMetadataRegistry* getFallback() const;
    // The own list followed by the fallback's, sorted by name with flag 8.
    static TPtrArray<const CMetadataItem*> joinItems(TPtrArray<const CMetadataItem*> items,
            const TPtrArray<const CMetadataItem*>& fallbackItems, UInt32 flags, UInt32 nameStyle);
};
