/*
 * Runs a region spotter as an edit action. The constructor fills the request with destination,
 * file and name, the first step adds the selection and starts the spotter, and the steps after it
 * only report. The spotter's events reach handleEvent, which writes the progress and the finished
 * flag that sStep reads on its next pass.
 */
#include "CAudioEditActionSpot.h"

#include "Assertions.h"
#include "CEvent.h"
#include "CMediaFileMetadata.h"
#include "CRegionSpotter.h"
#include "RegionSpotterUI.h"

struct CAudioEditActionSpotInternals {
    static SError sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                        UInt32& status);

    bool mFinished = false;
    bool mStarted = false;
    CAudioEditAction* mAction = nullptr;
    CRegionSpotter mSpotter;
    SRegionSpotterRequest mRequest;
    SRegionSpotterUIInfo* mSpotterUIInfo = nullptr;
    UInt64 mProgress = 0;
};

SError CAudioEditActionSpotInternals::sStep(SAudioEditActionContext*, SAudioEditActionStepInfo& stepInfo,
                                            void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionSpotInternals*>(userData);
    if (!internals.mStarted) {
        SRegionSpotterRequest& request = internals.mRequest;
        // Position, length and channels are taken from the step info, which the constructor does
        // not have.
        request.mSelectionStart = stepInfo.mPosition;
        request.mSelectionLength = stepInfo.mTotalCount;
        request.mSelectionChannelCount = stepInfo.mChannelCount;
        request.mSelectionChannelBitmap = stepInfo.mChannelBitmap;
        // Set before the start, so a start that fails is returned once and not tried again by a
        // further step.
        internals.mStarted = true;
        internals.mSpotter.setup(*internals.mSpotterUIInfo, internals.mAction, &request);
        SError error = internals.mSpotter.start();
        if (error != kNoError)
            return error;
    }
    // Holds the count of the last progress event, so 0 until one has arrived.
    stepInfo.mDoneCount = internals.mProgress;
    // The spotter runs on the same loop: one call per pass lets it take its turn.
    status = internals.mFinished ? CAudioEditAction::kStatusFinished : CAudioEditAction::kStatusNextPass;
    return kNoError;
}

CAudioEditActionSpot::CAudioEditActionSpot(UInt32 rangeKind, UInt32 destinationApp, UInt32 trackDestination,
                                           CRegion* region, SAudioEditActionContext* context,
                                           SRegionSpotterUIInfo* spotterUIInfo) :
        CAudioEditAction(context, CAudioEditActionSpotInternals::sStep, CString("Preparing audio..."),
                         new CAudioEditActionSpotInternals),
        mInternals(static_cast<CAudioEditActionSpotInternals*>(getUserData()))
{
    AssertNotNil(spotterUIInfo);
    mInternals->mAction = this;
    mInternals->mSpotterUIInfo = spotterUIInfo;
    SRegionSpotterRequest& request = mInternals->mRequest;
    request.mDestination = destinationApp;
    request.mTrackOption = trackDestination;
    request.mEditMediaFile = context->mEditMediaFile;
    if (region != nullptr) {
        setRangeToItem(rangeKind, region->mStartTime, region->mDuration);
        request.mName = region->mName;
    } else {
        setRange(rangeKind);
        request.mName = CString("Region");
    }
}

CAudioEditActionSpot::~CAudioEditActionSpot()
{
    // Comes first, because sStep works on the internals that the next line frees; the spotter is a
    // member of them and goes too.
    stop();
    delete mInternals;
}

SError CAudioEditActionSpot::handleEvent(const CEvent& event)
{
    // The class sits in the upper 32 bits and the kind in the lower, so one switch tests both.
    // Without the cast to UInt64 the shift could lose the class.
    switch (event.getClassAndKind()) {
        case ((UInt64) CEvent::kClassCustom << 32) | CRegionSpotter::kStartedKind:
            return kNoError;
        case ((UInt64) CEvent::kClassCustom << 32) | CRegionSpotter::kProgressKind:
            event.getParameter(CRegionSpotter::kWrittenParameter, 'ucom', sizeof(UInt64), &mInternals->mProgress);
            return kNoError;
        case ((UInt64) CEvent::kClassCustom << 32) | CRegionSpotter::kFinishedKind:
            mInternals->mFinished = true;
            return kNoError;
        default:
            return CAudioEditAction::handleEvent(event);
    }
}
