#include "CMediaAssetProcessor.h"

#include "CApplication.h"
#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioCodec.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoRegionOutputUnit.h"
#include "CCDManager.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CFileWriterFileInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopierUI.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessorAsset.h"
#include "CMediaAssetProcessorItem.h"
#include "CMediaAssetProcessorWorkers.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMPU.h"
#include "CNamingOptionsRegistry.h"
#include "COutputFileName.h"
#include "CPreferences.h"
#include "CVideoTrackMediaInfo.h"
#include "MediaAssetProcessorUI.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {


// The source names keep six characters of room for the ending.
constexpr UInt32 kEndingRoom = 6;

CString sMakeSourceName(const CString& name, const CString& ending, UInt32 maxLength)
{
    UInt32 length = (maxLength > kEndingRoom) ? maxLength - kEndingRoom : 0;
    return COutputFileName::make(COutputFileName::cut(name, length), ending,
                                 CNamingOptionsRegistry::isSpacesDisallowed());
}

} // namespace


SError CMediaAssetProcessor::createFileWriterFileInfo(CMediaAssetProcessorItem* item, SInt32 namingOption,
                                                      const CString& sourceFileName, const CString& baseName,
                                                      const TPtrArray<CString*>& endings, UInt32 fileIndex,
                                                      UInt32 fileCount, UInt32 maxLength)
{
    if ((namingOption < 1) ||
            ((namingOption >= 4) && ((UInt32) (namingOption - 4) >= CNamingOptionsRegistry::getNamingOptionCount()))) {
        logErrorCode(kParameterError, CString("invalid Naming Option"), __FILE__, "createFileWriterFileInfo",
                     __LINE__);
        namingOption = 1;
    }

    const CMediaAsset& asset = *item->mAsset->mAsset;
    UInt32 assetFileCount = asset.getFileMediaInfoCount();
    CFileWriterFileInfo* output = item->mOutputs.addFileWriterFileInfo();
    for (CString* ending : endings) {
        if (namingOption >= 4)
            output->addFileName(CNamingOptionsRegistry::makeFileName(
                    CNamingOptionsRegistry::getNamingOptionAtIndex((UInt32) (namingOption - 4)), baseName, *ending,
                    maxLength, asset, fileIndex));
        else if ((namingOption == 2) && (assetFileCount == 1))
            output->addFileName(sMakeSourceName(sourceFileName, *ending, maxLength));
        else if ((namingOption == 3) && (assetFileCount == fileCount))
            output->addFileName(COutputFileName::make(COutputFileName::cut(sourceFileName, maxLength),
                                                      CString::mEmpty, CNamingOptionsRegistry::isSpacesDisallowed()));
        else
            output->addFileName(sMakeSourceName(baseName, *ending, maxLength));
    }
    return kNoError;
}

namespace {

const SUInt32Pref kSilentPref("converterSilent", 0);
// The steps of the run, in the order a run passes them; each pass of the main loop does one.
enum : UInt32 {
    kStepPreflight = 0,
    kStepCopyVideo,
    kStepAcceptAsset,
    kStepStartRegioning,
    kStepBuildAutoRegionChain,
    kStepAutoRegionBlock,
    kStepNextRecord,
    kStepSetupDestination,
    kStepRetainStructure,
    kStepSetupSplitFiles,
    kStepBuildItems,
    kStepCheckSameAsSource,
    kStepCheckOutputExists,
    kStepDeleteExistingOutputs,
    kStepAcceptItems,
    kStepCheckCollisions,
    kStepStartItems,
    kStepAnalyzeItem,
    kStepAnalyzeBlock,
    kStepNextAnalysis,
    kStepProcessItem,
    kStepProcessBlock,
    kStepNextItem,
    kStepWaiting,
    kStepFinished,
};
constexpr Float64 kProgressInterval = 0.1;
constexpr Float64 kForever = std::numeric_limits<Float64>::infinity();
constexpr UInt32 kDRMCodec = 'drms';
constexpr UInt32 kShortNameLength = 31;
constexpr UInt32 kLongNameLength = 255;
constexpr UInt8 kLastCDTrack = 99;

constexpr SError kMissingSourceError = makeError('CONV', 2);
constexpr SError kSameAsSourceError = makeError('CONV', 4);
constexpr SError kOutputsExistError = makeError('CONV', 5);
constexpr SError kCDTrackNumberError = makeError('CONV', 7);

const char* const kSourceName = "CMediaAssetProcessor";

CString sQuoted(const CString& text)
{
    return CString("\"") + text + CString("\"");
}

void sLogError(const CString& text, const char* method)
{
    CLogServices::logError(text, CString::mEmpty, kSourceName, method, 0);
}

CString sJoin(const std::vector<CString>& texts)
{
    CString joined;
    for (const CString& text : texts)
        joined += (joined.isEmpty() ? CString::mEmpty : CString(", ")) + text;
    return joined;
}

// A silent item, an item that was never measured or one that failed carries no level to normalize by.
bool sHasLevel(const CMediaAssetProcessorItem& item)
{
    return (item.mProcess != 0) && (item.mPeakLevel != -1.0f) && (item.mRMSLevel != -1.0f) &&
            (item.mPeakLevel > 0.0f) && (item.mRMSLevel > 0.0f) && std::isfinite(item.mPeakLevel) &&
            std::isfinite(item.mRMSLevel);
}

Float32 sLevel(const CMediaAssetProcessorItem& item, bool byPeak)
{
    return byPeak ? item.mPeakLevel : item.mRMSLevel;
}

CString sLevelText(Float32 level)
{
    return CAudioTrackMediaInfo::sGetLevelAsDecibelString(level, 1.0f) + CString("/") +
            CAudioTrackMediaInfo::sGetLevelAsPercentString(level, 1.0f);
}

// The phases whose units run on the workers.
enum class ERunPhase { kNone, kRegioning, kAnalysis, kProcessing };

// While every unit runs and none can be launched, the job's next pass comes this much later: a pass never waits
// on the workers, which would hold the main loop.
constexpr Float64 kWaitSlice = 0.005;
// The most of a pass that starting units takes (past the first unit).
constexpr std::chrono::milliseconds kLaunchBudget{5};
// The most of a pass that steps following one another take (past the first step).
constexpr std::chrono::milliseconds kStepsBudget{5};
// How far past the head units may run, in units per thread.
constexpr UInt32 kUnitsAheadPerThread = 4;

// One unit of the phase that runs, by the index of its record or item; main thread only. Its work belongs to a
// worker until it is done.
struct SUnitRun {
    std::shared_ptr<SProcessorWork> mWork;
    SError mLaunchError = kNoError;
    bool mIsLaunched = false;
    // Its outcome went to the listener: an output then stays whatever follows.
    bool mIsPresented = false;
    Float32 mLength = 0.0f;
    // How much of its progress the done total holds.
    Float32 mCounted = 0.0f;
    // Per output: whether a file of its names was there before the item began.
    std::vector<bool> mOutputsExisted;
};

// What a failed or stopped item leaves goes, but never a file that was there before it began.
void sRemoveLeftovers(CMediaAssetProcessorItem& item, const std::vector<bool>& existed)
{
    for (UInt32 index = 0; index < item.mOutputs.getFileWriterFileInfoCount(); index++) {
        CFileWriterFileInfo& output = *item.mOutputs.getFileWriterFileInfoAtIndex(index);
        // Closed first, or the writer's own removal would find the file gone.
        if (CMediaFile* file = output.getMediaFile())
            (void) file->close();
        if ((index < existed.size()) && existed[index])
            output.discardStagedFile();
        else
            (void) output.deleteExistingFiles();
    }
}

} // namespace

struct CMediaAssetProcessorInternals {
    explicit CMediaAssetProcessorInternals(CMediaAssetProcessor& owner) :
            mProgressEvent(CMediaAssetProcessor::kKindProgress), mOwner(owner)
    {
        mProgressEvent.setMinimumInterval(kProgressInterval);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterName, &mCurrentName);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterOutputNames, &mOutputNames);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterStatus, &mStatus);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterPosition, &mPosition);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterDoneTotal, &mDoneTotal);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterLength, &mLength);
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterWorkTotal, &mWorkTotal);
    }
    ~CMediaAssetProcessorInternals()
    {
        emptyLists();
        CMediaAssetCopierUI::deleteUIInfo(mUIInfo);
    }

    const CMediaAssetProcessSettings& settings() const { return *mSettings; }
    CMediaAsset& currentAsset() const { return *mAssets[mIndex]; }
    CMediaAssetProcessorAsset& currentRecord() const { return *mRecords[mIndex]; }
    CMediaAssetProcessorItem& currentItem() const { return *mItems[mIndex]; }

    // The listener may answer an event by stopping or pausing the job: the step that sends one ends the pass.
    void send(OSType kind)
    {
        mPassEnds++;
        CEvent event(kind);
        event.send(mListener);
    }
    // A pass delivers one progress event at most: the step that sends one ends it.
    void sendProgress(bool atOnce)
    {
        mPassEnds++;
        mProgressEvent.send(mListener, atOnce);
    }
    void wake() { mOwner.sleepFor(0.0); }
    // The next pass comes that much later: the pass ends with the step that rests.
    void restFor(Float64 seconds)
    {
        mPassEnds++;
        mOwner.sleepFor(seconds);
    }
    // The job waits before it asks, so an answer given at once comes on the next pass.
    template <typename FAsk> void waitFor(FAsk ask)
    {
        mStep = kStepWaiting;
        restFor(kForever);
        ask(*mUIInfo, mOwner);
    }
    void emptyLists()
    {
        stopRuns();
        mAssets.removeAll();
        // The asset being set up still holds its items.
        for (CMediaAssetProcessorItem* item : mAssetItems)
            delete item;
        mAssetItems.removeAll();
        mItems.removeAll();
        mRecords.removeAll();
        delete mCurrentRecord;
        mCurrentRecord = nullptr;
    }

    // A unit of work begins: the event says which; the position is what the unit has done so far.
    void beginUnit(const CMediaAsset& asset, UInt32 index, UInt32 count, const CTimeInfo& length)
    {
        mProgressEvent.setObjectParameter(CMediaAssetProcessor::kParameterAsset, &asset);
        mProgressEvent.setParameter(CMediaAssetProcessor::kParameterIndex, 'magn', sizeof(index), &index);
        mProgressEvent.setParameter(CMediaAssetProcessor::kParameterCount, 'magn', sizeof(count), &count);
        mPosition = CTimeInfo((index < mRuns.size()) ? mRuns[index].mCounted : 0.0f);
        mLength = CTimeInfo(length.getSecondCount());
    }
    // The rest of the unit counts as done, once; multiple is how often the unit's length was planned.
    void completeUnit(Float32 multiple = 1.0f)
    {
        Float32 rest = mLength.getSecondCount() * multiple - mPosition.getSecondCount();
        if (rest > 0.0f)
            mDoneTotal.addSecondCount(rest);
        mPosition = mLength;
    }

    using FLaunch = SError (*)(CMediaAssetProcessorInternals& internals, UInt32 index, SUnitRun& run);

    void beginPhase(ERunPhase phase, UInt32 count)
    {
        mRunPhase = phase;
        mRuns.assign(count, SUnitRun());
        mLaunched = 0;
    }
    // Sets up the unit on the main loop and hands its work, if it has any, to the workers.
    void launch(FLaunch launch, UInt32 index)
    {
        SUnitRun& run = mRuns[index];
        run.mIsLaunched = true;
        run.mLaunchError = launch(*this, index, run);
        if (run.mWork)
            mWorkers.add(run.mWork);
        mLaunched = index + 1;
    }
    SUnitRun& launchHead(FLaunch launcher)
    {
        if (!mRuns[mIndex].mIsLaunched)
            launch(launcher, mIndex);
        return mRuns[mIndex];
    }
    // The units launched that a worker still has or will take.
    UInt32 countBusyRuns() const
    {
        UInt32 busy = 0;
        for (UInt32 index = mIndex; index < mLaunched; index++)
            busy += (mRuns[index].mWork && !mRuns[index].mWork->isDone()) ? 1 : 0;
        return busy;
    }
    // The next units start when threads are free for them, as many as a few milliseconds of the pass allow: a
    // pass for each would hold the later ones back by the rests of the main loop between passes. A thread is free
    // once its unit is done, presented or not, so a long head leaves no worker idle; the units done ahead of the
    // head wait for it to be presented in order, a few per thread at most.
    bool launchNext(FLaunch launcher)
    {
        auto deadline = std::chrono::steady_clock::now() + kLaunchBudget;
        UInt32 threads = mWorkers.getThreadCount();
        bool isLaunched = false;
        while ((mLaunched < mRuns.size()) && (mLaunched < mIndex + kUnitsAheadPerThread * threads) &&
               (countBusyRuns() < threads) && (!isLaunched || (std::chrono::steady_clock::now() < deadline))) {
            launch(launcher, mLaunched);
            isLaunched = true;
        }
        return isLaunched;
    }
    // Every running unit's progress goes into the done total, never past its length; the head's is the position.
    void countRuns()
    {
        for (UInt32 index = mIndex; index < mLaunched; index++) {
            SUnitRun& run = mRuns[index];
            Float32 seconds = run.mWork ? std::min(run.mWork->getSeconds(), run.mLength) : 0.0f;
            if (seconds > run.mCounted) {
                mDoneTotal.addSecondCount(seconds - run.mCounted);
                run.mCounted = seconds;
            }
        }
        mPosition = CTimeInfo(std::min(mRuns[mIndex].mCounted, mLength.getSecondCount()));
    }
    // The head once its worker has set it up (or failed to), with what the set-up reported made now, in item
    // order; else the pass launches the next unit or puts the next pass off by a slice, and answers null.
    SUnitRun* setUpHead(FLaunch launcher)
    {
        SUnitRun& head = launchHead(launcher);
        if (head.mWork && !head.mWork->isSetUp() && !head.mWork->isDone()) {
            if (!launchNext(launcher))
                restFor(kWaitSlice);
            return nullptr;
        }
        if (head.mWork)
            head.mWork->makeReports();
        return &head;
    }
    // One pass of a running phase: the next unit launched, else the next pass put off by a slice; the head's run
    // once it has ended, else its progress goes out and null.
    SUnitRun* stepRuns(FLaunch launcher)
    {
        SUnitRun& head = mRuns[mIndex];
        if (!launchNext(launcher) && !head.mWork->isDone())
            restFor(kWaitSlice);
        countRuns();
        CMediaAssetProcessorUI::showSheet(*mUIInfo, mOwner);
        if (head.mWork->isDone())
            return &head;
        sendProgress(false);
        return nullptr;
    }
    // Every worker ends after its block. An item whose outputs the listener has not been given is not kept, and
    // the log says so, whether it was written, being written or waiting.
    void stopRuns()
    {
        mWorkers.cancel();
        for (UInt32 index = mIndex; index < mLaunched; index++)
            if (mRuns[index].mWork)
                mRuns[index].mWork->makeReports();
        bool isWriting = (mRunPhase == ERunPhase::kAnalysis) || (mRunPhase == ERunPhase::kProcessing);
        UInt32 first = (mRunPhase == ERunPhase::kProcessing) ? mIndex : 0;
        for (UInt32 index = first; isWriting && (index < mItems.getCount()); index++) {
            CMediaAssetProcessorItem& item = *mItems[index];
            bool isProcessing = (mRunPhase == ERunPhase::kProcessing) && (index < mRuns.size());
            if (!item.mProcess || (isProcessing && mRuns[index].mIsPresented))
                continue;
            CLogServices::logWarning(CString("Conversion of \"") + item.mName +
                                             CString("\" stopped, nothing of it is kept"),
                                     CString::mEmpty, kSourceName, "stop", 0);
            if (isProcessing && mRuns[index].mIsLaunched)
                sRemoveLeftovers(item, mRuns[index].mOutputsExisted);
        }
        mRunPhase = ERunPhase::kNone;
        mRuns.clear();
        mLaunched = 0;
    }

    UInt8 mSilent = 0;
    UInt8 mRememberedOverwrite[2] = {0, 0};
    UInt8 mRememberedSkip[2] = {0, 0};
    // Which kind of conflict the prompt that waits is about (1 locked).
    UInt8 mAskedLocked = 0;
    CMediaAssetProcessSettings* mSettings = nullptr;
    UInt32 mStep = kStepFinished;
    CMediaAssetArray mAssets;
    // What setup was given, for the start that follows.
    CMediaAssetArray mSetupAssets;
    CMediaFileWriteInfo* mWriteInfo = nullptr;
    CEvent mProgressEvent;
    CEventHandler* mListener = nullptr;
    CMediaAssetProcessor& mOwner;
    CMediaAssetProcessorAsset* mCurrentRecord = nullptr;
    const CMetadataRegistry* mMetadataRegistry = nullptr;
    CString mCurrentName;
    CString mOutputNames;
    CString mStatus;
    CTimeInfo mPosition;
    CTimeInfo mDoneTotal;
    CTimeInfo mLength;
    CTimeInfo mWorkTotal;
    Float32 mNormalizeTarget = 1.0f;
    Float32 mLimitedTarget = 1.0f;
    SMediaAssetProcessorUIInfo* mUIInfo = nullptr;
    TPtrArray<CMediaAssetProcessorItem*> mAssetItems{false};
    TPtrArray<CMediaAssetProcessorItem*> mItems{true};
    TPtrArray<CMediaAssetProcessorAsset*> mRecords{true};
    ERunPhase mRunPhase = ERunPhase::kNone;
    std::vector<SUnitRun> mRuns;
    // The index of the next unit to launch.
    UInt32 mLaunched = 0;
    CMediaAssetProcessorWorkers mWorkers;
    // Counts the steps that end their pass.
    UInt32 mPassEnds = 0;
    SError mLastError = kNoError;
    UInt32 mIndex = 0;
};

namespace {

using SInternals = CMediaAssetProcessorInternals;

// Preflight ---------------------------------------------------------------------------------------------------

void sDropRecord(SInternals& internals)
{
    delete internals.mCurrentRecord;
    internals.mCurrentRecord = nullptr;
    internals.mStep = kStepAcceptAsset;
}

CString sFormatText(const CFileMediaInfo& file, bool isSource)
{
    CString text = CMediaFileRegistry::getFileTypeNameForID(file.getFileTypeID());
    if (file.getAudioTrackMediaInfoCount() == 0)
        return text;
    const CAudioTrackMediaInfo& track = *file.getAudioTrackMediaInfoAtIndex(0);
    const CString& codec = isSource ? CAudioCodecRegistry::getDecoderNameForID(track.getCodecTypeID()) :
            CAudioCodecRegistry::getEncoderNameForID(track.getCodecTypeID());
    return text + CString("  ") + codec + CString("  ") + track.getBitDepthAsString(true) + CString("  ") +
            track.getSampleRateAsString(true) + CString("  ") + track.getChannelsAsString(true);
}

void sFormatNotSupported(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = *internals.mCurrentRecord;
    CMediaAsset& asset = *record.mAsset;
    if (internals.mSilent || record.mIsCDTrack) {
        CString source = record.mIsCDTrack ? CString("CD track") : sFormatText(*asset.getFileMediaInfoAtIndex(0), true);
        sLogError(CString("Output format not supported for ") + asset.getFilenamesAsString() + CString(", Skipping") +
                          CString("\n          Source Format: ") + source + CString("\n          Dest Format: ") +
                          sFormatText(record.mOutputFormat, false), "sDoPreflightAsset");
        sDropRecord(internals);
        return;
    }
    internals.waitFor([&record](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        CMediaAssetProcessorUI::formatNotSupported(info, job, *record.mAsset, record.mOutputFormat);
    });
}

// The output format for the asset, bounded; a format the codec cannot write is reported or asked about.
void sSetupOutputFormat(SInternals& internals, CMediaAssetProcessorAsset& record, UInt32 nextStep)
{
    if (record.setupOutputFormat(internals.settings(), *internals.mWriteInfo) != kNoError) {
        sFormatNotSupported(internals);
        return;
    }
    record.boundCodecSettings(internals.settings().mForceSampleRateEnabled);
    internals.mStep = nextStep;
}

// The asset's sources: the library folder, the asset's availability and each file; the name that failed.
bool sFindSources(const CMediaAssetProcessorAsset& record, CString& failedName)
{
    const CMediaAsset& asset = *record.mAsset;
    CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
    if (asset.getFileMediaInfoCount() == 0) {
        failedName = CString("<unknown>");
        return false;
    }
    if ((library == nullptr) || !library->getFolder().doesExist()) {
        failedName = asset.getFileMediaInfoAtIndex(0)->getFilename();
        return false;
    }
    if (asset.getAvailability() != CMediaAsset::kAvailabilityPresent)
        return false;
    for (CFileX* file : record.mSourceFiles)
        if (!file->doesExist()) {
            failedName = file->getName();
            return false;
        }
    return true;
}

void sPreflightCDTrack(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = *internals.mCurrentRecord;
    CMediaAsset& asset = *record.mAsset;
    UInt32 track = asset.getUInt32('DBtr');
    UInt32 index = asset.getUInt32('DBin');
    if ((track < 1) || (track > kLastCDTrack) || (index < 1) || (index > kLastCDTrack)) {
        internals.mLastError = kCDTrackNumberError;
        sLogError(CString("CD track ") + CString(track) + CString(" index ") + CString(index) + CString(" of ") +
                          sQuoted(asset.getString('DBdt')) + CString(" is outside 1-99, skipping"),
                  "sDoPreflightAsset");
        sDropRecord(internals);
        return;
    }
    sSetupOutputFormat(internals, record, kStepAcceptAsset);
}

void sDoPreflightAsset(SInternals& internals)
{
    CMediaAsset& asset = internals.currentAsset();
    internals.mCurrentRecord = new CMediaAssetProcessorAsset(&asset);
    CMediaAssetProcessorAsset& record = *internals.mCurrentRecord;
    if (record.mIsCDTrack) {
        sPreflightCDTrack(internals);
        return;
    }

    CString names = asset.getFilenamesAsString();
    const CFileMediaInfo& first = *asset.getFileMediaInfoAtIndex(0);
    using FPrompt = void (*)(const SMediaAssetProcessorUIInfo&, CMediaAssetProcessor&, const CString&);
    auto skip = [&internals](const CString& text, FPrompt prompt, const CString& value) {
        sDropRecord(internals);
        if (internals.mSilent) {
            sLogError(text, "sDoPreflightAsset");
            return;
        }
        internals.waitFor([prompt, value](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
            prompt(info, job, value);
        });
    };
    if (first.getAudioTrackMediaInfoCount() == 0) {
        skip(CString("Asset ") + sQuoted(names) + CString(" has no audio, skipping"),
             CMediaAssetProcessorUI::fileHasNoAudio, names);
        return;
    }
    if (first.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == kDRMCodec) {
        skip(CString("Asset ") + sQuoted(names) + CString(" is protected by Apple DRM, skipping"),
             CMediaAssetProcessorUI::assetIsProtected, names);
        return;
    }
    CString failedName;
    if (!sFindSources(record, failedName)) {
        internals.mLastError = kMissingSourceError;
        skip(CString("Asset ") + sQuoted(failedName) + CString(" is missing or not online"),
             CMediaAssetProcessorUI::cantFindFile, failedName);
        return;
    }
    sSetupOutputFormat(internals, record, kStepCopyVideo);
}

void sDoCopyVideo(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = *internals.mCurrentRecord;
    const CFileMediaInfo& first = *record.mAsset->getFileMediaInfoAtIndex(0);
    if (internals.settings().mRetainVideoTracks && (first.getVideoTrackMediaInfoCount() > 0)) {
        record.mHasVideo = 1;
        *record.mOutputFormat.addVideoTrackMediaInfo() = *first.getVideoTrackMediaInfoAtIndex(0);
    }
    internals.mStep = kStepAcceptAsset;
}

bool sIsAutoRegioned(const CMediaAssetProcessSettings& settings, const CMediaAsset& asset)
{
    UInt32 option = settings.mExportRegionsSettings.mOptions & kOptionBitsMask;
    return (settings.mExportPortionOption == kPortionRegions) &&
            ((option == kRegionsAlwaysMade) ||
             ((option == kRegionsMadeWhenNone) && asset.getMediaFileMetadata().getRegions().isEmpty()));
}

void sDoAcceptAsset(SInternals& internals)
{
    const CMediaAssetProcessSettings& settings = internals.settings();
    if (CMediaAssetProcessorAsset* record = std::exchange(internals.mCurrentRecord, nullptr)) {
        internals.mRecords.add(record);
        CMediaAsset& asset = *record->mAsset;
        if (!record->mIsCDTrack) {
            record->mAutoRegion = sIsAutoRegioned(settings, asset);
            record->mNeedsAnalysis = settings.mNormalizeEnabled &&
                    ((settings.mAudioPipeline.mArray.getCount() > 0) || (asset.getAudioPeakValue(0) == -1.0f) ||
                     record->mAutoRegion);
        }
        Float32 times = 1.0f + record->mAutoRegion + record->mNeedsAnalysis;
        internals.mWorkTotal.addSecondCount(asset.getDuration().getSecondCount() * times);
    }
    internals.mIndex++;
    internals.mStep = (internals.mIndex >= internals.mAssets.getCount()) ? kStepStartRegioning : kStepPreflight;
}

// Automatic regions -------------------------------------------------------------------------------------------

void sDoStartRegioning(SInternals& internals)
{
    if (internals.mRecords.isEmpty()) {
        internals.mOwner.finish(true);
        return;
    }
    internals.mIndex = 0;
    const CMediaAssetProcessSettings& settings = internals.settings();
    if ((settings.mExportPortionOption != kPortionRegions) ||
            ((settings.mExportRegionsSettings.mOptions & kOptionBitsMask) == kRegionsOwn)) {
        internals.mStep = kStepSetupDestination;
        return;
    }
    internals.mStatus = CString("Regioning...");
    internals.mOutputNames = CString();
    UInt32 count = internals.mRecords.getCount();
    internals.mProgressEvent.setParameter(CMediaAssetProcessor::kParameterCount, 'magn', sizeof(count), &count);
    internals.beginPhase(ERunPhase::kRegioning, count);
    internals.mStep = kStepBuildAutoRegionChain;
}

void sNextRecord(SInternals& internals, UInt32 regionStep)
{
    internals.mIndex++;
    if (internals.mIndex < internals.mRecords.getCount()) {
        internals.mStep = regionStep;
        return;
    }
    internals.mIndex = 0;
    internals.beginPhase(ERunPhase::kNone, 0);
    internals.mStep = kStepSetupDestination;
}

// The record's automatic-region unit is built and run on a worker, which deletes it at the end; a record without
// one, or whose chain cannot be built, is passed over.
SError sLaunchAutoRegion(SInternals& internals, UInt32 index, SUnitRun& run)
{
    CMediaAssetProcessorAsset& record = *internals.mRecords[index];
    if (!record.mAutoRegion)
        return kNoError;
    run.mLength = record.mAsset->getDuration().getSecondCount();
    run.mWork = std::make_shared<SProcessorWork>(
            index,
            [&record, &settings = internals.settings()] {
                SError error = record.buildAutoRegionChain(settings);
                if (error != kNoError)
                    return error;
                CLogServices::logMessage(CString("Auto Region Chain:"));
                record.mAutoRegionUnit->logPipeline();
                return kNoError;
            },
            [&record](SMPUReadInfo& info) { return record.mAutoRegionUnit->doAudioWork(info); },
            [&record](SError) {
                delete record.mAutoRegionUnit;
                record.mAutoRegionUnit = nullptr;
            });
    return kNoError;
}

void sDoBuildAutoRegionChain(SInternals& internals)
{
    SUnitRun* run = internals.setUpHead(sLaunchAutoRegion);
    if (run == nullptr)
        return;
    if (!run->mWork || !run->mWork->isSetUp()) {
        sNextRecord(internals, kStepBuildAutoRegionChain);
        return;
    }
    CMediaAsset& asset = *internals.currentRecord().mAsset;
    internals.mCurrentName = asset.getFilenamesAsString();
    internals.beginUnit(asset, internals.mIndex, internals.mRecords.getCount(), asset.getDuration());
    internals.mStep = kStepAutoRegionBlock;
}

void sDoAutoRegionBlock(SInternals& internals)
{
    SUnitRun* run = internals.stepRuns(sLaunchAutoRegion);
    if (run == nullptr)
        return;
    internals.completeUnit();
    internals.mStep = kStepNextRecord;
    if (run->mWork->getResult() == kEndOfDataError) {
        CMediaAssetArray::sPostMediaAssetUpdated(internals.currentRecord().mAsset, &internals.mOwner);
        internals.sendProgress(true);
    }
}

// Per-asset set-up ---------------------------------------------------------------------------------------------

void sDoSetupDestination(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    internals.mLastError = record.setupDestination(internals.settings());
    if (internals.mLastError == kNoError) {
        internals.mStep = kStepRetainStructure;
        return;
    }
    internals.waitFor(CMediaAssetProcessorUI::chooseFolder);
}

// A database may name library folders that lead out of the destination: such an asset is an error, never a write.
void sDoRetainStructure(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    internals.mLastError = record.retainStructure(internals.settings());
    if (internals.mLastError == kNoError) {
        internals.mStep = kStepSetupSplitFiles;
        return;
    }
    sLogError(CString("Destination folder ") + sQuoted(record.mDestFolder.getPath()) + CString(" of ") +
                      sQuoted(record.mAsset->getFilenamesAsString()) + CString(" is outside ") +
                      sQuoted(internals.settings().mDestFolder.getPath()) + CString(", skipping."),
              "sDoRetainStructure");
    internals.mStep = kStepAcceptItems;
}

void sDoSetupSplitFiles(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    internals.mLastError = record.setupSplitFiles(internals.settings());
    if (internals.mLastError == kNoError) {
        internals.mStep = kStepBuildItems;
        return;
    }
    UInt16 channels = (record.mOutputTrack != nullptr) ? record.mOutputTrack->getChannelCount() :
            record.mAsset->getAudioChannelCount(-1);
    if (internals.mSilent) {
        sLogError(CString("No extension set defined for ") + CString((UInt32) channels) + CString(" channels."),
                  "sDoSetupAssetSplitFiles");
        internals.mStep = kStepAcceptItems;
        return;
    }
    CString text((UInt32) channels);
    internals.waitFor([text](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        CMediaAssetProcessorUI::noExtensionSetDefined(info, job, text);
    });
}

void sDoBuildItems(SInternals& internals)
{
    const CMediaAssetProcessSettings& settings = internals.settings();
    // The type's settings choose the extension (a custom one included).
    TPtrArray<CString*> extensions =
            CMediaFileRegistry::getWriteExtensions(*internals.mWriteInfo, settings.mFileMediaInfo.getFileSettings());
    UInt32 namingMode = CPreferences::getUInt32(CFileWriterFileInfos::kSplitFileNamingModePref, CString::mEmpty);
    internals.currentRecord().buildOutputItems(settings, extensions, namingMode,
                                               settings.mLimitFilenameLength ? kShortNameLength : kLongNameLength,
                                               internals.mAssetItems, internals.mWorkTotal);
    internals.mStep = kStepCheckSameAsSource;
}

// The names that the query finds among the items' outputs, joined with ", ", and how many it found.
template <typename FQuery>
UInt32 sCollectNames(const TPtrArray<CMediaAssetProcessorItem*>& items, CString& joined, FQuery query)
{
    UInt32 count = 0;
    std::vector<CString> names;
    for (CMediaAssetProcessorItem* item : items) {
        CString itemNames;
        if (UInt32 itemCount = query(item->mOutputs, itemNames)) {
            count += itemCount;
            names.push_back(itemNames);
        }
    }
    joined = sJoin(names);
    return count;
}

void sDoSetupAssetCheckIfSourceIsSameAsOutput(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    CString joined;
    UInt32 count = sCollectNames(internals.mAssetItems, joined,
                                 [&record](const CFileWriterFileInfos& outputs, CString& names) {
                                     return outputs.getFileNamesSameAsSources(record.mSourceFiles, names);
                                 });
    if (count == 0) {
        internals.mLastError = kNoError;
        internals.mStep = kStepCheckOutputExists;
        return;
    }
    internals.mLastError = kSameAsSourceError;
    bool plural = count != 1;
    if (internals.mSilent) {
        sLogError(CString(plural ? "Destination files same as source files: " :
                                   "Destination file same as source file: ") + sQuoted(joined) +
                          CString(", skipping"), "sDoSetupAssetCheckIfSourceIsSameAsOutput");
        internals.mStep = kStepAcceptItems;
        return;
    }
    internals.waitFor([joined, plural](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        (plural ? CMediaAssetProcessorUI::overwritingSourceFiles : CMediaAssetProcessorUI::overwritingSourceFile)(
                info, job, joined);
    });
}

// Whether the file is one of the assets of the library whose folder it is in.
bool sIsAssetFile(const CMediaAssetProcessorAsset& record, const CString& name)
{
    CMediaAssetLibrary* library = record.mAsset->getMediaAssetLibrary();
    if ((library == nullptr) || !(library->getFolder() == record.mDestFolder))
        return false;
    CMediaAssetArray assets = library->getMediaAssets();
    for (CMediaAsset* asset : assets)
        for (UInt32 index = 0; index < asset->getFileMediaInfoCount(); index++)
            if ((asset != record.mAsset) && (asset->getFileMediaInfoAtIndex(index)->getFilename() == name))
                return true;
    return false;
}

// Whether the file is an output that an earlier record of the run writes, by the path the collision check compares.
bool sIsPlannedOutput(const SInternals& internals, const CFileX& file)
{
    CString path = file.getURL().getFilesystemPath();
    for (CMediaAssetProcessorItem* item : internals.mItems)
        for (UInt32 index = 0; index < item->mOutputs.getFileWriterFileInfoCount(); index++)
            if (item->mOutputs.getFileWriterFileInfoAtIndex(index)->getFilePath() == path)
                return true;
    return false;
}

// A CD track replaces leftovers without asking, but never a file that is another asset's media or another track's
// output of the run (the names of a disc whose name is too long for a file are cut alike): its output then takes
// the first free name with " 2", " 3", ... after the base, the base cut so that the name still fits.
void sAvoidAssetFiles(const SInternals& internals, CMediaAssetProcessorAsset& record, CFileWriterFileInfo& output)
{
    auto isTaken = [&internals, &record](const CString& name) {
        return sIsAssetFile(record, name) || sIsPlannedOutput(internals, CFileX(record.mDestFolder, name, 0));
    };
    CString name = output.getFileName();
    if (!isTaken(name))
        return;
    std::string bytes = name.getCString().getBytes();
    size_t dot = bytes.rfind('.');
    CString stem((dot == std::string::npos) ? bytes.c_str() : bytes.substr(0, dot).c_str());
    CString extension((dot == std::string::npos) ? "" : bytes.substr(dot + 1).c_str());
    TPtrArray<CString*> extensions(true);
    extensions.add(new CString(extension));
    for (UInt32 number = 2;; number++) {
        CString candidate = COutputFileName::fit(stem, CString(" ") + CString(number) + CString(".") + extension);
        CFileX file(record.mDestFolder, candidate, 0);
        if (!file.doesExist() && !isTaken(candidate)) {
            output.setFileNames(candidate.getSubString(0, candidate.getLength() - extension.getLength()), extensions);
            return;
        }
    }
}

void sDoSetupAssetCheckIfOutputExists(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    if (record.mIsCDTrack)
        for (CMediaAssetProcessorItem* item : internals.mAssetItems)
            for (UInt32 index = 0; index < item->mOutputs.getFileWriterFileInfoCount(); index++)
                sAvoidAssetFiles(internals, record, *item->mOutputs.getFileWriterFileInfoAtIndex(index));

    bool locked = false;
    CString joined;
    UInt32 count = sCollectNames(internals.mAssetItems, joined,
                                 [&locked](const CFileWriterFileInfos& outputs, CString& names) {
                                     bool itemLocked = false;
                                     UInt32 itemCount = outputs.getExistingFileNames(names, itemLocked);
                                     locked = locked || itemLocked;
                                     return itemCount;
                                 });
    if (count == 0) {
        internals.mLastError = kNoError;
        internals.mStep = kStepAcceptItems;
        return;
    }
    internals.mLastError = kOutputsExistError;
    bool plural = count != 1;
    if (record.mIsCDTrack) {
        internals.mStep = kStepDeleteExistingOutputs;
        return;
    }
    if (internals.mSilent) {
        const char* ending = plural ? (locked ? " exist and are locked, skipping" : " exist, skipping") :
                (locked ? " exists and is locked, skipping" : " exists, skipping");
        sLogError(CString(plural ? "Destination files " : "Destination file ") + sQuoted(joined) + CString(ending),
                  "sDoSetupAssetCheckIfOutputExists");
        internals.mStep = kStepAcceptItems;
        return;
    }
    UInt8 kind = locked ? 1 : 0;
    if (internals.mRememberedSkip[kind] || internals.mRememberedOverwrite[kind]) {
        internals.mStep = internals.mRememberedSkip[kind] ? kStepAcceptItems : kStepDeleteExistingOutputs;
        return;
    }
    internals.mAskedLocked = kind;
    using FPrompt = void (*)(const SMediaAssetProcessorUIInfo&, CMediaAssetProcessor&, const CString&);
    FPrompt prompt = locked ? (plural ? CMediaAssetProcessorUI::filesAreLocked : CMediaAssetProcessorUI::fileIsLocked) :
            (plural ? CMediaAssetProcessorUI::filesAlreadyExist : CMediaAssetProcessorUI::fileAlreadyExists);
    internals.waitFor([prompt, joined](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        prompt(info, job, joined);
    });
}

// The existing files stay until the new ones, written whole beside them, take their places: a run killed in
// between leaves the old ones. Only what no file can replace is refused here.
void sDoSetupAssetDeleteExistingOutputFiles(SInternals& internals)
{
    for (CMediaAssetProcessorItem* item : internals.mAssetItems) {
        CString failedName;
        internals.mLastError = item->mOutputs.checkExistingFilesReplaceable(failedName);
        if (internals.mLastError == kNoError)
            continue;
        if (internals.mSilent) {
            sLogError(CString("Can't delete file ") + sQuoted(failedName) + CString(" error ") +
                              CErrorRegistry::getMessage(internals.mLastError) + CString(", skipping."),
                      "sDoSetupAssetDeleteExistingOutputFiles");
            internals.mStep = kStepAcceptItems;
            return;
        }
        internals.waitFor([failedName](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
            CMediaAssetProcessorUI::cantDeleteFile(info, job, failedName);
        });
        return;
    }
    internals.mStep = kStepAcceptItems;
}

void sDoAcceptItems(SInternals& internals)
{
    CMediaAssetProcessorAsset& record = internals.currentRecord();
    if (internals.mLastError == kNoError) {
        for (CMediaAssetProcessorItem* item : internals.mAssetItems)
            internals.mItems.add(item);
    } else {
        delete record.mAutoRegionUnit;
        record.mAutoRegionUnit = nullptr;
        // Skipped work counts as done: what the items planned leaves the total, an asset skipped before it had
        // items counts its planned work as done.
        for (CMediaAssetProcessorItem* item : internals.mAssetItems) {
            internals.mWorkTotal.addSecondCount(-item->mDuration.getSecondCount() * (1.0f + item->mAnalyze));
            delete item;
        }
        if (internals.mAssetItems.isEmpty())
            internals.mDoneTotal.addSecondCount(record.mAsset->getDuration().getSecondCount() *
                                                (1.0f + record.mNeedsAnalysis));
    }
    internals.mAssetItems.removeAll();
    internals.mIndex++;
    internals.mStep = (internals.mIndex < internals.mRecords.getCount()) ? kStepSetupDestination : kStepCheckCollisions;
}

// The first file of every output, compared by the exact bytes of its path, so that equal paths are neighbours.
void sDoSetupAssetDoDestinationFilesCollide(SInternals& internals)
{
    std::vector<std::string> paths;
    for (CMediaAssetProcessorItem* item : internals.mItems)
        for (UInt32 index = 0; index < item->mOutputs.getFileWriterFileInfoCount(); index++)
            paths.emplace_back(item->mOutputs.getFileWriterFileInfoAtIndex(index)->getFilePath().getCString()
                                       .getBytes());
    std::sort(paths.begin(), paths.end());
    std::vector<CString> collisions;
    for (size_t index = 1; index < paths.size(); index++)
        if (paths[index] == paths[index - 1])
            collisions.emplace_back(paths[index].c_str());
    if (collisions.empty()) {
        internals.mStep = kStepStartItems;
        return;
    }
    if (internals.mSilent) {
        for (const CString& path : collisions)
            sLogError(CString("Multiple destination files will have the same name: ") + path + CString(", stopping"),
                      "sDoSetupAssetDoDestinationFilesCollide");
        internals.mOwner.finish(true);
        return;
    }
    CString path = collisions.front();
    internals.waitFor([path](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        CMediaAssetProcessorUI::filesAreIdentical(info, job, path);
    });
}

void sDoStartItems(SInternals& internals)
{
    if (internals.mItems.isEmpty()) {
        internals.mOwner.finish(true);
        return;
    }
    internals.mIndex = 0;
    bool analyzes = internals.settings().mNormalizeEnabled;
    internals.beginPhase(analyzes ? ERunPhase::kAnalysis : ERunPhase::kProcessing, internals.mItems.getCount());
    internals.mStep = analyzes ? kStepAnalyzeItem : kStepProcessItem;
}

// A failed set-up, block or completion: one entry, and the item goes.
void sFailItem(SInternals& internals, CMediaAssetProcessorItem& item, SError error, Float32 multiple)
{
    sLogError(CString("Can't convert ") + sQuoted(item.mName) + CString(" error ") + CErrorRegistry::getMessage(error) +
                      CString(", skipping."), "sDoProcessItem");
    item.tearDown();
    item.mProcess = 0;
    internals.completeUnit(multiple);
    internals.sendProgress(true);
}

// Analysis and normalizing -------------------------------------------------------------------------------------

// The item's analysis chain is built and run on a worker, which deletes the analyzer at the end of the data and
// tears a failed item down.
SError sLaunchAnalysis(SInternals& internals, UInt32 index, SUnitRun& run)
{
    CMediaAssetProcessorItem& item = *internals.mItems[index];
    if (!item.mAnalyze || !item.mProcess)
        return kNoError;
    run.mLength = item.mDuration.getSecondCount();
    run.mWork = std::make_shared<SProcessorWork>(
            index, [&item, &settings = internals.settings()] { return item.buildAnalysisChain(settings); },
            [&item](SMPUReadInfo& info) { return item.analyzeBlock(info); },
            [&item](SError result) {
                if (result != kEndOfDataError) {
                    item.tearDown();
                    return;
                }
                delete item.mAnalysisUnit;
                item.mAnalysisUnit = nullptr;
            });
    return kNoError;
}

// The error of a head that failed before its blocks: on the main loop or in its worker's set-up.
SError sGetSetupError(const SUnitRun& run)
{
    if (run.mLaunchError != kNoError)
        return run.mLaunchError;
    return (run.mWork && !run.mWork->isSetUp()) ? run.mWork->getResult() : kNoError;
}

void sDoAnalyzeItem(SInternals& internals)
{
    CMediaAssetProcessorItem& item = internals.currentItem();
    SUnitRun* run = internals.setUpHead(sLaunchAnalysis);
    if (run == nullptr)
        return;
    internals.mStep = kStepNextAnalysis;
    if (!item.mAnalyze || !item.mProcess)
        return;
    internals.beginUnit(*item.mAsset->mAsset, internals.mIndex, internals.mItems.getCount(), item.mDuration);
    if (SError error = sGetSetupError(*run); error != kNoError) {
        sFailItem(internals, item, error, 2.0f);
        return;
    }
    internals.mStatus = CString("Analyzing...");
    internals.mCurrentName = item.mName;
    internals.mOutputNames = CString();
    internals.mStep = kStepAnalyzeBlock;
}

void sStoreLevels(SInternals& internals, CMediaAssetProcessorItem& item)
{
    CMediaAsset& asset = *item.mAsset->mAsset;
    if ((item.mStart.getSecondCount() != 0.0f) || (item.mDuration != asset.getDuration()) ||
            (internals.settings().mAudioPipeline.mArray.getCount() > 0))
        return;
    for (UInt32 index = 0; index < asset.getFileMediaInfoCount(); index++) {
        CFileMediaInfo& file = *asset.getFileMediaInfoAtIndex(index);
        if (file.getAudioTrackMediaInfoCount() == 0)
            continue;
        file.getAudioTrackMediaInfoAtIndex(0)->setPeakValue(item.mPeakLevel);
        file.getAudioTrackMediaInfoAtIndex(0)->setRMSValue(item.mRMSLevel);
    }
    CMediaAssetArray::sPostMediaAssetUpdated(&asset, &internals.mOwner);
}

void sDoAnalyzeBlock(SInternals& internals)
{
    SUnitRun* run = internals.stepRuns(sLaunchAnalysis);
    if (run == nullptr)
        return;
    CMediaAssetProcessorItem& item = internals.currentItem();
    internals.mStep = kStepNextAnalysis;
    SError error = run->mWork->getResult();
    if (error != kEndOfDataError) {
        sFailItem(internals, item, error, 2.0f);
        return;
    }
    internals.completeUnit();
    sStoreLevels(internals, item);
    internals.sendProgress(true);
}

// Gains only for items with a level; anything else keeps 1.0, so no gain is ever infinite, NaN or negative.
void sApplyGains(SInternals& internals, Float32 target)
{
    bool byPeak = internals.settings().mNormalizeSettings.mMethod == 1;
    for (CMediaAssetProcessorItem* item : internals.mItems) {
        Float32 gain = sHasLevel(*item) ? target / sLevel(*item, byPeak) : 1.0f;
        item->mGain = (std::isfinite(gain) && (gain > 0.0f)) ? gain : 1.0f;
    }
    internals.mIndex = 0;
    internals.beginPhase(ERunPhase::kProcessing, internals.mItems.getCount());
    internals.mStep = kStepProcessItem;
}

void sDoAnalyzeItemDone(SInternals& internals)
{
    const CNormalizeSettings& normalize = internals.settings().mNormalizeSettings;
    bool byPeak = normalize.mMethod == 1;
    std::vector<CMediaAssetProcessorItem*> measured;
    for (CMediaAssetProcessorItem* item : internals.mItems)
        if (sHasLevel(*item))
            measured.push_back(item);
    if (measured.empty()) {
        sApplyGains(internals, 1.0f);
        return;
    }

    Float32 target = normalize.mTargetLevel;
    if (normalize.mSource != 0) {
        Float32 lowest = sLevel(*measured.front(), byPeak), highest = lowest, sum = 0.0f;
        for (CMediaAssetProcessorItem* item : measured) {
            lowest = std::min(lowest, sLevel(*item, byPeak));
            highest = std::max(highest, sLevel(*item, byPeak));
            sum += sLevel(*item, byPeak);
        }
        target = (normalize.mSource == 1) ? lowest : (normalize.mSource == 2) ? sum / (Float32) measured.size() :
                highest;
    }
    if (!std::isfinite(target) || (target <= 0.0f)) {
        sApplyGains(internals, 1.0f);
        return;
    }
    internals.mNormalizeTarget = target;
    internals.mLimitedTarget = target;
    bool clips = false;
    if (byPeak) {
        clips = target > 1.0f;
        internals.mLimitedTarget = 1.0f;
    } else {
        CMediaAssetProcessorItem* loudest = measured.front();
        for (CMediaAssetProcessorItem* item : measured)
            if (item->mPeakLevel / item->mRMSLevel > loudest->mPeakLevel / loudest->mRMSLevel)
                loudest = item;
        clips = loudest->mPeakLevel * target / loudest->mRMSLevel > 1.0f;
        if (clips)
            internals.mLimitedTarget = loudest->mRMSLevel / loudest->mPeakLevel;
    }
    if (!clips) {
        sApplyGains(internals, target);
        return;
    }
    CString current = sLevelText(target), limited = sLevelText(internals.mLimitedTarget);
    if (internals.mSilent) {
        CLogServices::logWarning(CString("Normalizing will produce clipping, preventing clipping") +
                                         CString("          Current Setting: ") + current +
                                         CString("          New Setting: ") + limited,
                                 CString::mEmpty, kSourceName, "sDoAnalyzeItemDone", 0);
        sApplyGains(internals, internals.mLimitedTarget);
        return;
    }
    internals.waitFor([current, limited](const SMediaAssetProcessorUIInfo& info, CMediaAssetProcessor& job) {
        CMediaAssetProcessorUI::normalizeWillClip(info, job, current, limited);
    });
}

void sDoNextAnalysis(SInternals& internals)
{
    internals.mIndex++;
    if (internals.mIndex < internals.mItems.getCount()) {
        internals.mStep = kStepAnalyzeItem;
        return;
    }
    sDoAnalyzeItemDone(internals);
}

// Processing ---------------------------------------------------------------------------------------------------

// The item's pipeline is built (its files made, its sources opened) and run on a worker, which tears it down at
// the end (the media files stay with the outputs) and removes what a failed or stopped item leaves.
SError sLaunchProcessing(SInternals& internals, UInt32 index, SUnitRun& run)
{
    CMediaAssetProcessorItem& item = *internals.mItems[index];
    if (!item.mProcess)
        return kNoError;
    for (UInt32 output = 0; output < item.mOutputs.getFileWriterFileInfoCount(); output++)
        run.mOutputsExisted.push_back(item.mOutputs.getFileWriterFileInfoAtIndex(output)->anyFileExists());
    SError error = item.prepareProcess(internals.settings());
    if (error != kNoError)
        return error;
    run.mLength = item.mDuration.getSecondCount();
    run.mWork = std::make_shared<SProcessorWork>(
            index,
            [&item, &settings = internals.settings(), &writeInfo = *internals.mWriteInfo,
             &registry = *internals.mMetadataRegistry] {
                return item.buildProcessPipeline(settings, writeInfo, registry);
            },
            [&item](SMPUReadInfo& info) {
                SMPUReadInfo videoInfo;
                return item.mOutputUnit->doWork(info, videoInfo);
            },
            [&item, existed = run.mOutputsExisted](SError result) {
                item.tearDown();
                if (result != kEndOfDataError)
                    sRemoveLeftovers(item, existed);
            });
    return kNoError;
}

// A failed set-up's leftovers went on its worker; one that failed on the main loop had made nothing yet.
void sDoProcessItem(SInternals& internals)
{
    CMediaAssetProcessorItem& item = internals.currentItem();
    SUnitRun* run = internals.setUpHead(sLaunchProcessing);
    if (run == nullptr)
        return;
    internals.mStep = kStepNextItem;
    if (!item.mProcess)
        return;
    internals.beginUnit(*item.mAsset->mAsset, internals.mIndex, internals.mItems.getCount(), item.mDuration);
    if (SError error = sGetSetupError(*run); error != kNoError) {
        sFailItem(internals, item, error, 1.0f);
        return;
    }
    internals.mStatus = CString("Processing...");
    internals.mCurrentName = item.mName;
    internals.mOutputNames = item.mOutputNames;
    internals.mStep = kStepProcessBlock;
    internals.send(CMediaAssetProcessor::kKindItemStarted);
}

void sDoProcessBlock(SInternals& internals)
{
    SUnitRun* run = internals.stepRuns(sLaunchProcessing);
    if (run == nullptr)
        return;
    CMediaAssetProcessorItem& item = internals.currentItem();
    internals.mStep = kStepNextItem;
    run->mIsPresented = true;
    SError error = run->mWork->getResult();
    if (error != kEndOfDataError) {
        sFailItem(internals, item, error, 1.0f);
        return;
    }
    internals.completeUnit();
    TPtrArray<CMediaFile*> files = item.mOutputs.getMediaFiles();
    CEvent event(CMediaAssetProcessor::kKindItemDone);
    event.setObjectParameter(CMediaAssetProcessor::kParameterAsset, item.mAsset->mAsset);
    event.setObjectParameter(CMediaAssetProcessor::kParameterMediaFiles, &files);
    event.setObjectParameter(CMediaAssetProcessor::kParameterLength, &internals.mLength);
    internals.sendProgress(true);
    if (internals.mStep != kStepFinished)
        event.send(internals.mListener);
}

void sOpenOutputs(SInternals& internals)
{
    const CMediaAssetProcessSettings& settings = internals.settings();
    if (!settings.mOpenWithEnabled || (settings.mOpenWithApp == nullptr))
        return;
    TPtrArray<CFileX*> files;
    for (CMediaAssetProcessorItem* item : internals.mItems)
        if (item->mProcess)
            for (CMediaFile* file : item->mOutputs.getMediaFiles())
                files.add(file);
    if (!files.isEmpty())
        (void) CFileX::openFilesWithApp(files, *settings.mOpenWithApp);
}

void sDoNextItem(SInternals& internals)
{
    internals.mIndex++;
    if (internals.mIndex < internals.mItems.getCount()) {
        internals.mStep = kStepProcessItem;
        return;
    }
    sOpenOutputs(internals);
    internals.mOwner.finish(true);
}

using FStep = void (*)(SInternals& internals);

const FStep kSteps[] = {
        sDoPreflightAsset, sDoCopyVideo, sDoAcceptAsset, sDoStartRegioning, sDoBuildAutoRegionChain,
        sDoAutoRegionBlock, [](SInternals& internals) { sNextRecord(internals, kStepBuildAutoRegionChain); }, sDoSetupDestination,
        sDoRetainStructure, sDoSetupSplitFiles, sDoBuildItems, sDoSetupAssetCheckIfSourceIsSameAsOutput,
        sDoSetupAssetCheckIfOutputExists, sDoSetupAssetDeleteExistingOutputFiles, sDoAcceptItems,
        sDoSetupAssetDoDestinationFilesCollide, sDoStartItems, sDoAnalyzeItem, sDoAnalyzeBlock, sDoNextAnalysis,
        sDoProcessItem, sDoProcessBlock, sDoNextItem};

// Steps follow one another in a pass until one rests, waits, reports progress or ends the job, or a few milliseconds
// are spent: a pass for each would make every asset's preparation and every item's hand-over wait out the main
// loop's rests between passes, while the workers idle.
void sRunSteps(SInternals& internals)
{
    auto deadline = std::chrono::steady_clock::now() + kStepsBudget;
    UInt32 passEnds = internals.mPassEnds;
    do
        kSteps[internals.mStep](internals);
    while ((internals.mStep < std::size(kSteps)) && (internals.mPassEnds == passEnds) &&
           (std::chrono::steady_clock::now() < deadline));
}

} // namespace

CMediaAssetProcessor::CMediaAssetProcessor() :
        CThreadX(CString("Media Asset Processor"), kFlagCooperative, nullptr),
        mInternals(new CMediaAssetProcessorInternals(*this))
{
}

CMediaAssetProcessor::~CMediaAssetProcessor()
{
    CThreadX::stop();
    delete mInternals;
}

void CMediaAssetProcessor::setup(const SMediaAssetProcessorUIInfo* info, CEventHandler* listener,
                                 CMediaAssetProcessSettings* settings, const CMediaAssetArray& assets,
                                 const CMetadataRegistry* metadataRegistry)
{
    CMediaAssetCopierUI::deleteUIInfo(mInternals->mUIInfo);
    SMediaAssetProcessorUIInfo none{nullptr, nullptr, -kForever, nullptr};
    mInternals->mUIInfo = CMediaAssetCopierUI::copyUIInfo((info != nullptr) ? info : &none);
    mInternals->mListener = listener;
    mInternals->mSettings = settings;
    mInternals->mSetupAssets = assets;
    mInternals->mMetadataRegistry = metadataRegistry;
}

SError CMediaAssetProcessor::start()
{
    SInternals& internals = *mInternals;
    AssertNotNil(internals.mListener);
    AssertNotNil(internals.mSettings);
    // An unfinished run ends without an event; the new one still starts.
    if (!internals.mRecords.isEmpty() || !internals.mItems.isEmpty() || (internals.mStep != kStepFinished))
        finish(false);
    internals.mAssets = internals.mSetupAssets;
    if (internals.mAssets.isEmpty()) {
        internals.send(kKindFinished);
        return kNoError;
    }

    internals.mStep = kStepPreflight;
    std::fill(std::begin(internals.mRememberedOverwrite), std::end(internals.mRememberedOverwrite), 0);
    std::fill(std::begin(internals.mRememberedSkip), std::end(internals.mRememberedSkip), 0);
    internals.mWriteInfo = CMediaFileRegistry::getWriteFileInfoForID(internals.settings().mFileMediaInfo.getFileTypeID());
    AssertNotNil(internals.mWriteInfo);
    internals.mPosition = CTimeInfo(0.0f);
    internals.mDoneTotal = CTimeInfo(0.0f);
    internals.mLength = CTimeInfo(0.0f);
    internals.mWorkTotal = CTimeInfo(0.0f);
    internals.mIndex = 0;
    // A disc read through paranoia gives its tracks one at a time: read in turn, they would make it seek.
    bool hasCDTrack = false;
    for (CMediaAsset* asset : internals.mAssets)
        hasCDTrack = hasCDTrack || (asset->getFileMediaInfoCount() == 0);
    internals.mWorkers.begin((hasCDTrack && CCDManager::readsInOrder()) ?
                                     1 : CMediaAssetProcessorWorkers::getPreferredThreadCount());
    startOrRunNow();

    UInt32 count = internals.mAssets.getCount();
    CEvent event(kKindStarted);
    event.setStringParameter(kParameterStartText, (count == 1) ? CString("Processing 1 asset") :
            CString("Processing ") + CString(count) + CString(" assets"));
    event.send(internals.mListener);
    return kNoError;
}

bool CMediaAssetProcessor::isRunning() const
{
    return isProcessing();
}

bool CMediaAssetProcessor::isProcessing() const
{
    return CThreadX::isRunning() && !mInternals->mAssets.isEmpty();
}

void CMediaAssetProcessor::pause()
{
    mInternals->mWorkers.setPaused(true);
    mInternals->restFor(kForever);
}

void CMediaAssetProcessor::stop(CCondition*)
{
    finish(false);
}

void CMediaAssetProcessor::finish(bool sendEvent)
{
    mInternals->mStep = kStepFinished;
    sleepFor(kForever);
    mInternals->emptyLists();
    if (sendEvent)
        mInternals->send(kKindFinished);
}

UInt64 CMediaAssetProcessor::doWork()
{
    SInternals& internals = *mInternals;
    internals.mSilent = CPreferences::getUInt32(kSilentPref, CString::mEmpty) == 1;
    if (internals.mStep >= std::size(kSteps))
        return 0;
    // A pass comes again only once the job is resumed.
    internals.mWorkers.setPaused(false);
    SInt32 reportingMode = gErrorReportingMode;
    if (internals.mSilent)
        gErrorReportingMode = 1;
    sRunSteps(internals);
    gErrorReportingMode = reportingMode;
    return 0;
}

const TPtrArray<CMediaAssetProcessorItem*>& CMediaAssetProcessor::getItems() const
{
    return mInternals->mItems;
}

void CMediaAssetProcessor::skipAsset()
{
    mInternals->mStep = kStepAcceptAsset;
    mInternals->wake();
}

void CMediaAssetProcessor::skipItem()
{
    mInternals->mStep = kStepAcceptItems;
    mInternals->wake();
}

void CMediaAssetProcessor::skipItemOrStop(UInt32 answer)
{
    if (answer != kAnswerSkip) {
        finish(true);
        return;
    }
    mInternals->mStep = kStepAcceptItems;
    mInternals->wake();
}

void CMediaAssetProcessor::replyToOutputConflict(UInt32 answer, bool remember)
{
    SInternals& internals = *mInternals;
    if (answer == kAnswerStop) {
        finish(true);
        return;
    }
    if ((answer != kAnswerOverwrite) && (answer != kAnswerSkip))
        return;
    UInt8& remembered = (answer == kAnswerOverwrite) ? internals.mRememberedOverwrite[internals.mAskedLocked] :
            internals.mRememberedSkip[internals.mAskedLocked];
    remembered = remember;
    internals.mStep = (answer == kAnswerOverwrite) ? kStepDeleteExistingOutputs : kStepAcceptItems;
    internals.wake();
}

void CMediaAssetProcessor::replyToChooseFolder(bool cancelled, const CFolderX& folder)
{
    SInternals& internals = *mInternals;
    if (cancelled)
        internals.mStep = kStepAcceptItems;
    else {
        internals.currentRecord().mDestFolder = folder;
        internals.mStep = kStepRetainStructure;
    }
    internals.wake();
}

void CMediaAssetProcessor::replyToCollision(UInt32 answer)
{
    if (answer == kAnswerStop) {
        finish(true);
        return;
    }
    if (answer != kAnswerContinue)
        return;
    mInternals->mStep = kStepStartItems;
    mInternals->wake();
}

void CMediaAssetProcessor::replyToFormatNotSupported(UInt32 answer)
{
    SInternals& internals = *mInternals;
    if (answer == kAnswerSkip)
        sDropRecord(internals);
    else if (answer == kAnswerContinue) {
        CMediaAssetProcessorAsset& record = *internals.mCurrentRecord;
        if (record.mOutputTrack != nullptr)
            if (const CAudioCodecEncodingSettings* encoding = CMediaFileRegistry::getAudioCodecEncodingSettingsForCodecID(
                        *internals.mWriteInfo, record.mOutputTrack->getCodecTypeID()))
                CAudioCodec::makeLegal(*encoding, *record.mOutputTrack);
        record.boundCodecSettings(internals.settings().mForceSampleRateEnabled);
        internals.mStep = record.mIsCDTrack ? kStepAcceptAsset : kStepCopyVideo;
    } else
        return;
    internals.wake();
}

void CMediaAssetProcessor::replyToNormalizeWillClip(UInt32 answer)
{
    SInternals& internals = *mInternals;
    if (answer == kAnswerStopNormalizing) {
        finish(true);
        return;
    }
    if ((answer != kAnswerKeepTarget) && (answer != kAnswerLimitedTarget))
        return;
    sApplyGains(internals, (answer == kAnswerKeepTarget) ? internals.mNormalizeTarget : internals.mLimitedTarget);
    internals.wake();
}
