// The document behind one audio editor window: the content in a working file, its markup, the view state, the
// processing settings used to write it out, the undo history, and a background measurement of the working file's
// peak and RMS level. It runs at most one edit action at a time and hears its end ("AEA1", "AEA2"), which it hands
// on to its listener (the window), with "AES1" when the analysis starts or ends. Without a listener (headless) it
// settles each action's end itself, as the window does.
//
// Main thread only; the actions and the analysis run as co-operative jobs of the main loop.

#pragma once

#include "CArrayX.h"
#include "CSession.h"
#include "CTimeInfo.h"

class CAudioDisplaySettings;
class CAudioEditAction;
class CData;
class CDictionaryX;
class CFade;
class CFileX;
class CLoop;
class CMarker;
class CMediaAsset;
class CMediaAssetProcessSettings;
class CMediaFileMetadata;
class CRegion;
struct CAudioEditSessionInternals;
struct SAudioEditActionContext;
struct SRegionSpotterUIInfo;

class CAudioEditSession : public CSession {
public:
    static constexpr OSType kAnalysisKind = 'AES1';

    // "snef" once the shell sets it; empty before.
    static CString sFileExtension;
    // Older or sibling edit-session extensions that are still opened.
    static CArrayX sLegacyFileExtensions;

    // A new, empty document of 2 channels at 44100 Hz with its initial state.
    CAudioEditSession();
    // From the pasteboard: a document at the pasted rate and channel count that pastes it. Unreadable pasteboard
    // data start nothing and leave the empty document with its initial state.
    explicit CAudioEditSession(bool fromPasteboard);
    // From a block copied to data: a document at its rate, wide enough for the channels its bitmap names, that
    // pastes it. Unreadable or misplaced data start nothing.
    explicit CAudioEditSession(const CData& data);
    // A session file waits for startLoad; any other file is imported into a new working file.
    CAudioEditSession(const CFileX& file, bool isSessionFile);
    // Edits a library asset on a copy of its description; hears when the database removes it ("AsRm").
    explicit CAudioEditSession(CMediaAsset* asset);
    // Stops its action and its analysis; frees each working file once.
    ~CAudioEditSession() override;

    SError handleEvent(const CEvent& event) override;
    void setEventHandler(CEventHandler* eventHandler) override;
    // Documents are read and written by the load and save actions.
    SError readFromFile() override;
    SError writeToFile() override;
    CString getFileExtension() const override;
    // With the working asset's file names in brackets.
    CString getName() const override;

    // The window's bookkeeping of an action's end: the initial state after the first success, the modified flag,
    // and after a failure the undoable action's state discarded (restored when the action changed the content).
    // Answers whether the window must close (the action that was to fill the document failed).
    bool settleActionEnd(const CEvent& event);

    CAudioDisplaySettings* getAudioDisplaySettings();
    CMediaFileMetadata* getMediaFileMetadata();
    CMediaAssetProcessSettings* getMediaAssetProcessSettings();
    void setMediaAssetProcessSettings(const CMediaAssetProcessSettings& settings);
    SAudioEditActionContext* getAudioEditActionContext();
    CMediaAsset* getMediaAsset() const;
    CMediaAsset* getOriginalMediaAsset() const;
    bool hasRunningAction() const;
    bool isRunningActionUndoable() const;
    // -1.0 while not measured.
    void getPeakAndRMS(Float32* peak, Float32* rms) const;
    // The original asset, or one of the same library folder sharing a file name with the working asset.
    bool isEditingMediaAsset(const CMediaAsset* asset) const;

    // Unless forced, nothing when both values are known; restarts a running analysis.
    void startPeakAndRMSAnalysis(bool force);
    void stopPeakAndRMSAnalysis();

    static bool isSessionFileExtension(const CString& extension);
    static void addLegacySessionFileExtension(const CString& extension);

    // What every factory does before it makes its action: false (a warning logged) while an action runs;
    // otherwise the analysis is stopped when asked and, for an undo name, the undo state saved.
    bool prepareForAction(bool stopAnalysis, const CString* undoName);
    // The action made after prepareForAction; the session owns it until its end.
    void setRunningAction(CAudioEditAction* action, bool undoable);
    // The scope an action gets: the selection variant passes its own scope (1 or 0) when the selection is not
    // empty, every other case the entire content (2).
    UInt32 getActionScope(bool onSelection, UInt32 selectionScope) const;

    // Markup shortcuts: each saves its undo state and works at once; the caller redraws.
    void makeFade(UInt32 fadeType);
    void removeFade(CFade* fade);
    void removeLoop(CLoop* loop);
    void removeMarker(CMarker* marker);
    void removeRegion(CRegion* region);

    // Undo and redo.
    void saveUndoState(const CString& name);
    bool hasInitialState() const;
    // Null when there is none.
    const CString* getUndoName() const;
    const CString* getRedoName() const;
    // Needs an undo state: the last one, or with revertToOriginal the first, emptying the list.
    void undo(bool revertToOriginal);
    // Needs a redo state.
    void redo();
    // Drops the last undo state; when the failed action changed the content first, that state is restored
    // (without a redo state) and the answer is true: the window redraws as after an undo. Nothing on an empty list.
    bool discardLastUndoState();

    // Texts of the working file and the selection, in the session's horizontal units.
    CString getDurationString() const;
    CString getSampleRateString() const;
    void getSelectionTimeStrings(CString& start, CString& end, CString& duration) const;

    void setHorizontalUnits(SInt32 units);
    // Also the app-wide default.
    void setVerticalUnits(SInt32 units);
    void toggleDisplayFades();
    void toggleDisplayLoops();
    void toggleDisplayMarkers();
    void toggleDisplayRegions();
    void toggleSnapToGrid();
    void toggleSnapToZeroCrossing();

    // A channel count of 0xFFFF selects every channel; the play head goes to the start.
    void setSelection(const CTimeInfo& start, const CTimeInfo& duration, UInt16 channelCount, UInt64 channelBitmap);
    void resetSelection();
    void selectAll();
    // The item becomes the selection and the view is centred on it.
    void setSelectionToFade(const CFade& fade);
    void setSelectionToLoop(const CLoop& loop);
    void setSelectionToRegion(const CRegion& region);
    void setSelectionBetweenMarkers(const CMarker& first, const CMarker& second);
    // The typed field keeps the one typed before it as its anchor.
    void setSelectionStartFromString(const CString& text);
    void setSelectionEndFromString(const CString& text);
    void setSelectionDurationFromString(const CString& text);

    void setViewWindow(const CTimeInfo& start, const CTimeInfo& duration);
    // By start time, wrapping around; none while regions are hidden or there are none.
    CRegion* getPreviousRegion() const;
    CRegion* getNextRegion() const;
    // A play head at or past the end goes to 0; the working file reads everything from its start.
    void prepareForPlayback();

    // MARK: Markup, automatic regions and spotting
    // Each assumes that no action runs. Those that save an undo state make the running action undoable.
    // "Delete " and the word of what the selection denotes; stops the analysis.
    void startDeleteMetaInfo();
    // "Set Fade Properties"; stops the analysis. A fade not in the markup joins it on OK.
    void startSetFadeProperties(CFade* fade);
    // "Set Loop Properties", "Set Marker Properties", "Set Region Properties".
    void startSetLoopProperties(CLoop* loop);
    void startSetMarkerProperties(CMarker* marker);
    void startSetRegionProperties(CRegion* region);
    // New items with the default names, over the selection (or at the play head), in their properties sheet:
    // "Make Loop", "Mark", "Mark" (a second marker at the selection's end when it is not empty), "Make Region".
    void makeLoop();
    void markPlayHead();
    void markSelection();
    void makeRegion();
    // "Auto Region" (the selection when it is not empty) or "Auto Region Entire Content"; stops the analysis.
    void startAutoRegion(bool onSelection);
    // Not undoable: the region's span on the selected channels, else the selection (when asked for and not
    // empty) or the entire content on the selected channels. The spotter's window info must outlive the action.
    void startSpot(UInt32 destinationApp, UInt32 trackDestination, CRegion* region,
                   SRegionSpotterUIInfo* spotterUIInfo, bool selectionOnly);

    // Export actions: the analysis stops, no undo state.
    void startExport();
    void startExportRegions();
    // Writes the content back over the working asset's files; the analysis stops, no undo state.
    void startCommitChanges();

    // MARK: Clipboard and paste actions

    void startCopy();
    // The block is filled when the copy finishes; it must outlive the action.
    void startCopyToData(CData* out);
    void startCut();
    void startDelete();
    void startPaste();
    void startPasteToBeginning();
    void startPasteToEnd();

    // MARK: Document actions

    // Reads the session's document file into a new working file.
    void startLoad();
    // Writes the document file with the editor's two view options and its waveform view settings (copied).
    void startSave(const CFileX* file, bool displayMoviePreview, bool displayWaveformOverview,
                   const CDictionaryX* waveformViewSettings);

    // MARK: Processing actions
    // Each stops the analysis and saves its undo state; the selection variant works on the selection's channels
    // when the selection is not empty, otherwise on the entire content. The undo name follows the variant asked
    // for, whatever the selection.

    // "Apply Gain" / "Apply Gain To Entire Content".
    void startApplyGain(bool onSelection);
    // "Apply Plugin" / "Apply Plugin to Entire Content", on a new instance of the family's plug-in at the index.
    void startApplyPlugin(UInt32 family, UInt32 index, bool onSelection);
    // "Invert" / "Invert Entire Content".
    void startInvert(bool onSelection);
    // "Make Silence", on the selection's channels.
    void startMakeSilence();
    // "Normalize" (levels measured first) / "Normalize Entire Content" (with the analysis's levels as they stand
    // after it stopped: -1.0 when it had not finished).
    void startNormalize(bool onSelection);
    // "Remove DC" / "Remove DC from Entire Content".
    void startRemoveDCOffset(bool onSelection);
    // "Swap Channels" / "Swap Channels in Entire Content".
    void startSwapChannels(bool onSelection);

    // MARK: Format, reshape and scan actions
    // Each assumes that no action runs, saves its undo state and stops the analysis, but for find peak.

    // "Add/Remove Channels", "Change Sample Rate", "Resample": the working file is replaced or relabelled.
    void startAddRemoveChannels();
    void startChangeSampleRate();
    void startResample();
    // "Reverse" (the selection on all channels, when it is not empty) or "Reverse Entire Content".
    void startReverse(bool onSelection);
    // "Insert Silence" at the selection start; "Crop" keeps only the selection; "Auto Trim" the entire content.
    void startInsertSilence();
    void startCrop();
    void startAutoTrim();
    // "Find Peak" (the selection on its channels, when it is not empty) or "Find Peak in Entire Content"; the
    // analysis goes on.
    void startFindPeak(bool onSelection);

private:
    CAudioEditSessionInternals* mInternals;
};
