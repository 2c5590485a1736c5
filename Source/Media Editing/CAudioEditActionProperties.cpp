/*
 * Runs a markup properties sheet as a two-step action, with one template serving four kinds of
 * item. The first step shows the sheet and waits; the sheet's completion stores the answer and
 * switches the action to the apply step, which keeps, adds or removes the item and reports the
 * change. Overloads on the item's pointer type choose the markup list, and a specialization for
 * each kind chooses the sheet. The internals object travels as the action's user data, so it has
 * to outlive the steps and the open sheet.
 */
#include "CAudioEditActionProperties.h"

#include "CAudioEditActionUI.h"
#include "CDefaultMarkerNames.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"

// What differs between the kinds: the markup list that holds the item, the sheet, and the names that learn.
namespace {

// The second parameter only selects the overload by its type. It is not read, so the template can
// write the same call for each kind of item.
const TPtrArray<CFade*>& sList(const CMediaFileMetadata& markup, const CFade*) { return markup.getFades(); }
const TPtrArray<CLoop*>& sList(const CMediaFileMetadata& markup, const CLoop*) { return markup.getLoops(); }
const TPtrArray<CMarker*>& sList(const CMediaFileMetadata& markup, const CMarker*) { return markup.getMarkers(); }
const TPtrArray<CRegion*>& sList(const CMediaFileMetadata& markup, const CRegion*) { return markup.getRegions(); }

void sAdd(CMediaFileMetadata& markup, CFade* fade) { markup.addFade(fade); }
void sAdd(CMediaFileMetadata& markup, CLoop* loop) { markup.addLoop(loop); }
void sAdd(CMediaFileMetadata& markup, CMarker* marker) { markup.addMarker(marker); }
void sAdd(CMediaFileMetadata& markup, CRegion* region) { markup.addRegion(region); }

void sRemove(CMediaFileMetadata& markup, CFade* fade) { markup.removeFade(fade); }
void sRemove(CMediaFileMetadata& markup, CLoop* loop) { markup.removeLoop(loop); }
void sRemove(CMediaFileMetadata& markup, CMarker* marker) { markup.removeMarker(marker); }
void sRemove(CMediaFileMetadata& markup, CRegion* region) { markup.removeRegion(region); }

// Fades have no names.
void sLearn(const CFade&) {}
// Teaches the same list that getDefaultLoopName draws on for the next new loop.
void sLearn(const CLoop& loop) { sGetDefaultLoopNames().learn(loop.mName); }
void sLearn(const CMarker& marker) { sGetDefaultMarkerNames().learn(marker.mName); }
void sLearn(const CRegion& region) { sGetDefaultRegionNames().learn(region.mName); }

} // namespace

// State of one properties action, from opening the sheet to applying the answer. The owns flags
// decide who deletes an item: true while it belongs to this object, false once it is in the markup
// or already deleted.
template <typename T> struct TAudioEditActionPropertiesInternals {
    // An item counts as new when the markup's list does not hold its pointer at this moment. The
    // test has to run before anything is added, because the answer is later handled by these flags
    // and not by a second search.
    TAudioEditActionPropertiesInternals(T* item, T* secondItem, const CMediaFileMetadata& markup) :
            mItem(item), mSecondItem(secondItem), mOwnsItem(!sList(markup, item).contains(item)),
            mOwnsSecondItem((secondItem != nullptr) && !sList(markup, secondItem).contains(secondItem)) {}
    // Covers an action that is destroyed while its sheet is still unanswered: a new item is freed
    // here.
    ~TAudioEditActionPropertiesInternals() { dropNewItems(); }

    // Clears the flags after deleting, so that the destructor's later call does not delete the
    // same items again.
    void dropNewItems()
    {
        if (mOwnsItem)
            delete mItem;
        if (mOwnsSecondItem)
            delete mSecondItem;
        mOwnsItem = mOwnsSecondItem = false;
    }

    void show(SAudioEditActionContext* context);
    SError apply(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, UInt32& status);

    // The duration goes into a member because the sheet is given its address and stays open after
    // this step returns.
    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void* userData,
                             UInt32& status)
    {
        auto& internals = *static_cast<TAudioEditActionPropertiesInternals*>(userData);
        internals.mDuration = context->mEditMediaFile->getDuration();
        internals.show(context);
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    }
    // Only records the answer and sets the next step; the markup itself is changed in apply, which
    // gets the context and the step info that the change has to be reported in.
    static void sCompletion(void* userData, UInt32 answer)
    {
        auto& internals = *static_cast<TAudioEditActionPropertiesInternals*>(userData);
        internals.mResult = (SInt32) answer;
        internals.mAction->setStepProc(sApplyStep, CString(), userData);
    }
    static SError sApplyStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status)
    {
        return static_cast<TAudioEditActionPropertiesInternals*>(userData)->apply(context, stepInfo, status);
    }

    // The sheet's answer: 0 keeps the item, 2 removes it, and any other value cancels. The initial
    // 1 therefore counts as cancelled.
    SInt32 mResult = 1;
    // Set in the body of the action's constructor, since this object is created before the
    // action's base is complete. The completion needs it to set the next step.
    CAudioEditAction* mAction = nullptr;
    T* mItem;
    // Markers only: the end of a marked selection, or none.
    T* mSecondItem;
    // A new item, not yet in the markup.
    bool mOwnsItem;
    bool mOwnsSecondItem;
    // Filled by the sheet step before show passes its address on.
    CTimeInfo mDuration;
};

template <typename T>
SError TAudioEditActionPropertiesInternals<T>::apply(SAudioEditActionContext* context,
                                                     SAudioEditActionStepInfo& stepInfo, UInt32& status)
{
    // Carries out the answer. Keeping and removing both end at the flags below the switch, while
    // cancelling returns early and leaves the step info as it was.
    CMediaFileMetadata& markup = *context->mMediaFileMetadata;
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    switch (mResult) {
        case 0:
            if (mOwnsItem)
                sAdd(markup, mItem);
            if (mOwnsSecondItem)
                sAdd(markup, mSecondItem);
            // The markup holds the items now, so the destructor must no longer delete them.
            mOwnsItem = mOwnsSecondItem = false;
            sLearn((mSecondItem != nullptr) ? *mSecondItem : *mItem);
            break;
        case 2:
            // Only the first marker goes; a new second one goes with a new first.
            if (!mOwnsItem)
                sRemove(markup, mItem);
            // An item just taken out of the markup has a false flag and is not touched here; a new
            // one never joined the markup and is deleted.
            dropNewItems();
            break;
        default:
            dropNewItems();
            return CAudioEditAction::kCancelledError;
    }
    stepInfo.mSamplesChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

// The four specializations have to stand before the constructors below, because naming sSheetStep
// there instantiates the template's call to show.
template <> void TAudioEditActionPropertiesInternals<CFade>::show(SAudioEditActionContext* context)
{
    // The fade sheet is the one that also gets the file's channel count.
    CAudioEditActionFadePropertiesUI::showPropertiesSheet(
            context->mUIInfo, {context->mAudioDisplaySettings, sCompletion, mItem, context->mMediaFileMetadata,
                               &mDuration, context->mEditMediaFile->getChannels(), this});
}

template <> void TAudioEditActionPropertiesInternals<CLoop>::show(SAudioEditActionContext* context)
{
    CAudioEditActionLoopPropertiesUI::showPropertiesSheet(
            context->mUIInfo,
            {context->mAudioDisplaySettings, sCompletion, mItem, context->mMediaFileMetadata, &mDuration, this});
}

template <> void TAudioEditActionPropertiesInternals<CMarker>::show(SAudioEditActionContext* context)
{
    CAudioEditActionMarkerPropertiesUI::showPropertiesSheet(
            context->mUIInfo, {context->mAudioDisplaySettings, sCompletion, mItem, mSecondItem,
                               context->mMediaFileMetadata, &mDuration, this});
}

template <> void TAudioEditActionPropertiesInternals<CRegion>::show(SAudioEditActionContext* context)
{
    CAudioEditActionRegionPropertiesUI::showPropertiesSheet(
            context->mUIInfo,
            {context->mAudioDisplaySettings, sCompletion, mItem, context->mMediaFileMetadata, &mDuration, this});
}

namespace {

// Callers name T explicitly, since it cannot be deduced from a nullptr second item. The result is
// passed to the base as user data and cast back to this same type.
template <typename T>
TAudioEditActionPropertiesInternals<T>* sMakeInternals(T* item, T* secondItem, SAudioEditActionContext* context)
{
    return new TAudioEditActionPropertiesInternals<T>(item, secondItem, *context->mMediaFileMetadata);
}

} // namespace

// MARK: Fade

CAudioEditActionFadeProperties::CAudioEditActionFadeProperties(CFade* fade, SAudioEditActionContext* context) :
        CAudioEditAction(context, TAudioEditActionPropertiesInternals<CFade>::sSheetStep, CString(),
                         sMakeInternals<CFade>(fade, nullptr, context)),
        mInternals(static_cast<TAudioEditActionPropertiesInternals<CFade>*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionFadeProperties::~CAudioEditActionFadeProperties()
{
    // Has to come before the delete, because the steps reach the internals through the user data
    // pointer.
    stop();
    delete mInternals;
}

// MARK: Loop

CAudioEditActionLoopProperties::CAudioEditActionLoopProperties(CLoop* loop, SAudioEditActionContext* context) :
        CAudioEditAction(context, TAudioEditActionPropertiesInternals<CLoop>::sSheetStep, CString(),
                         sMakeInternals<CLoop>(loop, nullptr, context)),
        mInternals(static_cast<TAudioEditActionPropertiesInternals<CLoop>*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionLoopProperties::~CAudioEditActionLoopProperties()
{
    stop();
    delete mInternals;
}

CString CAudioEditActionLoopProperties::getDefaultLoopName()
{
    return sGetDefaultLoopNames().getNextName();
}

// MARK: Marker

CAudioEditActionMarkerProperties::CAudioEditActionMarkerProperties(CMarker* marker, CMarker* secondMarker,
                                                                   SAudioEditActionContext* context) :
        CAudioEditAction(context, TAudioEditActionPropertiesInternals<CMarker>::sSheetStep, CString(),
                         sMakeInternals<CMarker>(marker, secondMarker, context)),
        mInternals(static_cast<TAudioEditActionPropertiesInternals<CMarker>*>(getUserData()))
{
    // The steps and the completion work on one internals object for both markers, so a pair is
    // confirmed or cancelled together.
    mInternals->mAction = this;
}

CAudioEditActionMarkerProperties::~CAudioEditActionMarkerProperties()
{
    stop();
    delete mInternals;
}

CString CAudioEditActionMarkerProperties::getDefaultMarkerName()
{
    return sGetDefaultMarkerNames().getNextName();
}

// MARK: Region

CAudioEditActionRegionProperties::CAudioEditActionRegionProperties(CRegion* region, SAudioEditActionContext* context) :
        CAudioEditAction(context, TAudioEditActionPropertiesInternals<CRegion>::sSheetStep, CString(),
                         sMakeInternals<CRegion>(region, nullptr, context)),
        mInternals(static_cast<TAudioEditActionPropertiesInternals<CRegion>*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionRegionProperties::~CAudioEditActionRegionProperties()
{
    stop();
    delete mInternals;
}

CString CAudioEditActionRegionProperties::getDefaultRegionName()
{
    return sGetDefaultRegionNames().getNextName();
}
