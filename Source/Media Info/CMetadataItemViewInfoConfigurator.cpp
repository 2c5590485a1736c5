/*
 * Puts a tree of check-box rows with pending flags in front of view infos it does not own, which
 * must outlive the rows. Leaves copy the flags when made, edits change the copies, and applying or
 * loading copies them one way or the other. Groups compute their state from their children, and
 * calls on a list or group pass down to the leaves. Applying changes view infos in memory only, so
 * it has to come before the set's save.
 */
#include "CMetadataItemViewInfoConfigurator.h"

#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CString.h"

struct CMetadataItemViewInfoConfiguratorInternals {
    CMetadataItemViewInfoConfigurators mChildren;
    // Null marks a group, and the other methods tell the two kinds of row apart by it. The name
    // style serves leaves only, the stored title groups only.
    CMetadataItemViewInfo* mViewInfo;
    UInt32 mNameStyle;
    bool mIsDisplayed;
    bool mIsSearched;
    CString mTitle;
};

namespace {

using CConfigurator = CMetadataItemViewInfoConfigurator;

// Equal titles end in no particular order.
void sSortByTitle(CMetadataItemViewInfoConfigurators& configurators)
{
    configurators.sort([](CConfigurator* configurator1, CConfigurator* configurator2, void*) {
        return configurator1->getTitle().compareTo(configurator2->getTitle(), CString::kCompareSortByName);
    });
}

// A leaf's own flag, else the group's children taken together.
UInt32 sGetState(const CMetadataItemViewInfoConfiguratorInternals& internals, bool leafFlag,
                 UInt32 (CConfigurator::*getChildState)() const)
{
    // The leaf test comes first because a leaf has no children either and would otherwise always
    // report kStateNone.
    if (internals.mViewInfo != nullptr)
        return leafFlag ? CConfigurator::kStateAll : CConfigurator::kStateNone;
    if (internals.mChildren.isEmpty())
        return CConfigurator::kStateNone;

    // The first child sets the measure and any child that differs makes the group mixed: flags 1,
    // 1, 0 give kStateMixed at the third, 0, 0, 0 give kStateNone. The member pointer lets one
    // walk serve both the displayed and the searched state. Children are leaves, so comparing with
    // kStateNone is enough.
    bool isFirstSet = (internals.mChildren[0]->*getChildState)() != CConfigurator::kStateNone;
    for (const CConfigurator* child : internals.mChildren) {
        if (((child->*getChildState)() != CConfigurator::kStateNone) != isFirstSet)
            return CConfigurator::kStateMixed;
    }

    return isFirstSet ? CConfigurator::kStateAll : CConfigurator::kStateNone;
}

} // namespace

CMetadataItemViewInfoConfigurators::CMetadataItemViewInfoConfigurators() :
    TPtrArray<CMetadataItemViewInfoConfigurator*>(true)
{
}

// Delegates first, so the array already owns its elements when rows are added.
CMetadataItemViewInfoConfigurators::CMetadataItemViewInfoConfigurators(const CMetadataItemViewInfos& viewInfos) :
    CMetadataItemViewInfoConfigurators()
{
    for (UInt32 index = 0; index < viewInfos.getFamilyCount(); index++) {
        UInt32 familyID = viewInfos.getFamilyIDAtIndex(index);
        const TPtrArray<CMetadataItemViewInfo*>& familyViewInfos = viewInfos.getViewInfosOfFamilyAtIndex(index);
        // A family gives one row even with a single item, while each item without one gets its
        // own. A family of three items and two items without a family make three rows.
        if (familyID != CMetadataItemViewInfos::kNoFamilyID) {
            add(new CConfigurator(familyViewInfos, viewInfos.getFamilyTitle(familyID)));
            continue;
        }
        for (CMetadataItemViewInfo* viewInfo : familyViewInfos)
            add(new CConfigurator(*viewInfo, CMetadataItem::kNameStyleWithFamily));
    }
    // Sorted once all rows are in, so groups and single items mingle by title instead of following
    // the order the families were first used.
    sSortByTitle(*this);
}

void CMetadataItemViewInfoConfigurators::applyToViewInfos() const
{
    for (const CConfigurator* configurator : *this)
        configurator->applyToViewInfos();
}

// Const covers only the array itself; the rows it points to do change.
void CMetadataItemViewInfoConfigurators::loadFromViewInfos() const
{
    for (CConfigurator* configurator : *this)
        configurator->loadFromViewInfos();
}

bool CMetadataItemViewInfoConfigurators::isAnyItemSearched() const
{
    for (const CConfigurator* configurator : *this) {
        // Looks at pending flags, so an edit counts before it is applied. A mixed group counts as
        // searched.
        if (configurator->getSearchedState() != CConfigurator::kStateNone)
            return true;
    }

    return false;
}

// The flags are a snapshot: later changes made directly to the view info show only after
// loadFromViewInfos.
CMetadataItemViewInfoConfigurator::CMetadataItemViewInfoConfigurator(CMetadataItemViewInfo& viewInfo,
                                                                     UInt32 nameStyle) :
    mInternals(new CMetadataItemViewInfoConfiguratorInternals{{}, &viewInfo, nameStyle, viewInfo.isDisplayed(),
                                                              viewInfo.isSearched(), CString::mEmpty})
{
}

CMetadataItemViewInfoConfigurator::CMetadataItemViewInfoConfigurator(const TPtrArray<CMetadataItemViewInfo*>& viewInfos,
                                                                     const CString& title) :
    mInternals(new CMetadataItemViewInfoConfiguratorInternals{{}, nullptr, CMetadataItem::kNameStylePlain, false,
                                                              false, title})
{
    for (CMetadataItemViewInfo* viewInfo : viewInfos)
        mInternals->mChildren.add(new CConfigurator(*viewInfo, CMetadataItem::kNameStylePlain));
    sSortByTitle(mInternals->mChildren);
}

CMetadataItemViewInfoConfigurator::~CMetadataItemViewInfoConfigurator()
{
    // Deletes the children too, as the child list owns them; the view infos stay.
    delete mInternals;
}

const CMetadataItemViewInfoConfigurators& CMetadataItemViewInfoConfigurator::getChildren() const
{
    return mInternals->mChildren;
}

CString CMetadataItemViewInfoConfigurator::getTitle() const
{
    // A leaf asks its item for the name on each call, so only groups keep a title.
    return (mInternals->mViewInfo != nullptr) ?
            mInternals->mViewInfo->getMetadataItem().getName(mInternals->mNameStyle) : mInternals->mTitle;
}

UInt32 CMetadataItemViewInfoConfigurator::getDisplayedState() const
{
    return sGetState(*mInternals, mInternals->mIsDisplayed, &CConfigurator::getDisplayedState);
}

UInt32 CMetadataItemViewInfoConfigurator::getSearchedState() const
{
    return sGetState(*mInternals, mInternals->mIsSearched, &CConfigurator::getSearchedState);
}

void CMetadataItemViewInfoConfigurator::setDisplayed(bool isDisplayed)
{
    mInternals->mIsDisplayed = isDisplayed;
    // Reaches the leaves a group's state is computed from, so one call turns a mixed group into
    // all or none. For a leaf the loop does nothing.
    for (CConfigurator* child : mInternals->mChildren)
        child->setDisplayed(isDisplayed);
}

void CMetadataItemViewInfoConfigurator::setSearched(bool isSearched)
{
    mInternals->mIsSearched = isSearched;
    for (CConfigurator* child : mInternals->mChildren)
        child->setSearched(isSearched);
}

bool CMetadataItemViewInfoConfigurator::isSearchable() const
{
    // Read live from the view info, as this flag is never edited here. A group without children is
    // not searchable.
    if (mInternals->mViewInfo != nullptr)
        return mInternals->mViewInfo->isSearchable();
    for (const CConfigurator* child : mInternals->mChildren) {
        if (child->isSearchable())
            return true;
    }

    return false;
}

void CMetadataItemViewInfoConfigurator::applyToViewInfos() const
{
    if (mInternals->mViewInfo != nullptr) {
        // Both flags are written even if unedited, which overwrites any change made directly to
        // the view info since the last load. The width is left alone.
        mInternals->mViewInfo->setDisplayed(mInternals->mIsDisplayed);
        mInternals->mViewInfo->setSearched(mInternals->mIsSearched);
    }
    // The list calls this method on each child; the recursion ends at leaves, whose lists are
    // empty.
    mInternals->mChildren.applyToViewInfos();
}

void CMetadataItemViewInfoConfigurator::loadFromViewInfos()
{
    // A group has nothing of its own to load: its state follows once the children have loaded.
    if (mInternals->mViewInfo != nullptr) {
        mInternals->mIsDisplayed = mInternals->mViewInfo->isDisplayed();
        mInternals->mIsSearched = mInternals->mViewInfo->isSearched();
    }
    mInternals->mChildren.loadFromViewInfos();
}
