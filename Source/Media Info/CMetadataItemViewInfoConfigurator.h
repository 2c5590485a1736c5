// The rows of the preferences window's column tables over a set of view infos: one group per metadata family
// (its items as leaves named plainly, sorted by name) and one top-level leaf per item without a family (named
// with its family), all sorted by title. Check-box edits change only the rows' pending states until they are
// applied to the view infos; loading drops them. Check states: 0 none, 1 mixed, 2 all. Main thread only.

#pragma once

#include "CArray.h"

class CMetadataItemViewInfo;
class CMetadataItemViewInfos;
class CString;
struct CMetadataItemViewInfoConfiguratorInternals;

class CMetadataItemViewInfoConfigurator;

// Owns its configurators.
class CMetadataItemViewInfoConfigurators : public TPtrArray<CMetadataItemViewInfoConfigurator*> {
public:
    CMetadataItemViewInfoConfigurators();
    explicit CMetadataItemViewInfoConfigurators(const CMetadataItemViewInfos& viewInfos);

    void applyToViewInfos() const;
    void loadFromViewInfos() const;
    // Some element's searched state is not 0.
    bool isAnyItemSearched() const;
};

class CMetadataItemViewInfoConfigurator {
public:
    enum : UInt32 {
        kStateNone = 0,
        kStateMixed = 1,
        kStateAll = 2,
    };

    // A leaf, named in the item name style.
    CMetadataItemViewInfoConfigurator(CMetadataItemViewInfo& viewInfo, UInt32 nameStyle);
    // A group of plainly named leaves, sorted by title.
    CMetadataItemViewInfoConfigurator(const TPtrArray<CMetadataItemViewInfo*>& viewInfos, const CString& title);
    CMetadataItemViewInfoConfigurator(const CMetadataItemViewInfoConfigurator&) = delete;
    CMetadataItemViewInfoConfigurator& operator=(const CMetadataItemViewInfoConfigurator&) = delete;
    ~CMetadataItemViewInfoConfigurator();

    // Empty for a leaf.
    const CMetadataItemViewInfoConfigurators& getChildren() const;
    CString getTitle() const;
    UInt32 getDisplayedState() const;
    UInt32 getSearchedState() const;
    // A leaf's state, or that of every leaf of a group.
    void setDisplayed(bool isDisplayed);
    void setSearched(bool isSearched);
    // A group is searchable when any child is.
    bool isSearchable() const;

    void applyToViewInfos() const;
    void loadFromViewInfos();

private:
    CMetadataItemViewInfoConfiguratorInternals* mInternals;
};
