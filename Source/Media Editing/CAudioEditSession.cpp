/*
 * Keeps one audio document open for editing, with its working sound file, markup, selection, undo
 * history and level analysis. Once the document exists, an edit action starts in two steps:
 * prepareForAction refuses if another action runs and saves an undo state when given a name, then
 * setRunningAction takes the new action. The action's end comes back to handleEvent, which frees
 * it, brings times and levels up to date and passes the event to the listener or to
 * settleActionEnd. Undo states and the current content can share a working file, so a file is
 * freed once nothing refers to it.
 */
#include "CAudioEditSession.h"

#include "Assertions.h"
#include "CAIFFMediaFileSettings.h"
#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CAudioEditActionCommitChanges.h"
#include "CAudioEditActionExport.h"
#include "CAudioEditActionClipboard.h"
#include "CAudioEditActionDocument.h"
#include "CAudioEditActionImport.h"
#include "CAudioEditActionAutoRegion.h"
#include "CAudioEditActionDeleteMetaInfo.h"
#include "CAudioEditActionProperties.h"
#include "CAudioEditActionSpot.h"
#include "CAudioEditActionPaste.h"
#include "CAudioEditActionApplyPlugin.h"
#include "CAudioEditActionRangeProcessing.h"
#include "CAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CAudioEditActionFormat.h"
#include "CAudioEditActionReshape.h"
#include "CAudioEditActionScan.h"
#include "CAudioEditSessionStateInfo.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDatabase.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFileMetadata.h"
#include "COneShotTimer.h"
#include "CProcessingServices.h"
#include "CQFMetadataRegistry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

// Empty until set from elsewhere; while it is empty isSessionFileExtension matches the legacy
// extensions alone.
CString CAudioEditSession::sFileExtension;
CArrayX CAudioEditSession::sLegacyFileExtensions;

namespace {

constexpr Float32 kNewDocumentSampleRate = 44100.0f;
constexpr UInt16 kNewDocumentChannels = 2;
// An event's class sits in the upper 32 bits and its kind in the lower 32, the form that
// registerHandler and getClassAndKind use here.
constexpr UInt64 kAssetsRemoved = ((UInt64) CEvent::kClassCustom << 32) | CDatabase::kAssetsRemovedKind;

UInt64 sAllChannelsBitmap(UInt16 channelCount)
{
    // Bit n stands for channel n, so 2 channels give 0b11 and 6 give 0b111111. Shifting a 64-bit
    // value by 64 is undefined in C++, so 64 channels or more take the full mask directly.
    return (channelCount >= 64) ? ~0ULL : ((1ULL << channelCount) - 1);
}

CTimeInfo sSamples(SInt64 count, Float32 rate)
{
    // The count is raised to 0 before the cast, because a negative value made unsigned would
    // become an enormous time.
    return CTimeInfo(CTimeInfo::kFormatSamples, (UInt64) std::max<SInt64>(count, 0), rate);
}

// A time as a signed sample count at the rate, whatever its form.
SInt64 sSamplesAt(const CTimeInfo& time, Float32 rate)
{
    // A count already at this rate is returned untouched, so no rounding can shift it.
    if ((time.getType() == CTimeInfo::kTypeSamples) && (time.getSampleRate() == rate))
        return (SInt64) time.getSampleCount();
    if (time.getType() == CTimeInfo::kTypeSeconds) {
        // A typed time past any file, or no number at all, must not wrap around to a count before its start.
        Float64 samples = (Float64) time.getSecondCount() * rate;
        // NaN has to be caught before the clamp: its comparisons are all false, so clamp would
        // hand it on to llround, whose result for it is unspecified.
        if (std::isnan(samples))
            return 0;
        // This is 2^62, which a double holds exactly. It is half the SInt64 range, so callers can
        // still add a position within the file to a clamped value without overflow. In the
        // ordinary case 1.5 seconds at 44100 gives 66150.
        constexpr Float64 kLimit = 4611686018427387904.0;
        return (SInt64) std::llround(std::clamp(samples, -kLimit, kLimit));
    }
    // Frames, and samples at another rate, are converted on a copy so that the caller's time keeps
    // its own form and rate.
    CTimeInfo copy = time;
    copy.setSampleRate(rate);
    return (SInt64) copy.getSampleCount();
}

bool sIsZero(const CTimeInfo& time)
{
    // The count is tested in the form the time is stored in, so no rate is needed and a very short
    // duration is not rounded down to zero.
    switch (time.getType()) {
        case CTimeInfo::kTypeSamples: return time.getSampleCount() == 0;
        case CTimeInfo::kTypeFrames: return time.getFrameCount() == 0;
        default: return time.getSecondCount() == 0.0f;
    }
}

UInt32 sUInt32Parameter(const CEvent& event, OSType name)
{
    // A parameter that is absent reads as 0, so callers that test for 1 treat a missing flag as
    // not set.
    UInt32 value = 0;
    if (event.hasParameter(name))
        event.getParameter(name, 'magn', sizeof(value), &value);
    return value;
}

void sLogWarning(const char* text)
{
    CLogServices::logWarning(CString(text), CString("starting an edit action"), __FILE__, __func__, __LINE__);
}

} // namespace

// The state behind one session. The action context holds pointers to members of this struct, so it
// has to stay at one address for as long as an action can use that context.
struct CAudioEditSessionInternals {
    CAudioEditSessionInternals(CAudioEditSession& owner, CMediaAsset* asset, const CFileX* file, UInt16 channelCode,
                               Float32 sampleRate);
    ~CAudioEditSessionInternals();

    CEditMediaFile& getFile() const { return *mActionContext.mEditMediaFile; }
    Float32 getRate() const { return getFile().getSampleRate(); }
    CTimeInfo getDuration() const { return getFile().getDuration(); }

    // The state is new, or the one given made again.
    CAudioEditSessionStateInfo* takeSnapshot(const CString& name, CAudioEditSessionStateInfo* reused = nullptr);
    // Overwrites the current content, settings and markup with those of the state. It frees
    // neither the state nor the working file that was current before; the caller does that
    // afterwards.
    void restoreFrom(CAudioEditSessionStateInfo& state);
    void dropRedoState();
    // The redo state, no longer the session's (its working file freed when nothing else refers to it).
    CAudioEditSessionStateInfo* detachRedoState();
    // Frees a working file that neither the content nor any state refers to.
    void releaseIfUnused(CEditMediaFile* file);
    void rescaleTimes();
    void stopAnalysis();
    static void sAnalysisStep(COneShotTimer* timer, UInt64 userData);
    void endAnalysis(Float32 peak, Float32 rms);
    void sendAnalysisNotice();

    // Gives the selection field typed most recently other than the one being typed now, which is
    // the value to hold fixed. After typing start (1) and then end (2), typing a duration (3)
    // gives 2, while typing the end again gives 1. The result is 0 when no other field was typed.
    UInt32 getAnchor(UInt32 field) const { return (mLastSelectionField != field) ? mLastSelectionField : mPreviousSelectionField; }
    void recordField(UInt32 field);
    void storeSelection(SInt64 start, SInt64 duration);
    void centreViewOnSelection();
    void selectItem(const CTimeInfo& start, const CTimeInfo& duration);
    SInt64 parseTime(const CString& text) const;

    CAudioEditSession& mOwner;
    CEventHandler* mListener = nullptr;
    // The asset the session was opened from. It belongs to others and becomes null when an
    // assets-removed event lists it, so test it before use.
    CMediaAsset* mOriginalMediaAsset = nullptr;
    // The session's working copy, owned by mMediaAssetLibrary. Both are null for a document made
    // from neither an asset nor an imported file.
    CMediaAsset* mMediaAsset = nullptr;
    CMediaAssetLibrary* mMediaAssetLibrary = nullptr;
    CAudioDisplaySettings mAudioDisplaySettings;
    // The last two different fields typed: 1 for the start, 2 for the end, 3 for the duration and
    // 0 for none. They are saved with each undo state.
    UInt32 mLastSelectionField = 0;
    UInt32 mPreviousSelectionField = 0;
    CFileMediaInfo mEditFileMediaInfo{nullptr};
    CMediaAssetProcessSettings mProcessSettings;
    CMediaFileMetadata mMediaFileMetadata;
    SAudioEditActionContext mActionContext;
    // Tells settleActionEnd whether an undo state was saved for the running action and has to be
    // dropped if the action fails.
    bool mRunningActionUndoable = false;
    CAudioEditAction* mRunningAction = nullptr;
    CAudioAnalyzerOutputUnit* mAnalyzerUnit = nullptr;
    COneShotTimer* mAnalysisTimer = nullptr;
    // Both levels are -1 until an analysis has completed, and go back to -1 when a new one starts
    // or a running one fails.
    Float32 mPeakValue = -1.0f;
    Float32 mRMSValue = -1.0f;
    // The first state saved, kept apart from the undo list so that it is not offered as an undo
    // step. Whether it exists also tells if the session's first content has arrived.
    CAudioEditSessionStateInfo* mInitialState = nullptr;
    // There is a single redo step: each undo replaces it and saving a new undo state drops it.
    CAudioEditSessionStateInfo* mRedoState = nullptr;
    TPtrArray<CAudioEditSessionStateInfo*> mUndoStates{true};
};

CAudioEditSessionInternals::CAudioEditSessionInternals(CAudioEditSession& owner, CMediaAsset* asset,
                                                       const CFileX* file, UInt16 channelCode, Float32 sampleRate) :
        mOwner(owner)
{
    // A reference into the process settings, so what is filled in below is also the format that
    // the export and commit actions receive.
    CFileMediaInfo& format = mProcessSettings.mFileMediaInfo;
    if (asset != nullptr) {
        mOriginalMediaAsset = asset;
        const CFolderX& folder = asset->getMediaAssetLibrary()->getFolder();
        // The working copy gets a private library set to the same folder, so edits to the copy
        // leave the caller's asset object alone while its files are still found in place.
        mMediaAssetLibrary = new CMediaAssetLibrary(nullptr, CDictionaryX(), 2);
        mMediaAssetLibrary->setLocation(folder);
        mMediaAsset = new CMediaAsset(mMediaAssetLibrary);
        *mMediaAsset = *asset;
        mMediaFileMetadata = asset->getMediaFileMetadata();
        // An asset without files (a damaged database) keeps an empty description: its import reports it missing.
        if (asset->getFileMediaInfoCount() > 0)
            format = *asset->getFileMediaInfoAtIndex(0);
        if (format.getAudioTrackMediaInfoCount() > 0)
            format.getAudioTrackMediaInfoAtIndex(0)->setChannels(channelCode);
        mProcessSettings.mDestFolderOption = 1;
        mProcessSettings.mDestFolder = folder;
        // An asset made of two or more files is set to be written as split files again.
        mProcessSettings.mSplitAudioFileOption = (asset->getFileMediaInfoCount() >= 2) ? 1 : 0;
        mProcessSettings.mRetainVideoTracks = format.getVideoTrackMediaInfoCount() > 0;
    } else {
        if (file != nullptr) {
            mMediaAssetLibrary = new CMediaAssetLibrary(nullptr, CDictionaryX(), 2);
            mMediaAssetLibrary->setLocation(file->getParentFolder());
            mMediaAsset = new CMediaAsset(mMediaAssetLibrary);
        }
        // A document without an asset starts with a 16-bit big-endian AIFF description at the
        // given rate and channels.
        format = CFileMediaInfo(nullptr);
        format.setFileTypeID('AIFF');
        format.setFileSettings(CAIFFMediaFileSettings(CData()).getData());
        CAudioTrackMediaInfo& track = *format.addAudioTrackMediaInfo();
        track.setCodecTypeID('NONE');
        track.setBitDepth(16);
        track.setSampleRate(sampleRate);
        track.setChannels(channelCode);
        track.setBigEndian(true);
    }

    // The view state in the content's rate, every channel selected.
    Float32 rate = sampleRate;
    // The low byte of the channel code is the channel count. This value and the given rate stay in
    // use only when the format has no audio track, as with an asset that has no files.
    UInt16 channels = channelCode & 0xFF;
    if (format.getAudioTrackMediaInfoCount() > 0) {
        const CAudioTrackMediaInfo& track = *format.getAudioTrackMediaInfoAtIndex(0);
        rate = track.getSampleRate(true);
        channels = track.getChannelCount();
    }
    CAudioDisplaySettings& settings = mAudioDisplaySettings;
    for (CTimeInfo* time : {&settings.mSelectionStartTime, &settings.mSelectionDuration,
                            &settings.mViewWindowStartTime, &settings.mViewWindowDuration,
                            &settings.mPlayHeadCurrentTime})
        time->setSampleRate(rate);
    settings.mSelectionChannelCount = channels;
    settings.mSelectionChannelBitmap = sAllChannelsBitmap(channels);

    // The working file has a format of its own, 32-bit interleaved samples, independent of the bit
    // depth or file type that the document is exported in.
    mEditFileMediaInfo.setFileTypeID('Edit');
    CAudioTrackMediaInfo& editTrack = *mEditFileMediaInfo.addAudioTrackMediaInfo();
    editTrack.setCodecTypeID('fPCM');
    editTrack.setBitDepth(32);
    editTrack.setSampleRate(sampleRate);
    editTrack.setChannels(channelCode);
    editTrack.setInterleaved(true);
    editTrack.getDuration().setSampleRate(sampleRate);

    mActionContext.mEditMediaFile = new CEditMediaFile(mEditFileMediaInfo);
    mActionContext.mAudioDisplaySettings = &mAudioDisplaySettings;
    mActionContext.mMediaFileMetadata = &mMediaFileMetadata;
    // The session itself is the handler in the context, which is how an action's finished or
    // failed event reaches CAudioEditSession::handleEvent.
    mActionContext.mEventHandler = &owner;
    mActionContext.mMetadataRegistry = CQFMetadataRegistry::sGetShared();
}

CAudioEditSessionInternals::~CAudioEditSessionInternals()
{
    // The files are gathered while the states that name them still exist, and each one once,
    // because several states can share a file and it must not be deleted twice.
    std::vector<CEditMediaFile*> files;
    auto collect = [&files](CEditMediaFile* file) {
        if ((file != nullptr) && (std::find(files.begin(), files.end(), file) == files.end()))
            files.push_back(file);
    };
    if (mRedoState != nullptr)
        collect(mRedoState->getEditMediaFile());
    collect(mActionContext.mEditMediaFile);
    for (CAudioEditSessionStateInfo* state : mUndoStates)
        collect(state->getEditMediaFile());
    if (mInitialState != nullptr)
        collect(mInitialState->getEditMediaFile());

    // The action first: an import reads the working asset, which the library owns.
    delete mRunningAction;
    delete mMediaAssetLibrary;
    // The analysis reads the current working file, so it has to end before the files are deleted
    // below.
    stopAnalysis();
    delete mRedoState;
    delete mInitialState;
    for (CEditMediaFile* file : files)
        delete file;
}

// MARK: Undo states

CAudioEditSessionStateInfo* CAudioEditSessionInternals::takeSnapshot(const CString& name,
                                                                     CAudioEditSessionStateInfo* reused)
{
    // The state refers to the working file by pointer, so snapshots taken around a change of
    // markup alone share one file. A reused state has its name and file replaced first, then the
    // rest, like a new one.
    CAudioEditSessionStateInfo* state = reused;
    if (state != nullptr)
        state->reuse(name, mActionContext.mEditMediaFile, mActionContext.mEditMovie);
    else
        state = new CAudioEditSessionStateInfo(name, mActionContext.mEditMediaFile, mActionContext.mEditMovie);
    state->setProcessSettings(mProcessSettings);
    state->setAudioDisplaySettings(mAudioDisplaySettings, mLastSelectionField, mPreviousSelectionField);
    state->setMediaFileMetadata(mMediaFileMetadata);
    return state;
}

void CAudioEditSessionInternals::restoreFrom(CAudioEditSessionStateInfo& state)
{
    state.restoreProcessSettings(mProcessSettings);
    // The file pointer is switched before restoreEditMediaFile runs at the end, so the current
    // file is already the state's own when its contents are put back. The file that was current is
    // no longer referred to here, so a caller that may have to free it keeps its pointer first.
    mActionContext.mEditMediaFile = state.getEditMediaFile();
    mAudioDisplaySettings = state.getAudioDisplaySettings(mLastSelectionField, mPreviousSelectionField);
    mMediaFileMetadata = state.getMediaFileMetadata();
    state.restoreEditMediaFile();
}

void CAudioEditSessionInternals::dropRedoState()
{
    delete detachRedoState();
}

CAudioEditSessionStateInfo* CAudioEditSessionInternals::detachRedoState()
{
    CAudioEditSessionStateInfo* state = mRedoState;
    if (state == nullptr)
        return nullptr;
    // Cleared before the release, because releaseIfUnused keeps any file that mRedoState still
    // names and would otherwise find this very state. The returned state may now name a deleted
    // file, so the caller may only delete it or pass it to takeSnapshot for reuse.
    mRedoState = nullptr;
    releaseIfUnused(state->getEditMediaFile());
    return state;
}

void CAudioEditSessionInternals::releaseIfUnused(CEditMediaFile* file)
{
    // Callers must first remove their own reference, such as the state they are discarding, or the
    // file counts as used and stays. A null file is ignored.
    if ((file == nullptr) || (file == mActionContext.mEditMediaFile))
        return;
    if (((mInitialState != nullptr) && (mInitialState->getEditMediaFile() == file)) ||
        ((mRedoState != nullptr) && (mRedoState->getEditMediaFile() == file)))
        return;
    for (CAudioEditSessionStateInfo* state : mUndoStates)
        if (state->getEditMediaFile() == file)
            return;
    delete file;
}

// After a new working file: every stored time in the new rate.
void CAudioEditSessionInternals::rescaleTimes()
{
    // The content must already have its new rate, since this is read from the current file.
    Float32 rate = getRate();
    for (CFade* fade : mMediaFileMetadata.getFades()) {
        fade->mStartTime.setSampleRate(rate);
        fade->mDuration.setSampleRate(rate);
    }
    for (CLoop* loop : mMediaFileMetadata.getLoops()) {
        loop->mStartTime.setSampleRate(rate);
        loop->mDuration.setSampleRate(rate);
    }
    for (CMarker* marker : mMediaFileMetadata.getMarkers())
        marker->mTime.setSampleRate(rate);
    for (CRegion* region : mMediaFileMetadata.getRegions()) {
        region->mStartTime.setSampleRate(rate);
        region->mDuration.setSampleRate(rate);
    }
    CAudioDisplaySettings& settings = mAudioDisplaySettings;
    for (CTimeInfo* time : {&settings.mSelectionStartTime, &settings.mSelectionDuration,
                            &settings.mViewWindowStartTime, &settings.mViewWindowDuration,
                            &settings.mPlayHeadCurrentTime})
        time->setSampleRate(rate);
    // A new layout keeps the selected channels it still has, or selects them all.
    UInt64 channels = sAllChannelsBitmap(getFile().getChannels());
    // Going from stereo to mono, a selection of both channels (0b11) becomes 0b01, while a
    // selection of the second alone (0b10) has nothing left and falls back to all channels, again
    // 0b01. Channels added by a wider layout are not selected on their own.
    UInt64 selected = settings.mSelectionChannelBitmap & channels;
    settings.mSelectionChannelBitmap = (selected != 0) ? selected : channels;
    settings.mSelectionChannelCount = (UInt16) std::popcount(settings.mSelectionChannelBitmap);
}

// MARK: Analysis

void CAudioEditSessionInternals::stopAnalysis()
{
    // The timer goes first, because its step works on the analyzer unit. Setting both pointers to
    // null makes a second call harmless. The measured levels are left as they are.
    delete mAnalysisTimer;
    mAnalysisTimer = nullptr;
    delete mAnalyzerUnit;
    mAnalyzerUnit = nullptr;
}

void CAudioEditSessionInternals::sendAnalysisNotice()
{
    // The event carries no levels. It is sent when an analysis starts and again when it ends, and
    // the listener reads the values through getPeakAndRMS.
    if (mListener == nullptr)
        return;
    CEvent event(CAudioEditSession::kAnalysisKind);
    event.send(mListener);
}

void CAudioEditSessionInternals::endAnalysis(Float32 peak, Float32 rms)
{
    mPeakValue = peak;
    mRMSValue = rms;
    // The analysis is taken down before the listener hears of it. In the reverse order, a new
    // analysis started by the listener in response would be deleted here.
    stopAnalysis();
    sendAnalysisNotice();
}

void CAudioEditSessionInternals::sAnalysisStep(COneShotTimer*, UInt64 userData)
{
    // The timer's user data is the address of the internals, cast to an integer in
    // startPeakAndRMSAnalysis.
    auto& internals = *reinterpret_cast<CAudioEditSessionInternals*>(userData);
    SMPUReadInfo info;
    SError error = internals.mAnalyzerUnit->doAudioWork(info);
    // One call handles one portion of the audio. No error means that more remains, so the work
    // goes on at the timer's next call.
    if (error == kNoError)
        return;
    if (error != kEndOfDataError) {
        // A source that fails once would fail on every pass.
        LogErrorCode(error, CString("analysing the working file's levels"));
        CLogServices::logWarning(CString("The level analysis of the working file stopped"),
                                 CString("analysing the working file's levels"), __FILE__, __func__, __LINE__);
        // endAnalysis deletes the timer whose call this is and the analyzer unit, so nothing after
        // it may touch either. The -1 values mark the levels as unknown.
        internals.endAnalysis(-1.0f, -1.0f);
        return;
    }
    Float32 peak = 0.0f;
    Float32 rms = 0.0f;
    // The levels have to be read out before endAnalysis, which deletes the unit that holds them.
    internals.mAnalyzerUnit->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &peak, &rms);
    internals.endAnalysis(peak, rms);
}

// MARK: Construction

CAudioEditSession::CAudioEditSession() :
        mInternals(new CAudioEditSessionInternals(*this, nullptr, nullptr, kNewDocumentChannels,
                                                  kNewDocumentSampleRate))
{
    // No action runs for an empty document, so its initial state is saved at once rather than when
    // an action finishes.
    saveUndoState(CString());
}

CAudioEditSession::CAudioEditSession(bool fromPasteboard) : mInternals(nullptr)
{
    // A temporary action reads just the clipboard's format, since the internals need the rate and
    // channel count before they can be built. If this fails, the result is an empty document with
    // the default format.
    CAudioEditAction reader;
    Float32 rate = kNewDocumentSampleRate;
    UInt16 channels = kNewDocumentChannels;
    bool isReadable = fromPasteboard && (reader.pasteFromClipboard() == kNoError) &&
            (reader.getEditInfoFormat(&rate, &channels, nullptr, nullptr) == kNoError);
    mInternals = isReadable ? new CAudioEditSessionInternals(*this, nullptr, nullptr, channels, rate) :
            new CAudioEditSessionInternals(*this, nullptr, nullptr, kNewDocumentChannels, kNewDocumentSampleRate);
    if (!isReadable) {
        saveUndoState(CString());
        return;
    }
    // The paste brings in the first content, so it is not undoable. The initial state is saved by
    // settleActionEnd when it finishes.
    setRunningAction(new CAudioEditActionPaste(&mInternals->mActionContext), false);
}

CAudioEditSession::CAudioEditSession(const CData& data) : mInternals(nullptr)
{
    CAudioEditAction reader;
    reader.setEditInfoFromCData(data);
    Float32 rate = kNewDocumentSampleRate;
    UInt16 channels = 0;
    UInt64 bitmap = 0;
    bool isReadable = (reader.getEditInfoFormat(&rate, &channels, &bitmap, nullptr) == kNoError) &&
            (std::popcount(bitmap) == channels);
    // The channels land where the bitmap names them, so the document is as wide as its highest one.
    auto width = (UInt16) (64 - std::countl_zero(bitmap));
    mInternals = isReadable ? new CAudioEditSessionInternals(*this, nullptr, nullptr, width, rate) :
            new CAudioEditSessionInternals(*this, nullptr, nullptr, kNewDocumentChannels, kNewDocumentSampleRate);
    if (isReadable)
        setRunningAction(new CAudioEditActionPasteFromData(data, &mInternals->mActionContext), false);
}

CAudioEditSession::CAudioEditSession(const CFileX& file, bool isSessionFile) :
        mInternals(new CAudioEditSessionInternals(*this, nullptr, isSessionFile ? nullptr : &file,
                                                  kNewDocumentChannels, kNewDocumentSampleRate))
{
    // A session file is merely recorded here. Its content arrives when startLoad is called, and
    // until then the session has neither an initial state nor a working asset.
    if (isSessionFile) {
        setFile(file);
        return;
    }
    CAudioEditSessionInternals& internals = *mInternals;
    setRunningAction(new CAudioEditActionImportFile(file, internals.mMediaAsset,
                                                    &internals.mProcessSettings.mFileMediaInfo,
                                                    &internals.mActionContext), false);
}

// The asset must not be null, as its channel map and rate are read before the body runs.
CAudioEditSession::CAudioEditSession(CMediaAsset* asset) :
        mInternals(new CAudioEditSessionInternals(*this, asset, nullptr, asset->getAudioChannelMap(0),
                                                  asset->getAudioSampleRate(0)))
{
    setRunningAction(new CAudioEditActionImportAsset(asset, &mInternals->mActionContext), false);
    CEvent::registerHandler(kAssetsRemoved, this);
}

CAudioEditSession::~CAudioEditSession()
{
    // Events are shut off before the internals go, as handleEvent uses them without a test.
    CEvent::unregisterHandlerFromAllEvents(this);
    delete mInternals;
}

SError CAudioEditSession::handleEvent(const CEvent& event)
{
    CAudioEditSessionInternals& internals = *mInternals;
    UInt64 classAndKind = event.getClassAndKind();
    if (classAndKind == kAssetsRemoved) {
        auto* assets = static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
        // The removed asset is compared by pointer and then forgotten, because the object may not
        // outlive this event. Editing goes on with the working copy.
        if ((assets != nullptr) && (internals.mOriginalMediaAsset != nullptr) &&
            assets->contains(internals.mOriginalMediaAsset))
            internals.mOriginalMediaAsset = nullptr;
        return kNoError;
    }
    bool isFinished = classAndKind == (((UInt64) CEvent::kClassCustom << 32) | CAudioEditAction::kFinishedKind);
    bool isFailed = classAndKind == (((UInt64) CEvent::kClassCustom << 32) | CAudioEditAction::kFailedKind);
    if (!isFinished && !isFailed)
        return CEvent::kNotHandledError;
    // The action is freed before anyone is told, so hasRunningAction is already false and the
    // listener can start the next action from within its handler.
    delete internals.mRunningAction;
    internals.mRunningAction = nullptr;
    if (isFinished) {
        // Times are rescaled before the event is passed on, so the listener sees selection, view
        // and markup in the content's new rate.
        if (sUInt32Parameter(event, CAudioEditAction::kSampleRateChangedParameter) == 1)
            internals.rescaleTimes();
        if (sUInt32Parameter(event, CAudioEditAction::kSamplesChangedParameter) == 1)
            startPeakAndRMSAnalysis(true);
    }
    // With a listener set, its result is returned and settleActionEnd is not called here. The undo
    // history and the dirty flag then depend on the listener calling it.
    if (internals.mListener != nullptr)
        return internals.mListener->handleEvent(event);
    settleActionEnd(event);
    return kNoError;
}

bool CAudioEditSession::settleActionEnd(const CEvent& event)
{
    // Tested by kind alone, so the caller passes just events that come from an action. The result
    // is true in one case: the action failed before the session had any initial state, which means
    // there is no content to go back to.
    switch (event.getKind()) {
        case CAudioEditAction::kFinishedKind:
            // The first action to finish supplies the starting content, so it creates the initial
            // state and does not mark the document as changed. Later ones do mark it.
            if (!hasInitialState())
                saveUndoState(CString());
            else
                setDirty(true);
            // Has to follow setDirty(true) above, as a finished save takes that path too and would
            // otherwise leave the document marked as changed.
            if (sUInt32Parameter(event, CAudioEditAction::kContentSavedParameter) == 1)
                setDirty(false);
            return false;
        case CAudioEditAction::kFailedKind:
            if (!hasInitialState())
                return true;
            // An action that was not undoable saved no state, so dropping the last one would
            // remove the step of an earlier edit.
            if (mInternals->mRunningActionUndoable && (getUndoName() != nullptr))
                discardLastUndoState();
            return false;
        default:
            return false;
    }
}

void CAudioEditSession::setEventHandler(CEventHandler* eventHandler)
{
    mInternals->mListener = eventHandler;
    CSession::setEventHandler(eventHandler);
}

SError CAudioEditSession::readFromFile()
{
    // Reads nothing, as the content is loaded by the action that startLoad begins.
    return kNoError;
}

SError CAudioEditSession::writeToFile()
{
    return kUnimplementedError;
}

CString CAudioEditSession::getFileExtension() const
{
    return sFileExtension;
}

CString CAudioEditSession::getName() const
{
    CString name = CSession::getName();
    // With a working asset the name is followed by its file names in brackets, as in "name
    // [files]".
    if (mInternals->mMediaAsset == nullptr)
        return name;
    return name + CString(" [") + mInternals->mMediaAsset->getFilenamesAsString() + CString("]");
}

CAudioDisplaySettings* CAudioEditSession::getAudioDisplaySettings()
{
    return &mInternals->mAudioDisplaySettings;
}

CMediaFileMetadata* CAudioEditSession::getMediaFileMetadata()
{
    return &mInternals->mMediaFileMetadata;
}

CMediaAssetProcessSettings* CAudioEditSession::getMediaAssetProcessSettings()
{
    return &mInternals->mProcessSettings;
}

void CAudioEditSession::setMediaAssetProcessSettings(const CMediaAssetProcessSettings& settings)
{
    mInternals->mProcessSettings = settings;
}

SAudioEditActionContext* CAudioEditSession::getAudioEditActionContext()
{
    return &mInternals->mActionContext;
}

CMediaAsset* CAudioEditSession::getMediaAsset() const
{
    return mInternals->mMediaAsset;
}

CMediaAsset* CAudioEditSession::getOriginalMediaAsset() const
{
    return mInternals->mOriginalMediaAsset;
}

bool CAudioEditSession::hasRunningAction() const
{
    return mInternals->mRunningAction != nullptr;
}

bool CAudioEditSession::isRunningActionUndoable() const
{
    return mInternals->mRunningActionUndoable;
}

void CAudioEditSession::getPeakAndRMS(Float32* peak, Float32* rms) const
{
    // Either pointer may be null when that value is not wanted. A result of -1 means not measured.
    if (peak != nullptr)
        *peak = mInternals->mPeakValue;
    if (rms != nullptr)
        *rms = mInternals->mRMSValue;
}

bool CAudioEditSession::isEditingMediaAsset(const CMediaAsset* asset) const
{
    const CAudioEditSessionInternals& internals = *mInternals;
    // The same object is the quick match. Otherwise the asset counts as being edited if it lies in
    // the same folder and shares at least one file name, which also catches another asset object
    // that describes the same files. The asset must not be null.
    if (asset == internals.mOriginalMediaAsset)
        return true;
    if ((internals.mMediaAsset == nullptr) || (asset->getMediaAssetLibrary() == nullptr) ||
        !(internals.mMediaAssetLibrary->getFolder() == asset->getMediaAssetLibrary()->getFolder()))
        return false;
    for (UInt32 index = 0; index < internals.mMediaAsset->getFileMediaInfoCount(); index++) {
        const CString& name = internals.mMediaAsset->getFileMediaInfoAtIndex(index)->getFilename();
        for (UInt32 other = 0; other < asset->getFileMediaInfoCount(); other++)
            if (name.equals(asset->getFileMediaInfoAtIndex(other)->getFilename(), CString::kCompareDefault))
                return true;
    }
    return false;
}

void CAudioEditSession::startPeakAndRMSAnalysis(bool force)
{
    CAudioEditSessionInternals& internals = *mInternals;
    // An unforced call returns early only when both levels are known. They are -1 while an
    // analysis runs, so such a call then starts the analysis over.
    if (!force && (internals.mPeakValue != -1.0f) && (internals.mRMSValue != -1.0f))
        return;
    internals.stopAnalysis();
    internals.mPeakValue = -1.0f;
    internals.mRMSValue = -1.0f;
    internals.mAnalyzerUnit = new CAudioAnalyzerOutputUnit(false);
    CEditMediaFile& file = internals.getFile();
    // The read range and channels are settings of the working file itself, which playback also
    // sets. They are put back to the whole content so that an earlier, narrower read does not
    // limit the measurement.
    file.setReadRange(0, file.getDuration().getSampleCount());
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    auto* reader = new CEditMediaFileReaderInputUnit(&file);
    SError error = CProcessingServices::connectAudioMPUs(reader, 0, internals.mAnalyzerUnit, 0, file.getBits(),
                                                         file.getChannels(), file.getSampleRate(), 0.0f, 0.0f);
    // After a failed connection no timer is made and no notice is sent, so the levels stay at -1.
    // The analyzer unit remains until the next stopAnalysis.
    if (error != kNoError) {
        LogErrorCode(error, CString("connecting the working file's level analysis"));
        delete reader;
        return;
    }
    internals.mAnalyzerUnit->logProcessChain(CString("Edit Action Process Chain:"));
    internals.mAnalysisTimer = new COneShotTimer(CAudioEditSessionInternals::sAnalysisStep,
                                                 reinterpret_cast<UInt64>(&internals), true, 0.0, 0.0);
    internals.sendAnalysisNotice();
}

void CAudioEditSession::stopPeakAndRMSAnalysis()
{
    mInternals->stopAnalysis();
}

bool CAudioEditSession::isSessionFileExtension(const CString& extension)
{
    // An empty current extension is skipped, so a file without an extension is not taken for a
    // session file because of it.
    if (!sFileExtension.isEmpty() && extension.equals(sFileExtension, 0))
        return true;
    for (UInt32 index = 0; index < sLegacyFileExtensions.getCount(); index++)
        if (extension.equals(sLegacyFileExtensions.getStringAtIndex(index), 0))
            return true;
    return false;
}

void CAudioEditSession::addLegacySessionFileExtension(const CString& extension)
{
    sLegacyFileExtensions += extension;
}

// MARK: Actions

bool CAudioEditSession::prepareForAction(bool stopAnalysis, const CString* undoName)
{
    // Refusing comes first, so a refused request leaves the analysis and undo history as they
    // were. The caller must then start nothing and change nothing.
    if (hasRunningAction()) {
        sLogWarning("An edit action was asked for while another one runs; nothing started");
        return false;
    }
    if (stopAnalysis)
        stopPeakAndRMSAnalysis();
    // The state has to be saved before the caller edits any markup or builds the action, or undo
    // would bring back content that is already changed. Saving it also drops the redo step.
    if (undoName != nullptr)
        saveUndoState(*undoName);
    return true;
}

// Takes over the action, which handleEvent deletes when its end is reported. The flag must be true
// exactly when prepareForAction was given an undo name, because a failure then removes the last
// undo state.
void CAudioEditSession::setRunningAction(CAudioEditAction* action, bool undoable)
{
    mInternals->mRunningAction = action;
    mInternals->mRunningActionUndoable = undoable;
}

UInt32 CAudioEditSession::getActionScope(bool onSelection, UInt32 selectionScope) const
{
    // The value 2 stands for the entire content. An empty selection gives it too, so an action
    // asked to work on a selection of zero length covers everything.
    return (onSelection && !sIsZero(mInternals->mAudioDisplaySettings.mSelectionDuration)) ? selectionScope : 2;
}

void CAudioEditSession::makeFade(UInt32 fadeType)
{
    CString name("Make Fade");
    if (!prepareForAction(false, &name))
        return;
    // The fade is added straight to the markup without an action, so no finished event follows. It
    // takes the current selection as it stands, including the selected channels.
    const CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    auto* fade = new CFade;
    fade->mType = fadeType;
    fade->mStartTime = settings.mSelectionStartTime;
    fade->mDuration = settings.mSelectionDuration;
    fade->mChannelBitmap = settings.mSelectionChannelBitmap;
    fade->mChannelCount = settings.mSelectionChannelCount;
    mInternals->mMediaFileMetadata.addFade(fade);
}

void CAudioEditSession::removeFade(CFade* fade)
{
    CString name("Remove Fade");
    if (prepareForAction(false, &name))
        mInternals->mMediaFileMetadata.removeFade(fade);
}

void CAudioEditSession::removeLoop(CLoop* loop)
{
    CString name("Remove Loop");
    if (prepareForAction(false, &name))
        mInternals->mMediaFileMetadata.removeLoop(loop);
}

void CAudioEditSession::removeMarker(CMarker* marker)
{
    CString name("Remove Marker");
    if (prepareForAction(false, &name))
        mInternals->mMediaFileMetadata.removeMarker(marker);
}

void CAudioEditSession::removeRegion(CRegion* region)
{
    CString name("Remove Region");
    if (prepareForAction(false, &name))
        mInternals->mMediaFileMetadata.removeRegion(region);
}

// MARK: Undo and redo

void CAudioEditSession::saveUndoState(const CString& name)
{
    CAudioEditSessionInternals& internals = *mInternals;
    internals.dropRedoState();
    CAudioEditSessionStateInfo* state = internals.takeSnapshot(name);
    // The first state saved becomes the initial one and getUndoName still returns null after it.
    // Later states are undo steps, the newest last.
    if (internals.mInitialState == nullptr)
        internals.mInitialState = state;
    else
        internals.mUndoStates.add(state);
}

bool CAudioEditSession::hasInitialState() const
{
    return mInternals->mInitialState != nullptr;
}

const CString* CAudioEditSession::getUndoName() const
{
    // Null means that there is nothing to undo. The string belongs to the state, so the pointer
    // must not be kept beyond the next change of the history.
    return mInternals->mUndoStates.isEmpty() ? nullptr : &mInternals->mUndoStates.getLast()->getName();
}

const CString* CAudioEditSession::getRedoName() const
{
    return (mInternals->mRedoState == nullptr) ? nullptr : &mInternals->mRedoState->getName();
}

void CAudioEditSession::undo(bool revertToOriginal)
{
    CAudioEditSessionInternals& internals = *mInternals;
    // Callers have to make sure first that getUndoName is not null.
    AssertFailIf(internals.mUndoStates.isEmpty());
    // The old redo step goes in either case. A plain undo reuses the state object for the new redo
    // step, while a revert lets it be deleted on return.
    std::unique_ptr<CAudioEditSessionStateInfo> previousRedo(internals.detachRedoState());
    // Reverting goes to the oldest undo state, the content as it was before the first edit still
    // on the list.
    CAudioEditSessionStateInfo* target = revertToOriginal ? internals.mUndoStates.getItemAt(0) :
            internals.mUndoStates.getLast();
    if (!revertToOriginal)
        internals.mRedoState = internals.takeSnapshot(target->getName(), previousRedo.release());
    CEditMediaFile* before = internals.mActionContext.mEditMediaFile;
    internals.restoreFrom(*target);
    if (revertToOriginal) {
        // A revert can leave several files without a user. They are gathered before removeAll
        // drops the states that name them, and each once, as a file released twice would be
        // deleted twice. In a plain undo the redo state keeps the old file in use.
        std::vector<CEditMediaFile*> files{before};
        for (CAudioEditSessionStateInfo* state : internals.mUndoStates)
            if (std::find(files.begin(), files.end(), state->getEditMediaFile()) == files.end())
                files.push_back(state->getEditMediaFile());
        internals.mUndoStates.removeAll();
        for (CEditMediaFile* file : files)
            internals.releaseIfUnused(file);
    } else {
        // The state is removed only after restoreFrom has read it.
        internals.mUndoStates.remove(target);
    }
    // The levels belong to the content just replaced, so they are measured again.
    stopPeakAndRMSAnalysis();
    startPeakAndRMSAnalysis(true);
}

void CAudioEditSession::redo()
{
    CAudioEditSessionInternals& internals = *mInternals;
    // Callers check getRedoName for null first.
    AssertNotNil(internals.mRedoState);
    // The state is added to the list directly, since saveUndoState would drop the redo state that
    // is about to be restored. It is taken before the restore so that it holds the content to undo
    // back to.
    internals.mUndoStates.add(internals.takeSnapshot(internals.mRedoState->getName()));
    internals.restoreFrom(*internals.mRedoState);
    // Just the state is deleted. Its working file is now the current one.
    delete internals.mRedoState;
    internals.mRedoState = nullptr;
    stopPeakAndRMSAnalysis();
    startPeakAndRMSAnalysis(true);
}

bool CAudioEditSession::discardLastUndoState()
{
    CAudioEditSessionInternals& internals = *mInternals;
    if (internals.mUndoStates.isEmpty())
        return false;
    CAudioEditSessionStateInfo* last = internals.mUndoStates.getLast();
    // When the action failed without touching the content, dropping its state is enough and the
    // levels remain valid. False tells the caller that the content was not replaced.
    if (last->matchesEditMediaFile(internals.mActionContext.mEditMediaFile)) {
        internals.mUndoStates.remove(last);
        return false;
    }
    // The failed action changed the content before it failed: its state brings the content back.
    CEditMediaFile* before = internals.mActionContext.mEditMediaFile;
    internals.restoreFrom(*last);
    internals.mUndoStates.remove(last);
    // Released last, when neither the content nor the removed state can name it. If both used the
    // same file, it is the current one and stays.
    internals.releaseIfUnused(before);
    stopPeakAndRMSAnalysis();
    startPeakAndRMSAnalysis(true);
    return true;
}

// MARK: Selection and view

void CAudioEditSessionInternals::recordField(UInt32 field)
{
    // Typing the same field twice keeps the other field as the previous one. Otherwise both would
    // hold the same value and getAnchor would have no second field to give.
    if (mLastSelectionField == field)
        return;
    mPreviousSelectionField = mLastSelectionField;
    mLastSelectionField = field;
}

// Typed times never reach past the content (an empty file keeps an empty selection).
void CAudioEditSessionInternals::storeSelection(SInt64 start, SInt64 duration)
{
    Float32 rate = getRate();
    SInt64 end = sSamplesAt(getDuration(), rate);
    // The start is limited first because the room for the duration depends on it. With 1000
    // samples, a start of 900 and a duration of 200 are stored as 900 and 100. The channel
    // selection is not changed.
    start = std::clamp<SInt64>(start, 0, end);
    duration = std::clamp<SInt64>(duration, 0, end - start);
    mAudioDisplaySettings.mSelectionStartTime = sSamples(start, rate);
    mAudioDisplaySettings.mSelectionDuration = sSamples(duration, rate);
    mAudioDisplaySettings.mPlayHeadCurrentTime = mAudioDisplaySettings.mSelectionStartTime;
}

// A view longer than the content starts at 0.
void CAudioEditSessionInternals::centreViewOnSelection()
{
    Float32 rate = getRate();
    CAudioDisplaySettings& settings = mAudioDisplaySettings;
    SInt64 start = sSamplesAt(settings.mSelectionStartTime, rate);
    SInt64 duration = sSamplesAt(settings.mSelectionDuration, rate);
    SInt64 view = sSamplesAt(settings.mViewWindowDuration, rate);
    SInt64 end = sSamplesAt(getDuration(), rate);
    // A selection that fits is centred: start 1000, duration 200 and view 500 give 1000 + 100 -
    // 250 = 850. For a longer one its start is centred instead, so a duration of 800 gives 1000 -
    // 250 = 750.
    SInt64 viewStart = (duration <= view) ? start + duration / 2 - view / 2 : start - view / 2;
    if (viewStart + view > end)
        viewStart = end - view;
    // This test comes after the one for the end, because moving a long view back to the end of
    // short content can make its start negative.
    if (viewStart < 0)
        viewStart = 0;
    settings.mViewWindowStartTime = sSamples(viewStart, rate);
}

void CAudioEditSessionInternals::selectItem(const CTimeInfo& start, const CTimeInfo& duration)
{
    // An item's times are stored as given, without the limits of storeSelection, and the channel
    // selection stays as it was.
    mAudioDisplaySettings.mSelectionStartTime = start;
    mAudioDisplaySettings.mSelectionDuration = duration;
    centreViewOnSelection();
    mAudioDisplaySettings.mPlayHeadCurrentTime = start;
}

SInt64 CAudioEditSessionInternals::parseTime(const CString& text) const
{
    // The text is read in the horizontal units on display, then turned into samples at the
    // content's rate. The result may lie outside the file, so callers limit it.
    CTimeInfo time(CTimeInfo::kFormatSamples, 0, mAudioDisplaySettings.mSelectionStartTime.getSampleRate());
    time.setTimeFromString(text, CAudioDisplaySettings::getTimeInfoFlagsForHUnits(
            (UInt32) mAudioDisplaySettings.mHUnits, 0));
    return sSamplesAt(time, getRate());
}

CString CAudioEditSession::getDurationString() const
{
    return mInternals->getDuration().getTimeString(
            CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) mInternals->mAudioDisplaySettings.mHUnits, 0));
}

CString CAudioEditSession::getSampleRateString() const
{
    return CAudioTrackMediaInfo::sGetSampleRateAsString(true, mInternals->getRate());
}

void CAudioEditSession::getSelectionTimeStrings(CString& start, CString& end, CString& duration) const
{
    const CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    Float32 rate = mInternals->getRate();
    SInt64 length = sSamplesAt(settings.mSelectionDuration, rate);
    // An empty selection gives three empty strings instead of zeros.
    if (length <= 0) {
        start = end = duration = CString();
        return;
    }
    UInt32 flags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) settings.mHUnits, 0);
    SInt64 first = sSamplesAt(settings.mSelectionStartTime, rate);
    start = sSamples(first, rate).getTimeString(flags);
    // The end shown is the last sample inside the selection: a start of 100 and a length of 50
    // show an end of 149. setSelectionEndFromString reads the end in the same way.
    end = sSamples(first + length - 1, rate).getTimeString(flags);
    duration = sSamples(length, rate).getTimeString(flags);
}

void CAudioEditSession::setHorizontalUnits(SInt32 units)
{
    mInternals->mAudioDisplaySettings.mHUnits = units;
}

void CAudioEditSession::setVerticalUnits(SInt32 units)
{
    mInternals->mAudioDisplaySettings.mVUnits = units;
    // The vertical units also become the default, which setHorizontalUnits does not do for its
    // own.
    CAudioDisplaySettings::setDefaultVUnits((UInt32) units);
}

void CAudioEditSession::toggleDisplayFades()
{
    mInternals->mAudioDisplaySettings.mDisplayFades = !mInternals->mAudioDisplaySettings.mDisplayFades;
}

void CAudioEditSession::toggleDisplayLoops()
{
    mInternals->mAudioDisplaySettings.mDisplayLoops = !mInternals->mAudioDisplaySettings.mDisplayLoops;
}

void CAudioEditSession::toggleDisplayMarkers()
{
    mInternals->mAudioDisplaySettings.mDisplayMarkers = !mInternals->mAudioDisplaySettings.mDisplayMarkers;
}

void CAudioEditSession::toggleDisplayRegions()
{
    mInternals->mAudioDisplaySettings.mDisplayRegions = !mInternals->mAudioDisplaySettings.mDisplayRegions;
}

void CAudioEditSession::toggleSnapToGrid()
{
    mInternals->mAudioDisplaySettings.mSnapToGridEnabled = !mInternals->mAudioDisplaySettings.mSnapToGridEnabled;
}

void CAudioEditSession::toggleSnapToZeroCrossing()
{
    CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    settings.mSnapToZeroCrossingEnabled = !settings.mSnapToZeroCrossingEnabled;
}

void CAudioEditSession::setSelection(const CTimeInfo& start, const CTimeInfo& duration, UInt16 channelCount,
                                     UInt64 channelBitmap)
{
    CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    settings.mSelectionStartTime = start;
    settings.mSelectionDuration = duration;
    // 0xFFFF asks for every channel of the content, and the bitmap passed in is then ignored. The
    // times are taken unchecked, so keeping them inside the content is the caller's job.
    if (channelCount == 0xFFFF) {
        channelCount = mInternals->getFile().getChannels();
        channelBitmap = sAllChannelsBitmap(channelCount);
    }
    settings.mSelectionChannelCount = channelCount;
    settings.mSelectionChannelBitmap = channelBitmap;
    settings.mPlayHeadCurrentTime = start;
}

void CAudioEditSession::resetSelection()
{
    Float32 rate = mInternals->getRate();
    setSelection(sSamples(0, rate), sSamples(0, rate), 0xFFFF, 0);
}

void CAudioEditSession::selectAll()
{
    // Selects the whole length but leaves the channel selection alone, unlike resetSelection,
    // which selects every channel.
    mInternals->storeSelection(0, sSamplesAt(mInternals->getDuration(), mInternals->getRate()));
}

void CAudioEditSession::setSelectionToFade(const CFade& fade)
{
    mInternals->selectItem(fade.mStartTime, fade.mDuration);
}

void CAudioEditSession::setSelectionToLoop(const CLoop& loop)
{
    mInternals->selectItem(loop.mStartTime, loop.mDuration);
}

void CAudioEditSession::setSelectionToRegion(const CRegion& region)
{
    mInternals->selectItem(region.mStartTime, region.mDuration);
}

void CAudioEditSession::setSelectionBetweenMarkers(const CMarker& first, const CMarker& second)
{
    // The duration is the second time minus the first, so the earlier marker has to be passed
    // first.
    mInternals->selectItem(first.mTime, second.mTime - first.mTime);
}

void CAudioEditSession::setSelectionStartFromString(const CString& text)
{
    CAudioEditSessionInternals& internals = *mInternals;
    Float32 rate = internals.getRate();
    SInt64 end = sSamplesAt(internals.getDuration(), rate);
    SInt64 start = internals.parseTime(text);
    // The start may be at most the last sample. In an empty file that gives -1, which the next
    // test brings up to 0, so the order of the two matters.
    if (start >= end)
        start = end - 1;
    if (start < 0)
        start = 0;
    SInt64 oldStart = sSamplesAt(internals.mAudioDisplaySettings.mSelectionStartTime, rate);
    // An empty selection counts as one sample, so typing a start into it selects something.
    SInt64 duration = std::max<SInt64>(sSamplesAt(internals.mAudioDisplaySettings.mSelectionDuration, rate), 1);
    switch (internals.getAnchor(1)) {
        case 3:
            if (start + duration >= end)
                duration = end - start;
            break;
        // The end was typed last, so it stays. With start 100 and duration 50 the last sample is
        // 149: a new start of 120 leaves 30 samples, and one of 160, past that end, leaves 1.
        case 2: {
            SInt64 last = oldStart + duration - 1;
            duration = (last >= start) ? last - start + 1 : 1;
            break;
        }
        default:
            break;
    }
    internals.storeSelection(start, duration);
    internals.recordField(1);
}

void CAudioEditSession::setSelectionEndFromString(const CString& text)
{
    CAudioEditSessionInternals& internals = *mInternals;
    Float32 rate = internals.getRate();
    SInt64 fileEnd = sSamplesAt(internals.getDuration(), rate);
    SInt64 end = internals.parseTime(text);
    // The typed end is the last sample included, so it is kept between 1 and the file's final
    // sample. In a file of one sample the second test then brings it to 0.
    if (end <= 0)
        end = 1;
    if (end >= fileEnd)
        end = fileEnd - 1;
    SInt64 start = sSamplesAt(internals.mAudioDisplaySettings.mSelectionStartTime, rate);
    SInt64 duration = sSamplesAt(internals.mAudioDisplaySettings.mSelectionDuration, rate);
    switch (internals.getAnchor(2)) {
        // The duration stays and the start moves: end 149 with duration 50 gives start 100. For
        // end 30 the start would be -19, so it becomes 0 and the duration shrinks to 31.
        case 3:
            start = end - duration + 1;
            if (start <= 0) {
                start = 0;
                duration = end + 1;
            }
            break;
        // The start stays: start 100 and end 149 make 50 samples. An end typed before the start
        // moves the selection to that single sample.
        case 1:
            if (end >= start) {
                duration = end - start + 1;
                break;
            }
            start = end;
            duration = 1;
            break;
        // With no other field typed there is nothing to hold fixed, so just the typed sample is
        // selected.
        default:
            start = end;
            duration = 1;
            break;
    }
    internals.storeSelection(start, duration);
    internals.recordField(2);
}

void CAudioEditSession::setSelectionDurationFromString(const CString& text)
{
    CAudioEditSessionInternals& internals = *mInternals;
    Float32 rate = internals.getRate();
    SInt64 fileEnd = sSamplesAt(internals.getDuration(), rate);
    SInt64 duration = internals.parseTime(text);
    SInt64 start = sSamplesAt(internals.mAudioDisplaySettings.mSelectionStartTime, rate);
    SInt64 oldDuration = sSamplesAt(internals.mAudioDisplaySettings.mSelectionDuration, rate);
    switch (internals.getAnchor(3)) {
        // The end stays, here counted as one past the last sample: start 100 and duration 50 give
        // 150. A typed duration of 80 moves the start to 70, while 200 would pass the beginning,
        // so the selection becomes 0 with duration 150.
        case 2: {
            SInt64 end = start + oldDuration;
            start = end - duration;
            if (start < 0) {
                start = 0;
                duration = end;
            }
            break;
        }
        // The start stays and the duration is cut at the end of the file: start 900 and duration
        // 200 in 1000 samples leave 100.
        case 1:
            if (start + duration - 1 >= fileEnd)
                duration = fileEnd - start;
            break;
        // The start is kept here too. storeSelection cuts whatever still passes the end.
        default:
            if (duration > fileEnd)
                duration = fileEnd;
            break;
    }
    internals.storeSelection(start, duration);
    internals.recordField(3);
}

void CAudioEditSession::setViewWindow(const CTimeInfo& start, const CTimeInfo& duration)
{
    mInternals->mAudioDisplaySettings.mViewWindowStartTime = start;
    mInternals->mAudioDisplaySettings.mViewWindowDuration = duration;
}

// By start time: the greatest before the selection start, else the greatest of all (previous); the least after
// it, else the least of all (next). The first of equal starts in list order wins.
CRegion* CAudioEditSession::getPreviousRegion() const
{
    const CAudioEditSessionInternals& internals = *mInternals;
    const TPtrArray<CRegion*>& regions = internals.mMediaFileMetadata.getRegions();
    // No region is offered while regions are hidden, so the selection cannot jump to something
    // that is not displayed.
    if (!internals.mAudioDisplaySettings.mDisplayRegions || regions.isEmpty())
        return nullptr;
    const CTimeInfo& start = internals.mAudioDisplaySettings.mSelectionStartTime;
    CRegion* before = nullptr;
    CRegion* last = nullptr;
    for (CRegion* region : regions) {
        // A region that starts exactly at the selection start is skipped, so repeated calls, each
        // followed by setSelectionToRegion, move on. With starts 10, 50 and 90, a selection at 50
        // gives 10, and one at 10 wraps around to 90.
        if ((region->mStartTime < start) && ((before == nullptr) || (region->mStartTime > before->mStartTime)))
            before = region;
        if ((last == nullptr) || (region->mStartTime > last->mStartTime))
            last = region;
    }
    return (before != nullptr) ? before : last;
}

CRegion* CAudioEditSession::getNextRegion() const
{
    const CAudioEditSessionInternals& internals = *mInternals;
    const TPtrArray<CRegion*>& regions = internals.mMediaFileMetadata.getRegions();
    if (!internals.mAudioDisplaySettings.mDisplayRegions || regions.isEmpty())
        return nullptr;
    const CTimeInfo& start = internals.mAudioDisplaySettings.mSelectionStartTime;
    CRegion* after = nullptr;
    CRegion* first = nullptr;
    for (CRegion* region : regions) {
        // The mirror of getPreviousRegion: with starts 10, 50 and 90, a selection at 50 gives 90,
        // and one at 90 wraps around to 10.
        if ((region->mStartTime > start) && ((after == nullptr) || (region->mStartTime < after->mStartTime)))
            after = region;
        if ((first == nullptr) || (region->mStartTime < first->mStartTime))
            first = region;
    }
    return (after != nullptr) ? after : first;
}

void CAudioEditSession::prepareForPlayback()
{
    CAudioEditSessionInternals& internals = *mInternals;
    CEditMediaFile& file = internals.getFile();
    Float32 rate = internals.getRate();
    // A play head at or past the end would leave nothing to play, so it returns to the beginning.
    if (sSamplesAt(internals.mAudioDisplaySettings.mPlayHeadCurrentTime, rate) >=
        sSamplesAt(file.getDuration(), rate))
        internals.mAudioDisplaySettings.mPlayHeadCurrentTime = sSamples(0, rate);
    // The range covers the whole content rather than starting at the play head, which keeps its
    // own position in the display settings.
    file.setReadRange(0, file.getDuration().getSampleCount());
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
}

// MARK: Markup, automatic regions and spotting

namespace {

// An undoable action over the session's context, after the undo state of the name.
template <typename TAction, typename... TArguments>
void sStartUndoable(CAudioEditSession& session, bool stopAnalysis, const char* undoName, TArguments... arguments)
{
    // The context is passed as the last constructor argument. An action that takes it elsewhere,
    // or whose arguments need preparing after the undo state is saved, is started by hand in its
    // own method.
    CString name(undoName);
    if (session.prepareForAction(stopAnalysis, &name))
        session.setRunningAction(new TAction(arguments..., session.getAudioEditActionContext()), true);
}

} // namespace

void CAudioEditSession::startDeleteMetaInfo()
{
    bool found = false;
    CString kind;
    // The lookup serves the undo name, as in "Delete " followed by the kind found. The action
    // receives the context and not the item.
    CAudioEditActionDeleteMetaInfo::findMetaInfoAtSelection(mInternals->mAudioDisplaySettings,
                                                            mInternals->mMediaFileMetadata, found, kind);
    CString name = CString("Delete ") + kind;
    if (prepareForAction(true, &name))
        setRunningAction(new CAudioEditActionDeleteMetaInfo(getAudioEditActionContext()), true);
}

void CAudioEditSession::startSetFadeProperties(CFade* fade)
{
    sStartUndoable<CAudioEditActionFadeProperties>(*this, true, "Set Fade Properties", fade);
}

void CAudioEditSession::startSetLoopProperties(CLoop* loop)
{
    sStartUndoable<CAudioEditActionLoopProperties>(*this, false, "Set Loop Properties", loop);
}

void CAudioEditSession::startSetMarkerProperties(CMarker* marker)
{
    sStartUndoable<CAudioEditActionMarkerProperties>(*this, false, "Set Marker Properties", marker,
                                                     (CMarker*) nullptr);
}

void CAudioEditSession::startSetRegionProperties(CRegion* region)
{
    sStartUndoable<CAudioEditActionRegionProperties>(*this, false, "Set Region Properties", region);
}

void CAudioEditSession::makeLoop()
{
    CString name("Make Loop");
    if (!prepareForAction(false, &name))
        return;
    const CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    // The new loop is handed to the action and not added to the markup here. Its times are copied
    // from the selection as it is now.
    auto* loop = new CLoop;
    loop->mName = CAudioEditActionLoopProperties::getDefaultLoopName();
    loop->mStartTime = settings.mSelectionStartTime;
    loop->mDuration = settings.mSelectionDuration;
    setRunningAction(new CAudioEditActionLoopProperties(loop, getAudioEditActionContext()), true);
}

void CAudioEditSession::markPlayHead()
{
    CString name("Mark");
    if (!prepareForAction(false, &name))
        return;
    auto* marker = new CMarker;
    marker->mName = CAudioEditActionMarkerProperties::getDefaultMarkerName();
    marker->mTime = mInternals->mAudioDisplaySettings.mPlayHeadCurrentTime;
    setRunningAction(new CAudioEditActionMarkerProperties(marker, nullptr, getAudioEditActionContext()), true);
}

void CAudioEditSession::markSelection()
{
    CString name("Mark");
    if (!prepareForAction(false, &name))
        return;
    const CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    auto* marker = new CMarker;
    marker->mName = CAudioEditActionMarkerProperties::getDefaultMarkerName();
    marker->mTime = settings.mSelectionStartTime;
    CMarker* secondMarker = nullptr;
    // A selection with a length gets a marker at each end. The second lies one past the last
    // selected sample: start 100 and duration 50 put it at 150. An empty selection gets one
    // marker.
    if (settings.mSelectionDuration > CTimeInfo()) {
        secondMarker = new CMarker;
        secondMarker->mName = CAudioEditActionMarkerProperties::getDefaultMarkerName();
        secondMarker->mTime = settings.mSelectionStartTime + settings.mSelectionDuration;
    }
    setRunningAction(new CAudioEditActionMarkerProperties(marker, secondMarker, getAudioEditActionContext()), true);
}

void CAudioEditSession::makeRegion()
{
    CString name("Make Region");
    if (!prepareForAction(false, &name))
        return;
    const CAudioDisplaySettings& settings = mInternals->mAudioDisplaySettings;
    auto* region = new CRegion;
    region->mName = CAudioEditActionRegionProperties::getDefaultRegionName();
    region->mStartTime = settings.mSelectionStartTime;
    region->mDuration = settings.mSelectionDuration;
    setRunningAction(new CAudioEditActionRegionProperties(region, getAudioEditActionContext()), true);
}

void CAudioEditSession::startAutoRegion(bool onSelection)
{
    sStartUndoable<CAudioEditActionAutoRegion>(*this, true,
                                               onSelection ? "Auto Region" : "Auto Region Entire Content",
                                               getActionScope(onSelection, 0));
}

void CAudioEditSession::startSpot(UInt32 destinationApp, UInt32 trackDestination, CRegion* region,
                                  SRegionSpotterUIInfo* spotterUIInfo, bool selectionOnly)
{
    if (!prepareForAction(false, nullptr))
        return;
    // A given region takes precedence over the selection. Without one, getActionScope decides: a
    // usable selection limits the range, and otherwise the full length is used, still with the
    // selected channels.
    UInt32 mode = (region != nullptr) ? CAudioEditAction::kRangeItemSelectionChannels
                                      : ((getActionScope(selectionOnly, CAudioEditAction::kRangeSelectionChannels) ==
                                          CAudioEditAction::kRangeSelectionChannels)
                                                 ? CAudioEditAction::kRangeSelectionChannels
                                                 : CAudioEditAction::kRangeAllSelectionChannels);
    // Spotting saves no undo state, so the flag is false and a failure leaves the history alone.
    setRunningAction(new CAudioEditActionSpot(mode, destinationApp, trackDestination, region,
                                              getAudioEditActionContext(), spotterUIInfo),
                     false);
}

// MARK: Export actions

namespace {

// The folder of the working asset's library, whose files the exports must not replace; none without a library.
const CFolderX* sLibraryFolder(const CMediaAssetLibrary* library)
{
    return (library != nullptr) ? &library->getFolder() : nullptr;
}

} // namespace

void CAudioEditSession::startExport()
{
    // Exports stop the analysis but save no undo state, and the redo step survives them.
    if (!prepareForAction(true, nullptr))
        return;
    CAudioEditSessionInternals& internals = *mInternals;
    const CFolderX* folder = sLibraryFolder(internals.mMediaAssetLibrary);
    setRunningAction(new CAudioEditActionExport(&internals.mProcessSettings, internals.mMediaAsset, folder,
                                                &internals.mActionContext),
                     false);
}

void CAudioEditSession::startExportRegions()
{
    if (!prepareForAction(true, nullptr))
        return;
    CAudioEditSessionInternals& internals = *mInternals;
    const CFolderX* folder = sLibraryFolder(internals.mMediaAssetLibrary);
    setRunningAction(new CAudioEditActionExportRegions(&internals.mProcessSettings, &internals.mActionContext,
                                                       internals.mMediaAsset, folder),
                     false);
}

void CAudioEditSession::startCommitChanges()
{
    CAudioEditSessionInternals& internals = *mInternals;
    // Committing needs a working asset, so sessions made from an asset or an imported file
    // qualify. The library is tested first, so that a call without one does not stop the analysis.
    if ((internals.mMediaAssetLibrary == nullptr) || !prepareForAction(true, nullptr))
        return;
    setRunningAction(new CAudioEditActionCommitChanges(&internals.mProcessSettings,
                                                       internals.mMediaAssetLibrary->getFolder(),
                                                       internals.mMediaAsset, internals.mOriginalMediaAsset,
                                                       &internals.mActionContext),
                     false);
}

// MARK: Clipboard and paste actions

namespace {

const CString kCutUndoName("Cut");
const CString kDeleteUndoName("Delete");
const CString kPasteUndoName("Paste");
const CString kPasteToBeginningUndoName("Paste to Beginning");
const CString kPasteToEndUndoName("Paste to End");

} // namespace

void CAudioEditSession::startCopy()
{
    if (prepareForAction(false, nullptr))
        setRunningAction(new CAudioEditActionCopy(&mInternals->mActionContext), false);
}

void CAudioEditSession::startCopyToData(CData* out)
{
    // The action is given the pointer itself, so the data object has to outlive it.
    if (prepareForAction(false, nullptr))
        setRunningAction(new CAudioEditActionCopyToData(out, &mInternals->mActionContext), false);
}

void CAudioEditSession::startCut()
{
    if (!prepareForAction(true, &kCutUndoName))
        return;
    setRunningAction(new CAudioEditActionCut(&mInternals->mActionContext), true);
    // The fields typed before the cut described a selection that is going away, so the next typed
    // one should not be held to them. The undo state was saved earlier with the old values, and
    // undo brings them back.
    mInternals->mLastSelectionField = 0;
    mInternals->mPreviousSelectionField = 0;
}

void CAudioEditSession::startDelete()
{
    if (!prepareForAction(true, &kDeleteUndoName))
        return;
    setRunningAction(new CAudioEditActionDelete(&mInternals->mActionContext), true);
    mInternals->mLastSelectionField = 0;
    mInternals->mPreviousSelectionField = 0;
}

void CAudioEditSession::startPaste()
{
    if (prepareForAction(true, &kPasteUndoName))
        setRunningAction(new CAudioEditActionPaste(&mInternals->mActionContext), true);
}

void CAudioEditSession::startPasteToBeginning()
{
    if (prepareForAction(true, &kPasteToBeginningUndoName))
        setRunningAction(new CAudioEditActionPasteToBeginning(&mInternals->mActionContext), true);
}

void CAudioEditSession::startPasteToEnd()
{
    if (prepareForAction(true, &kPasteToEndUndoName))
        setRunningAction(new CAudioEditActionPasteToEnd(&mInternals->mActionContext), true);
}

// MARK: Document actions

void CAudioEditSession::startLoad()
{
    CFileX file = getFile();
    // No undo state is saved. When the load finishes in a session without an initial state,
    // settleActionEnd saves the loaded content as that state.
    if (prepareForAction(false, nullptr))
        setRunningAction(new CAudioEditActionLoad(&file, &mInternals->mProcessSettings.mFileMediaInfo,
                                                  &mInternals->mActionContext), false);
}

void CAudioEditSession::startSave(const CFileX* file, bool displayMoviePreview, bool displayWaveformOverview,
                                  const CDictionaryX* waveformViewSettings)
{
    if (!prepareForAction(true, nullptr))
        return;
    SAudioEditActionSaveInfo info{file, (UInt8) (displayMoviePreview ? 1 : 0),
                                  (UInt8) (displayWaveformOverview ? 1 : 0), waveformViewSettings};
    // Saving is not undoable. The document stops counting as changed when the finished event
    // carries the content-saved flag, which settleActionEnd looks for.
    setRunningAction(new CAudioEditActionSave(info, &mInternals->mActionContext), false);
}

// MARK: Processing actions

namespace {

const char* sVariant(bool onSelection, const char* selection, const char* entireContent)
{
    // The name follows the request alone and does not look at whether the selection is empty.
    return onSelection ? selection : entireContent;
}

} // namespace

void CAudioEditSession::startApplyGain(bool onSelection)
{
    sStartUndoable<CAudioEditActionApplyGain>(*this, true,
                                              sVariant(onSelection, "Apply Gain", "Apply Gain To Entire Content"),
                                              getActionScope(onSelection, 1));
}

void CAudioEditSession::startApplyPlugin(UInt32 family, UInt32 index, bool onSelection)
{
    CAudioPlugin* plugin = CAudioPluginRegistry::createAudioPluginInstanceByIndex(family, index);
    CString name(sVariant(onSelection, "Apply Plugin", "Apply Plugin to Entire Content"));
    if (!prepareForAction(true, &name)) {
        // No action was made to take over the plugin instance, so it is freed here.
        delete plugin;
        return;
    }
    setRunningAction(new CAudioEditActionApplyPlugin(plugin, getActionScope(onSelection, 1),
                                                     getAudioEditActionContext()), true);
}

void CAudioEditSession::startInvert(bool onSelection)
{
    sStartUndoable<CAudioEditActionInvert>(*this, true, sVariant(onSelection, "Invert", "Invert Entire Content"),
                                           getActionScope(onSelection, 1));
}

void CAudioEditSession::startMakeSilence()
{
    // The selection scope is passed directly instead of through getActionScope, so an empty
    // selection does not widen to silencing the entire content.
    sStartUndoable<CAudioEditActionMakeSilence>(*this, true, "Make Silence", (UInt32) 1);
}

void CAudioEditSession::startNormalize(bool onSelection)
{
    CString name(sVariant(onSelection, "Normalize", "Normalize Entire Content"));
    if (!prepareForAction(true, &name))
        return;
    CAudioEditSessionInternals& internals = *mInternals;
    // The session's levels are measured over the whole content and every channel, so they say
    // nothing about a selection, for which -1 is passed. They survive the stop in
    // prepareForAction, but an analysis interrupted there leaves them at -1 as well.
    Float32 peak = onSelection ? -1.0f : internals.mPeakValue;
    Float32 rms = onSelection ? -1.0f : internals.mRMSValue;
    setRunningAction(new CAudioEditActionNormalize(getActionScope(onSelection, 1), &internals.mActionContext, peak,
                                                   rms), true);
}

void CAudioEditSession::startRemoveDCOffset(bool onSelection)
{
    sStartUndoable<CAudioEditActionRemoveDCOffset>(*this, true,
                                                   sVariant(onSelection, "Remove DC", "Remove DC from Entire Content"),
                                                   getActionScope(onSelection, 1));
}

void CAudioEditSession::startSwapChannels(bool onSelection)
{
    sStartUndoable<CAudioEditActionSwapChannels>(*this, true,
                                                 sVariant(onSelection, "Swap Channels", "Swap Channels in Entire Content"),
                                                 getActionScope(onSelection, 1));
}

// MARK: Format, reshape and scan actions

void CAudioEditSession::startAddRemoveChannels()
{
    // With no further arguments, the action is built from the context alone.
    sStartUndoable<CAudioEditActionAddRemoveChannels>(*this, true, "Add/Remove Channels");
}

void CAudioEditSession::startChangeSampleRate()
{
    // If the finished event reports a changed rate, handleEvent moves the selection, view and
    // markup to the new one.
    sStartUndoable<CAudioEditActionChangeSampleRate>(*this, true, "Change Sample Rate");
}

void CAudioEditSession::startResample()
{
    sStartUndoable<CAudioEditActionResample>(*this, true, "Resample");
}

void CAudioEditSession::startReverse(bool onSelection)
{
    sStartUndoable<CAudioEditActionReverse>(*this, true, onSelection ? "Reverse" : "Reverse Entire Content",
                                            getActionScope(onSelection, CAudioEditAction::kRangeSelection));
}

void CAudioEditSession::startInsertSilence()
{
    sStartUndoable<CAudioEditActionInsertSilence>(*this, true, "Insert Silence");
}

void CAudioEditSession::startCrop()
{
    sStartUndoable<CAudioEditActionTrimTo>(*this, true, "Crop");
}

void CAudioEditSession::startAutoTrim()
{
    sStartUndoable<CAudioEditActionAutoTrim>(*this, true, "Auto Trim");
}

void CAudioEditSession::startFindPeak(bool onSelection)
{
    // The analysis is left running here, yet an undo state is saved as for an edit.
    sStartUndoable<CAudioEditActionFindPeak>(*this, false, onSelection ? "Find Peak" : "Find Peak in Entire Content",
                                             getActionScope(onSelection, CAudioEditAction::kRangeSelectionChannels));
}
