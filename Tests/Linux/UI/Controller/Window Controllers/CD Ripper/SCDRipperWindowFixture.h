// The CD ripper window's bench: the two imported discs, "Ocean Recordings" (disc A, three tracks) and "Birds" (two
// tracks), in the database; scripted alerts that note the window of each sheet; a controller of its own (as in
// a fresh program) and the images put into the stand-in drive.

#pragma once

#include "CDImages.h"
#include "CD Ripper/CDRipperWindowController.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CDiscMonitor.h"
#include "CMediaAssetCDRipper.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaStartUp.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "QFWindow.h"
#include "SScriptedPanels.h"
#include "SUIFixtures.h"
#include "XPreferences.h"
#include "../../../../../Media Processors/SImportedDiscs.h"

#include <QLabel>

#include <string>
#include <vector>

// A progress report: a quarter overall, half the disc, three quarters of track 7 at index 2.
inline CEvent sCDRipperProgressEvent(Float32 overall = 0.25f, Float32 disc = 0.5f, Float32 track = 0.75f,
                                     UInt16 trackNumber = 7, UInt16 index = 2)
{
    using R = CMediaAssetCDRipper;
    // Each number goes in with a four-character type and its own size, and a reader has to ask for
    // it with the same pair, as SPanelWatcher does with 'sing' and a Float32.
    CEvent event(R::kKindProgress);
    event.setParameter(R::kParameterFractionDone, 'sing', sizeof(overall), &overall);
    event.setStringParameter(R::kParameterDoneText, CString("0:01:06"));
    event.setParameter(R::kParameterDiscFraction, 'sing', sizeof(disc), &disc);
    event.setStringParameter(R::kParameterJobSpeed, CString("11.0x"));
    event.setParameter(R::kParameterTrack, 'ushr', sizeof(trackNumber), &trackNumber);
    event.setStringParameter(R::kParameterPositionText, CString("0:00:12"));
    event.setParameter(R::kParameterTrackFraction, 'sing', sizeof(track), &track);
    event.setStringParameter(R::kParameterTrackSpeed, CString("3.0x"));
    event.setParameter(R::kParameterIndex, 'ushr', sizeof(index), &index);
    return event;
}

// The window is noted before the base class takes the request, so it is already in the list if the
// completion runs inside that call.
struct SWindowNotingAlerts : SScriptedAlerts {
    void beginSheet(const SAlertRequest& request, QWidget* window, Completion completion) override
    {
        mWindows.push_back(window);
        SScriptedAlerts::beginSheet(request, window, std::move(completion));
    }
    std::vector<std::string> messages() const
    {
        // Message and informative text are joined as "message | informative", so one comparison of
        // vectors checks both texts and the order of the alerts.
        std::vector<std::string> texts;
        for (const SAlertRequest& request : mRequests)
            texts.push_back(JobHarness::sText(request.mMessageText) + " | " +
                            JobHarness::sText(request.mInformativeText));
        return texts;
    }

    std::vector<QWidget*> mWindows;
};

struct SCDRipperWindowFixture {
    // The members, the controller included, are built before this body runs, so their constructors
    // cannot rely on the calls made here.
    explicit SCDRipperWindowFixture(const std::string& rows = SImportedDiscs::kFieldTrips) : mDiscs(rows)
    {
        CMediaStartUp::run();
        CPreferences::remove(kRipFormatPref);
        MediaAssetProcessorUIPrompts::install();
    }
    ~SCDRipperWindowFixture()
    {
        // The controller goes first and by hand, so that work its end leaves queued is pumped
        // while the discs and the stage still exist.
        mController.reset();
        for (int pass = 0; pass < 3; pass++)
            mDiscs.mStage.pump();
        Host::CDiscMonitor::pollNow();
        CPreferences::remove(kRipFormatPref);
    }

    JobHarness::SJobStage& stage() { return mDiscs.mStage; }
    CDRipperWindowController& controller() { return *mController; }
    // Needs a ripper to exist, since the pointer is dereferenced unchecked; state() can be asked
    // without one.
    CMediaAssetCDRipper& ripper() { return *mController->getMediaAssetCDRipper(); }
    // Gives 0 without a ripper, so 0 alone does not prove that there is one.
    UInt32 state() const
    {
        CMediaAssetCDRipper* ripper = mController->getMediaAssetCDRipper();
        return (ripper != nullptr) ? ripper->getState() : 0;
    }
    // Through the database's disc monitor, as in the program.
    void insert(const SCDImage& image, const std::string& name)
    {
        // Watching starts before the image goes in, so the poll that finds the disc has the
        // database listening; the pump then delivers what the poll queued.
        CDatabase::startWatchingVolumes();
        mImagePaths.push_back(sWriteCDImage(mImages.mPath, name, image));
        Host::CDiscMonitor::insertImage(mImagePaths.back());
        Host::CDiscMonitor::pollNow();
        stage().pump();
    }
    // At least one insert() must come first, since back() needs a non-empty list. The path stays
    // in the list afterwards.
    void removeLastImage()
    {
        Host::CDiscMonitor::removeImage(mImagePaths.back());
        Host::CDiscMonitor::pollNow();
        stage().pump();
    }
    bool isDriveEmpty() const
    {
        // Polls first, so the answer reflects the drive now and not at the last poll.
        Host::CDiscMonitor::pollNow();
        return Host::CDiscMonitor::getVolumes().empty();
    }
    std::string text(const QLabel* field) const { return field->text().toStdString(); }
    CMediaAssetProcessSettings storedSettings() const
    {
        // Built from the preference at each call, so a test sees what was stored, not what the
        // window holds.
        return CMediaAssetProcessSettings(sGetDictionaryXPref(kRipFormatPref, CString::mEmpty));
    }
    // Ends on any state but 2, and so also when there is no ripper, for which state() gives 0.
    bool waitUntilWaiting() { return stage().pumpUntil([this] { return state() != 2; }, 200000); }

    inline static const SPref kRipFormatPref{"CDRipFileFormat"};
    SInstalledColorRegistry mColors;
    SImportedDiscs mDiscs;
    SWindowNotingAlerts mAlerts;
    SCDScratchFolder mImages;
    std::vector<std::string> mImagePaths;
    // Declared last, so it is built after the discs, alerts and scratch folder that the other
    // members set up.
    std::unique_ptr<CDRipperWindowController> mController = std::make_unique<CDRipperWindowController>();
};
