/*
 * Finds the one markup item that exactly matches the current selection and removes it. A single
 * search serves both the delete step and the static query that reports the item's kind, so for the
 * same settings and markup the reported kind is the one deleted. Kinds that are not displayed are
 * ignored, and the rest are tried in a fixed order: fades, loops, markers, regions.
 */
#include "CAudioEditActionDeleteMetaInfo.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CMediaFileMetadata.h"

namespace {

// The item the selection denotes, with its kind's word; an empty word when there is none.
struct SDenotedItem {
    const char* mKind = "";
    CFade* mFade = nullptr;
    CLoop* mLoop = nullptr;
    CMarker* mMarker = nullptr;
    CRegion* mRegion = nullptr;
};

// Both start and duration must be equal; an overlap is not enough. A selection of 500 samples from
// 1000 matches a loop with that same span, but not one of 400 samples from 1000. Among equal items
// the first in the list is taken.
template <typename T> T* sFirstOfSpan(const TPtrArray<T*>& items, const CAudioDisplaySettings& settings)
{
    for (T* item : items)
        if ((item->mStartTime == settings.mSelectionStartTime) && (item->mDuration == settings.mSelectionDuration))
            return item;
    return nullptr;
}

SDenotedItem sFindDenotedItem(const CAudioDisplaySettings& settings, const CMediaFileMetadata& metadata)
{
    SDenotedItem found;
    // Fades must also match in their channels, so two fades with the same span on different
    // channels are told apart by the selection's channel bitmap.
    if (settings.mDisplayFades)
        for (CFade* fade : metadata.getFades())
            if ((fade->mStartTime == settings.mSelectionStartTime) &&
                (fade->mDuration == settings.mSelectionDuration) &&
                (fade->mChannelBitmap == settings.mSelectionChannelBitmap)) {
                found.mFade = fade;
                found.mKind = "Fade";
                return found;
            }
    // When no loop fits, the assignment leaves mLoop null and the search goes on to the next kind.
    if (settings.mDisplayLoops && ((found.mLoop = sFirstOfSpan(metadata.getLoops(), settings)) != nullptr)) {
        found.mKind = "Loop";
        return found;
    }
    // A marker is a point in time, so it can be meant only by a selection without length.
    if (settings.mDisplayMarkers && (settings.mSelectionDuration == CTimeInfo()))
        for (CMarker* marker : metadata.getMarkers())
            if (marker->mTime == settings.mSelectionStartTime) {
                found.mMarker = marker;
                found.mKind = "Marker";
                return found;
            }
    if (settings.mDisplayRegions && ((found.mRegion = sFirstOfSpan(metadata.getRegions(), settings)) != nullptr))
        found.mKind = "Region";
    return found;
}

SError sDeleteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void*, UInt32& status)
{
    CMediaFileMetadata& metadata = *context->mMediaFileMetadata;
    SDenotedItem found = sFindDenotedItem(*context->mAudioDisplaySettings, metadata);
    // At most one of the four pointers is set, because the search stops at its first match. If a
    // loop and a region share the selected span and both are displayed, the loop goes and the
    // region stays until the next delete.
    if (found.mFade != nullptr)
        metadata.removeFade(found.mFade);
    if (found.mLoop != nullptr)
        metadata.removeLoop(found.mLoop);
    if (found.mMarker != nullptr)
        metadata.removeMarker(found.mMarker);
    if (found.mRegion != nullptr)
        metadata.removeRegion(found.mRegion);
    // Sent even when nothing matched; the action then still finishes without an error.
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

} // namespace

CAudioEditActionDeleteMetaInfo::CAudioEditActionDeleteMetaInfo(SAudioEditActionContext* context) :
        CAudioEditAction(context, sDeleteStep, CString("Deleting metainfo..."), nullptr)
{
}

CAudioEditActionDeleteMetaInfo::~CAudioEditActionDeleteMetaInfo()
{
    stop();
}

void CAudioEditActionDeleteMetaInfo::findMetaInfoAtSelection(const CAudioDisplaySettings& settings,
                                                             const CMediaFileMetadata& metadata, bool& found,
                                                             CString& kind)
{
    SDenotedItem item = sFindDenotedItem(settings, metadata);
    kind = CString(item.mKind);
    // An empty kind is the sign that nothing matched, as each kind of match sets its own word.
    found = !kind.isEmpty();
}
