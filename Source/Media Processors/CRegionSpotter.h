// Places audio in a workstation session: writes each requested asset, or the selection of the editor's working
// file, to WAVE files in the workstation's format (interleaved for Logic; one mono file per channel for Pro Tools)
// and asks the workstation to add each written file as a region. A co-operative job, one step per main-loop pass,
// parked between runs; start() begins again at building the items.
//
// Missing asset files and a Logic that cannot be asked its rate stop the run with an alert, whose dismissal
// finishes it; an item whose pipeline cannot be built or fails is left out of the spotting; a Pro Tools failure
// stops the spotting at that file (regions placed before stay placed). Output names are the item names made valid
// as single file names; the region names sent keep the text as given.
//
// Events to the handler, class 'Cust', sent on the main thread: 'RSp1' started ('InSt' the text, 'RSp2' the item
// count, 'RSp6' samples to write in all); 'RSp2' progress at most every 0.1 s unless at an item's end ('RSp1' item
// index, 'RSp3' and 'RSp4' the item's samples written and duration, 'RSp5' samples written in all, 'RSp2', 'RSp6'
// and 'RSp7' the status text); 'RSp3' finished, also when there was nothing to spot. Main thread only.

#pragma once

#include "CMediaAssetArray.h"
#include "CPreferences.h"
#include "CThreadX.h"

class CEditMediaFile;
struct CRegionSpotterInternals;
struct SRegionSpotterUIInfo;

enum : UInt32 {
    kRegionSpotterDestinationLogic = 1,
    kRegionSpotterDestinationProTools = 2,
};

// Filled by the caller and only read by the spotter, which does not own it.
struct SRegionSpotterRequest {
    UInt32 mDestination = kRegionSpotterDestinationProTools;
    // Pro Tools: 0 the channels of an item on the streams of one track, items one after another; 1 every file on a
    // track of its own at position 0. Logic: 3 spots in mode 2, any other in mode 1.
    UInt32 mTrackOption = 0;
    // When empty, the edit-file fields are used.
    CMediaAssetArray mMediaAssets;
    CEditMediaFile* mEditMediaFile = nullptr;
    CString mName;
    UInt64 mSelectionStart = 0;
    UInt64 mSelectionLength = 0;
    UInt16 mSelectionChannelCount = 0;
    UInt64 mSelectionChannelBitmap = 0;
};

class CRegionSpotter : public CThreadX {
public:
    static constexpr OSType kStartedKind = 'RSp1';
    static constexpr OSType kProgressKind = 'RSp2';
    static constexpr OSType kFinishedKind = 'RSp3';
    static constexpr OSType kStartTextParameter = 'InSt';
    static constexpr OSType kItemIndexParameter = 'RSp1';
    static constexpr OSType kItemCountParameter = 'RSp2';
    static constexpr OSType kItemWrittenParameter = 'RSp3';
    static constexpr OSType kItemDurationParameter = 'RSp4';
    static constexpr OSType kWrittenParameter = 'RSp5';
    static constexpr OSType kTotalParameter = 'RSp6';
    static constexpr OSType kStatusParameter = 'RSp7';

    static const SUInt32Pref kLogicBitsPref;
    static const SUInt32Pref kProToolsWillCopyFilesPref;
    // A text record is made at first use, after static initialisation.
    static const SStringPref& getProToolsFileStorageFolderPathPref();
    static const SUInt32Pref kProToolsBitsPref;
    static const SFloat32Pref kProToolsSampleRatePref;

    CRegionSpotter();
    ~CRegionSpotter() override;

    // Keeps a copy of the interface info; neither the handler nor the request is owned.
    void setup(const SRegionSpotterUIInfo& info, CEventHandler* handler, SRegionSpotterRequest* request);
    SError start() override;
    bool isRunning() const override;
    // Parked until runNow().
    void pause();
    // Parks and removes the items; no event.
    void cancel();
    // As cancel, then 'RSp3' when notifying.
    void finish(bool notify);
    // finish(true) at the next pass, unless the spotter is gone by then.
    void finishOnNextPass();

    // Only the spotter's own finishing event.
    SError handleEvent(const CEvent& event) override;
    UInt64 doWork() override;

    static bool isApplicationAvailable(UInt32 destination);
    // When the storage-folder preference is empty: the user's Library folder (the Desktop when there is none) /
    // "Quillfen" / "Pro Tools Session Files", each level made when missing, and its path stored in the preference.
    static void ensureProToolsFileStorageFolder();

private:
    void buildItems();
    void checkDestination();
    void setUpItem();
    void writeItem();
    void spotRegions();
    void waitForAlert();

    CRegionSpotterInternals* mInternals;
};
