// A set: a user-made grouping of assets that live in libraries, in a tree of sets. A smart set also carries
// criteria; the database keeps its contents to the assets that meet them. Deleting a set takes it out of its
// parent and deletes its children with it.
//
// Dictionary form: the collection's (asset references), "uniqueID", "name", "childSets" and, for a smart set,
// "smartItemSet" (the criteria).

#pragma once

#include "CMediaAssetCollection.h"

class CMetadataItemInclusionSettings;
template <typename T> class TPtrArray;
struct CMediaAssetSetInternals;

class CMediaAssetSet : public CMediaAssetCollection {
public:
    using Sets = TPtrArray<CMediaAssetSet*>;
    using FilterProc = bool (*)(const CMediaAsset* mediaAsset, void* userData);

    // Adds itself to the parent. A dictionary without "uniqueID" gets a new one and leaves the set modified.
    CMediaAssetSet(CMediaAssetSet* parent, bool smart, const CDictionaryX& dictionary,
            ResolverProc resolverProc = nullptr, void* resolverUserData = nullptr);
    // A deep copy under a new name, with new IDs, without a parent.
    CMediaAssetSet(const CMediaAssetSet& other, const CString& name);
    ~CMediaAssetSet() override;

    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    // Marks every ancestor too, and so does a reset.
    void setModified(bool modified) override;

    CMediaAssetSet* getParent() const;
    // Leaves the current parent (which keeps the set alive) and joins the end of the new one's children.
    void setParent(CMediaAssetSet* parent);
    UInt32 getChildCount() const;
    // Past the end is a programming error.
    CMediaAssetSet* getChildAtIndex(UInt32 index) const;
    // The caller sets the child's parent.
    void addChildSet(CMediaAssetSet* child);
    // Deletes it.
    void removeChildSet(CMediaAssetSet* child);
    // Case-sensitive.
    CMediaAssetSet* findChildByName(const CString& name) const;

    const CString& getName() const;
    void setName(const CString& name);
    const CString& getUniqueID() const;
    // The name, with " (count)" when asked, the count of this set's assets or of its whole tree.
    CString getDisplayName(bool withCount, bool countDescendants) const;

    bool isSmartSet() const;
    // The default criteria for a regular set.
    const CMetadataItemInclusionSettings& getSmartSettings() const;
    // For smart sets.
    void setSmartSettings(const CMetadataItemInclusionSettings& settings);

    void removeMediaAssetsFromTree(const CMediaAssetArray& mediaAssets);
    UInt32 getTotalMediaAssetCount() const;
    // Own assets, then those of the direct children (not deeper), accepted by the filter when one is given.
    CMediaAssetArray getAllMediaAssets(bool unique, FilterProc filterProc = nullptr, void* userData = nullptr) const;

    // Components split at tabs when the path holds one, else at backslashes: a top-level set, then children.
    static CMediaAssetSet* findSetByPath(const CString& path, const Sets& sets);

private:
    CMediaAssetSetInternals* mInternals;
};
