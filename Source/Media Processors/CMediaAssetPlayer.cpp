/*
 * Plays a list of media assets, or the one file of an editor, through the output device, and
 * levels the items first when the settings ask for it. Work runs as a state machine: doWork does
 * one small step per call, from checking files over measuring and computing gain factors to
 * setting up, playing and moving on. The transport calls change the same step and index fields
 * between those calls, so both sides must leave them consistent. An item's units are built
 * backwards from the output unit to the reader, each new unit being put ahead of the current head.
 * The item list is built only when playback needs it and is dropped when assets, settings or the
 * edited file change. Whenever a question is open the job is parked, and the answer wakes it.
 */
#include "CMediaAssetPlayer.h"

#include "Assertions.h"
#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioDisplaySettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CConverterAudioMPU.h"
#include "CPlayerOutputUnit.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CEvent.h"
#include "CFadesAudioMPU.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMixerAudioMPU.h"
#include "CProcessingServices.h"
#include "CQuicktimeMoviePlayerOutputUnit.h"
#include "CStagedOutputFile.h"
#include "MediaAssetPlayerUI.h"
#include "MovieLayer.h"

#include <limits>
#include <memory>
#include <vector>

namespace {

// Compared for equality with the peak an asset reports, so it must stay equal to the asset's own
// mark for no value. Being below zero it also fails sIsUsableLevel, so an item without a
// measurement can never set a target.
constexpr Float32 kNotMeasured = -1.0f;

// The usual path is 0, 1, then 2 to 4 once per item to analyse, 5, and 6 to 8 once per item
// played; 9 waits for an answer to an alert. Without normalising, step 1 goes straight to 6. Steps
// 2 to 4 index the list of items to analyse, the others the full list.
enum : UInt32 {
    kStepCheckFiles = 0,
    kStepChooseWork = 1,
    kStepSetupAnalysis = 2,
    kStepAnalyse = 3,
    kStepNextAnalysis = 4,
    kStepNormalise = 5,
    kStepSetupItem = 6,
    kStepPlaying = 7,
    kStepAdvance = 8,
    kStepWaitForAnswer = 9,
};

// A level that can set a factor: silent (0) and unmeasured (-1) items keep 1 and count for nothing.
bool sIsUsableLevel(Float32 level)
{
    return level > 0.0f;
}

// Where each new unit of an item's pipeline goes: ahead of the head, in the pipeline's working format.
struct SPlayerChain {
    // Starts as the output unit and moves towards the source with each unit connected. The file
    // reader goes in last, so a unit connected later handles the audio earlier.
    CMPU* mHead;
    UInt8 mBits;
    Float32 mSampleRate;
    UInt16 mChannels;
};

// Connects the unit ahead of the head, which it becomes; a failed link deletes the unit.
SError sPrepend(SPlayerChain& chain, CMPU* unit)
{
    // The new unit is the source of this link and the old head its destination. On failure the
    // head stays as it was, and the caller must not touch the unit again in that case.
    SError error = CProcessingServices::connectAudioMPUs(unit, 0, chain.mHead, 0, chain.mBits, chain.mChannels,
                                                         chain.mSampleRate, 0.0f, 0.0f);
    if (error != kNoError) {
        delete unit;
        return error;
    }
    chain.mHead = unit;
    return kNoError;
}

// A stereo asset played mono is mixed down first: the reader then gives the asset's own channels.
SError sPrependMixer(SPlayerChain& chain, CMediaAsset& asset, UInt16& readerChannels)
{
    // Without a mixer the reader has to deliver the channel count of the chain itself, so this is
    // set before the early return. With one, the mixer does the step from the asset's channels to
    // the chain's.
    readerChannels = chain.mChannels;
    if (!CMixerAudioMPU::sIsMixNeeded(asset.getAudioChannelMap(-1), chain.mChannels))
        return kNoError;
    readerChannels = asset.getAudioChannelCount(-1);
    return sPrepend(chain, new CMixerAudioMPU(asset.getAudioChannelMap(-1), chain.mChannels));
}

bool sIsSameFormat(const CAudioTrackMediaInfo& one, const CAudioTrackMediaInfo& other)
{
    // getChannels holds what setChannels is given elsewhere, a channel map, so two formats with
    // equal channel counts but different maps count as different and get a converter.
    return (one.getCodecTypeID() == other.getCodecTypeID()) && (one.getBitDepth() == other.getBitDepth()) &&
           (one.getSampleRate(false) == other.getSampleRate(false)) && (one.getChannels() == other.getChannels());
}

// The track format the output's writer would be handed. The writer is prepared on a file of a unique name in
// the temporary folder, which goes at once with the writer.
SError sGetWriterFormat(CMediaAsset& asset, const CFileMediaInfo& output, CAudioTrackMediaInfo& format)
{
    CMediaFileWriteInfo* writeInfo = CMediaFileRegistry::getWriteFileInfoForID(output.getFileTypeID());
    AssertNotNil(writeInfo);
    if (writeInfo == nullptr)
        return kParameterError;
    // Declared before the writer, so it is destroyed after it: the writer lets go of the file
    // before the file goes.
    CStagedOutputFile probe;
    SError error = probe.create(*CFolderX::getTemporaryFolder());
    if (error != kNoError)
        return error;
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(*writeInfo, probe.getFile(), output));
    AssertNotNil(writer.get());
    if (writer == nullptr)
        return kParameterError;
    // The writer needs the asset before it can prepare, and its track formats are asked for only
    // once it has prepared.
    writer->setMediaAsset(&asset, &asset, 0);
    error = writer->prepareForWrite();
    if (error != kNoError)
        return error;
    // A writer that reports no format leaves the caller's value alone, so that value must already
    // hold a usable fallback. The format is copied out because the writer ends with this function.
    TPtrArray<CAudioTrackMediaInfo*> formats = writer->getEncodingAudioTrackMediaInfos(0);
    if (!formats.isEmpty())
        format = *formats[0];
    return kNoError;
}

}

// One asset, or the editor's file, with the units that play it while it is set up.
struct CPlayerItem {
    CPlayerItem() = default;
    CPlayerItem(const CPlayerItem&) = delete;
    CPlayerItem& operator=(const CPlayerItem&) = delete;
    // An item dropped while it plays stops its device first.
    ~CPlayerItem() { releasePipeline(); }

    // Needs an asset or an edited file; buildItemList sets one of them before it calls setRange,
    // which may ask for the duration.
    CTimeInfo getDuration() const
    {
        return (mAsset != nullptr) ? mAsset->getDuration() : mEditFile->getDuration();
    }
    // A length of zero or less means the whole item, and the start is then ignored: start 12 with
    // length 0 on a 60 second item gives 0 to 60. Before the units exist the range is only stored,
    // and the pipeline setup hands it over later.
    void setRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow)
    {
        bool isWhole = length.getSecondCount() <= 0.0f;
        mStart = isWhole ? CTimeInfo(0.0f) : start;
        mLength = isWhole ? getDuration() : length;
        if (mAudioUnit != nullptr)
            mAudioUnit->setPlayRange(mStart, mLength, playNow);
    }
    // Setting the pointers to null makes a second call harmless and tells setupForPlay to build
    // new units. Clearing mIsStarted matters as much, since start would otherwise only resume
    // units that were never started.
    void releasePipeline()
    {
        delete mAudioUnit;
        mAudioUnit = nullptr;
        delete mMovieUnit;
        mMovieUnit = nullptr;
        delete mAnalyzer;
        mAnalyzer = nullptr;
        mIsStarted = false;
    }
    // Units started held by a head move go on from where the move left them.
    SError start()
    {
        if (mIsStarted) {
            resume();
            return kNoError;
        }
        // The flag follows the result, so a failed start is tried as a full start again and not as
        // a resume.
        SError error = startUnits(false);
        mIsStarted = error == kNoError;
        return error;
    }
    SError startUnits(bool held)
    {
        // The movie goes first and the audio starts only if that worked, so an error here can
        // leave the movie unit running until the pipeline is released.
        SError error = (mMovieUnit != nullptr) ? mMovieUnit->startPlaying(held) : kNoError;
        if ((error == kNoError) && (mAudioUnit != nullptr))
            error = mAudioUnit->startPlaying(held);
        return error;
    }
    void pause()
    {
        if (mAudioUnit != nullptr)
            mAudioUnit->pause();
        if (mMovieUnit != nullptr)
            mMovieUnit->pause();
    }
    void resume()
    {
        if (mAudioUnit != nullptr)
            mAudioUnit->resume();
        if (mMovieUnit != nullptr)
            mMovieUnit->resume();
    }
    void setPlaybackHead(const CTimeInfo& time, bool playNow)
    {
        if (mAudioUnit != nullptr)
            mAudioUnit->setPlaybackHead(time, playNow);
        if (mMovieUnit != nullptr)
            mMovieUnit->setPlaybackHead(time, playNow);
    }
    // The audio unit's head, with the movie kept at the same time; the movie's own without audio.
    SError getPlaybackHead(CTimeInfo& time)
    {
        // One of the two units must exist here. The playing step can count on that because it is
        // reached only after setupForPlay has succeeded.
        if (mAudioUnit == nullptr)
            return mMovieUnit->continuePlaying(time);
        SError error = mAudioUnit->getPlaybackHead(time);
        if (mMovieUnit != nullptr)
            mMovieUnit->setPlaybackHead(time, false);
        return error;
    }
    // Muted channels are silent, and while any is soloed, every channel that is not.
    Float32 getChannelSwitch(UInt32 channel) const
    {
        if (mDisplaySettings == nullptr)
            return 1.0f;
        // The channel must be below 64, the width of the bitmaps. With mute 1 and solo 0, channel
        // 0 is silent and channel 1 plays; with solo 1 channel 0 plays and channel 1 is silent. A
        // channel both muted and soloed stays silent.
        UInt64 bit = 1ULL << channel;
        bool isMuted = (mDisplaySettings->mMuteChannelBitmap & bit) != 0;
        bool isSoloedOut =
                (mDisplaySettings->mSoloChannelBitmap != 0) && ((mDisplaySettings->mSoloChannelBitmap & bit) == 0);
        return (isMuted || isSoloedOut) ? 0.0f : 1.0f;
    }
    void setGain(Float32 gain)
    {
        if (mMovieUnit != nullptr)
            mMovieUnit->setGain(gain * mGainFactor);
        if (mAudioUnit == nullptr)
            return;
        // The count comes from the format the output unit takes in, not from the file, so each
        // device channel gets a gain. For an edited file the file's own count is needed too, to
        // find the channel whose mute and solo bits apply.
        UInt32 channels = mAudioUnit->getAudioTrackInFormats(0)[0]->getChannelCount();
        UInt32 fileChannels = (mEditFile != nullptr)
                                      ? mEditFile->getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getChannelCount()
                                      : channels;
        for (UInt32 channel = 0; channel < channels; channel++) {
            // A mono file feeds every device channel with its one channel.
            UInt32 source = (fileChannels == 1) ? 0 : channel;
            // For example a normalising factor of 0.5 and a player gain of 0.8 give 0.4 on an
            // audible channel and 0 on a muted one.
            mAudioUnit->setChannelGain(channel, mGainFactor * gain * getChannelSwitch(source));
        }
    }

    // Set by applyFactors from the item's level and multiplied into each gain. It stays 1 for
    // items that were not measured, the editor's file among them.
    Float32 mGainFactor = 1.0f;
    Float32 mPeak = kNotMeasured;
    Float32 mRMS = kNotMeasured;
    // Goes false when a file is missing, when the setup of an asset fails or when playing breaks
    // off with an error. Nothing sets it back, so the item is passed over until the list is built
    // anew.
    bool mIsPlayable = true;
    // True also for units started held by a head move, which is how start knows to resume them.
    bool mIsStarted = false;
    CAudioAnalyzerOutputUnit* mAnalyzer = nullptr;
    CPlayerOutputUnit* mAudioUnit = nullptr;
    CQuicktimeMoviePlayerOutputUnit* mMovieUnit = nullptr;
    // Borrowed: only the editor's file comes with one.
    CQuickTimeMovie* mMovie = nullptr;
    CMediaAsset* mAsset = nullptr;
    CEditMediaFile* mEditFile = nullptr;
    CString mName;
    CTimeInfo mStart;
    CTimeInfo mLength;
    // Filled by the first successful check and handed to the file readers, so checkFiles has to
    // run before either pipeline of an asset is set up.
    TPtrArray<CFileX*> mFiles;
    CAudioDisplaySettings* mDisplaySettings = nullptr;
    CMediaFileMetadata* mMetadata = nullptr;
};

// The state shared by the run steps and the transport calls. A change of mStep decides what the
// next doWork does, and a call to sleepFor or park decides whether there is a next one.
struct CMediaAssetPlayerInternals {
    explicit CMediaAssetPlayerInternals(CMediaAssetPlayer& owner) : mOwner(owner)
    {
        // Progress goes out on each analysis step and each playing step; the interval thins these
        // out for the listener. The object parameters are set once here on the members, while the
        // item number and count must be set again at each change.
        mProgressEvent.setMinimumInterval(0.1);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kStatusParameter, &mStatusText);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kItemNameParameter, &mItemName);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kPlayHeadParameter, &mPlayHead);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kAnalysedParameter, &mAnalysed);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kItemLengthParameter, &mItemLength);
        mProgressEvent.setObjectParameter(CMediaAssetPlayer::kTotalToAnalyseParameter, &mTotalToAnalyse);
    }
    ~CMediaAssetPlayerInternals() { MediaAssetPlayerUI::freeInfo(mUIInfo); }

    void send(CEvent& event, bool force = false)
    {
        if (mHandler != nullptr)
            event.send(mHandler, force);
    }
    void sendAssetChanged(CMediaAsset* asset)
    {
        CEvent event(CMediaAssetPlayer::kAssetChangedKind);
        event.setObjectParameter(CMediaAssetPlayer::kAssetParameter, asset);
        send(event);
    }
    void sendStopped()
    {
        CEvent event(CMediaAssetPlayer::kStoppedKind);
        send(event);
    }
    void setProgressNumbers(UInt32 number, UInt32 count)
    {
        mProgressEvent.setParameter(CMediaAssetPlayer::kItemNumberParameter, 'magn', sizeof(number), &number);
        mProgressEvent.setParameter(CMediaAssetPlayer::kItemCountParameter, 'magn', sizeof(count), &count);
    }
    CMediaAsset* getFirstAsset() const { return mAssets.isEmpty() ? nullptr : mAssets[0]; }
    CPlayerItem& currentItem() const { return *mItems[(size_t) mCurrentIndex]; }
    // An alert may outlive the list it asked about: its answer then finds the player reset and is dropped.
    bool isWaitingForAnswer() const { return mStep == kStepWaitForAnswer; }
    bool isNormalising() const { return (mSettings != nullptr) && mSettings->mNormalizeEnabled; }
    bool hasPluginChain() const { return (mSettings != nullptr) && !mSettings->mAudioPipeline.mArray.isEmpty(); }
    // Looping a whole list that has one item is the same as looping that item, so the output unit
    // can do it without a new setup. With several items the list has to advance, so the unit must
    // not loop.
    bool loopsInsideUnit() const
    {
        return (mLoopMode == CMediaAssetPlayer::kPlayerLoopCurrent) ||
               ((mLoopMode == CMediaAssetPlayer::kPlayerLoopAll) && (mItems.size() == 1));
    }
    void resetItems()
    {
        // Parked before the items go, so no run step is due for a list that is no longer there.
        // Both lists are cleared together, as mItemsToAnalyse points into the items mItems owns.
        mOwner.park();
        mCurrentIndex = 0;
        mNextIndex = 1;
        mStep = kStepCheckFiles;
        mItems.clear();
        mItemsToAnalyse.clear();
    }

    void buildItemList();
    SError checkFiles(CPlayerItem& item);
    SError setupAnalysisChain(CPlayerItem& item);
    SError setupForPlay(CPlayerItem& item);
    SError setupAssetPipeline(CPlayerItem& item);
    SError setupEditFilePipeline(CPlayerItem& item);
    SError connectPluginChain(SPlayerChain& chain);
    // The output the processing settings ask for and the format the chain processes in for it; false when they
    // ask for none.
    bool getOutputFormat(CMediaAsset& asset, CFileMediaInfo& output, SPlayerChain& chain) const;
    // What the output file would hold is what plays: its track format, as its writer would take it, converted
    // in front of the player unit.
    SError connectWrittenFormat(CMediaAsset& asset, const CFileMediaInfo& output, SPlayerChain& chain) const;
    void normalise();
    void applyFactors(Float32 target);
    void advanceToItem();
    void ensureItems()
    {
        // An empty list means not built yet. Calls that act on an item come through here first,
        // because setting assets or settings only drops the list.
        if (mItems.empty())
            buildItemList();
    }

    CMediaAssetPlayer& mOwner;
    CMediaAssetProcessSettings* mSettings = nullptr;
    CMediaAssetArray mAssets;
    UInt32 mLoopMode = CMediaAssetPlayer::kPlayerLoopNone;
    UInt32 mStep = kStepCheckFiles;
    CEvent mProgressEvent{CMediaAssetPlayer::kProgressKind};
    CEventHandler* mHandler = nullptr;
    CString mItemName;
    CString mStatusText;
    CTimeInfo mPlayHead;
    CTimeInfo mAnalysed;
    CTimeInfo mItemLength;
    CTimeInfo mTotalToAnalyse;
    // Kept apart from the items so that a list built later still gets the range. Zero length
    // stands for whole items.
    CTimeInfo mRangeStart;
    CTimeInfo mRangeLength;
    Float32 mGain = 1.0f;
    // The wanted and the highest clip-free level, held here from the moment the clipping alert is
    // shown until its answer picks one of them.
    Float32 mTarget = 1.0f;
    Float32 mLargestTarget = 1.0f;
    std::vector<std::unique_ptr<CPlayerItem>> mItems;
    // Borrowed pointers into mItems. They survive growth of that vector because each item has its
    // own allocation, but not its clearing.
    std::vector<CPlayerItem*> mItemsToAnalyse;
    // Indexes mItems, except in the analysis steps, where it indexes mItemsToAnalyse. That list is
    // never longer than mItems, so currentItem stays within the list when a transport call comes
    // during analysis.
    SInt32 mCurrentIndex = 0;
    // Where advanceToItem goes next. It may be -1 or the item count, which means before the first
    // or past the last item; hence the signed type.
    SInt32 mNextIndex = 1;
    SMediaAssetPlayerUIInfo* mUIInfo = nullptr;
    CEditMediaFile* mEditFile = nullptr;
    CQuickTimeMovie* mMovie = nullptr;
    CAudioDisplaySettings* mDisplaySettings = nullptr;
    CMediaFileMetadata* mMetadata = nullptr;
    CMediaAssetPlayer::EAnswer mPendingAnswer = CMediaAssetPlayer::kAnswerNone;
};

void CMediaAssetPlayerInternals::buildItemList()
{
    mTotalToAnalyse = CTimeInfo(0.0f);
    mItems.clear();
    mItemsToAnalyse.clear();
    for (CMediaAsset* asset : mAssets) {
        auto item = std::make_unique<CPlayerItem>();
        item->mAsset = asset;
        // Comes after the asset is set, since a range of zero length asks the item for its
        // duration.
        item->setRange(mRangeStart, mRangeLength, false);
        if (isNormalising()) {
            bool isMeasured = asset->getAudioPeakValue(0) != kNotMeasured;
            // The levels stored in an asset describe its own audio, so they cannot be used once
            // plug-ins change the sound. With plug-ins each asset is measured through them, even
            // if it has stored levels; without them only assets that have none.
            if (hasPluginChain() || !isMeasured) {
                mItemsToAnalyse.push_back(item.get());
                mTotalToAnalyse.addSecondCount(asset->getDuration().getSecondCount());
            } else {
                item->mPeak = asset->getAudioPeakValue(0);
                item->mRMS = asset->getAudioRMSValue(0);
            }
        }
        mItems.push_back(std::move(item));
    }
    if (mEditFile != nullptr) {
        // The editor's file is not put up for measuring, so its levels stay unmeasured and its
        // factor stays 1, even with normalising on.
        auto item = std::make_unique<CPlayerItem>();
        item->mEditFile = mEditFile;
        item->mMovie = mMovie;
        item->mDisplaySettings = mDisplaySettings;
        item->mMetadata = mMetadata;
        item->mName = mEditFile->getName();
        item->setRange(mRangeStart, mRangeLength, false);
        mItems.push_back(std::move(item));
    }
    mStep = kStepCheckFiles;
    mPlayHead = CTimeInfo(0.0f);
    mAnalysed = CTimeInfo(0.0f);
    mCurrentIndex = 0;
    mNextIndex = 1;
    setProgressNumbers(0, (UInt32) mItems.size());
}

SError CMediaAssetPlayerInternals::checkFiles(CPlayerItem& item)
{
    // An item already marked unplayable passes as well. That lets the checks go on after a missing
    // file was reported, instead of showing the same alert again.
    if ((item.mAsset == nullptr) || !item.mIsPlayable)
        return kNoError;
    CMediaAsset& asset = *item.mAsset;
    CMediaAssetLibrary* library = asset.getMediaAssetLibrary();
    CString missing;
    // With the library's folder gone none of its files can be found, so the alert names the first
    // file and the single files are not looked up.
    if ((library == nullptr) || !library->getFolder().doesExist())
        missing = (asset.getFileMediaInfoCount() > 0) ? asset.getFileMediaInfoAtIndex(0)->getFilename() : CString();
    else {
        // Files made once are looked at again on every run: one may have gone since the last.
        if (item.mFiles.isEmpty())
            item.mFiles = asset.getFiles();
        for (CFileX* file : item.mFiles)
            if (missing.isEmpty() && !file->doesExist())
                missing = file->getName();
    }
    // An asset that yields no files at all fails here too, though nothing was found missing; the
    // alert then gets an empty name.
    if (missing.isEmpty() && !item.mFiles.isEmpty()) {
        item.mName = asset.getFilenamesAsString();
        return kNoError;
    }
    item.mFiles.removeAll();
    // Marked before the alert goes up, so whichever answer comes, the item cannot be set up or
    // played. The step is set to waiting first too, as answers are taken only in that step.
    item.mIsPlayable = false;
    mOwner.park();
    mStep = kStepWaitForAnswer;
    MediaAssetPlayerUI::showMediaAssetPlayerMissingFileAlert(*mUIInfo, mOwner, missing);
    return CMediaAssetPlayer::kUnplayableError;
}

bool CMediaAssetPlayerInternals::getOutputFormat(CMediaAsset& asset, CFileMediaInfo& output, SPlayerChain& chain) const
{
    // On a false return neither output nor chain has been touched, so callers fill the chain with
    // their own format first and can ignore the result.
    if ((mSettings == nullptr) || (mSettings->mFileMediaInfo.getAudioTrackMediaInfoCount() == 0))
        return false;
    // 'AuPl' plays in the player's own format.
    if (mSettings->mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == 'AuPl')
        return false;
    output = mSettings->mFileMediaInfo;
    CAudioTrackMediaInfo& track = *output.getAudioTrackMediaInfoAtIndex(0);
    // Zero in the settings means as in the source. With a bit depth of 0 and a rate of 44100, a 24
    // bit, 48000 Hz asset gives 24 bit at 44100 Hz. The gaps must be filled before the processing
    // format is calculated from this copy.
    if (track.getBitDepth() == 0)
        track.setBitDepth(asset.getAudioBitDepth(0));
    if (track.getSampleRate(false) == 0.0f)
        track.setSampleRate(asset.getAudioSampleRate(0));
    if (track.getChannels() == 0)
        track.setChannels(asset.getAudioChannelMap(-1));
    chain.mBits = CProcessingServices::calculateProcessingBits(asset, 0, output, 0);
    chain.mSampleRate = CProcessingServices::calculateProcessingSampleRate(asset, 0, output, 0, 0.0f);
    chain.mChannels = CProcessingServices::calculateProcessingChannels(asset, 0, output, 0);
    return true;
}

SError CMediaAssetPlayerInternals::connectWrittenFormat(CMediaAsset& asset, const CFileMediaInfo& output,
                                                        SPlayerChain& chain) const
{
    CAudioTrackMediaInfo written(nullptr);
    // The settings' track is the starting value; without a file type there is no writer to ask and
    // it is used as it is.
    written = *output.getAudioTrackMediaInfoAtIndex(0);
    if (output.getFileTypeID() != 0) {
        SError error = sGetWriterFormat(asset, output, written);
        if (error != kNoError)
            return error;
    }
    // The head must still be the output unit here, as its input format is the one to convert to.
    // So this comes before plug-ins, mixer and reader are connected.
    const CAudioTrackMediaInfo& device = *chain.mHead->getAudioTrackInFormats(0)[0];
    if (sIsSameFormat(written, device))
        return kNoError;
    auto* converter = new CConverterAudioMPU;
    SError error = converter->setup(written, device);
    // The converter is not linked yet, so it is deleted here; from sPrepend on, that function
    // deletes it on failure.
    if (error != kNoError) {
        delete converter;
        return error;
    }
    return sPrepend(chain, converter);
}

SError CMediaAssetPlayerInternals::connectPluginChain(SPlayerChain& chain)
{
    // Without plug-ins the head stays where it is, and the next unit connects straight to it.
    if (!hasPluginChain())
        return kNoError;
    CMPU* destination = chain.mHead;
    return CProcessingServices::createPluginAudioMPUs(
            mSettings->mAudioPipeline.mArray, mSettings->mExtendAudioForTails, mSettings->mExtendAudioForTailsSettings,
            destination, 0, chain.mBits, chain.mSampleRate, 0.0f, 0.0f, chain.mChannels, chain.mHead);
}

SError CMediaAssetPlayerInternals::setupAnalysisChain(CPlayerItem& item)
{
    if (!item.mIsPlayable)
        return CMediaAssetPlayer::kUnplayableError;
    // Frees units left from an earlier run before new ones are made, so an item never holds two
    // pipelines.
    item.releasePipeline();
    mItemName = item.mName;
    CMediaAsset& asset = *item.mAsset;
    auto* analyzer = new CAudioAnalyzerOutputUnit;
    SPlayerChain chain{analyzer, asset.getAudioBitDepth(0), asset.getAudioSampleRate(0),
                       asset.getAudioChannelCount(0)};
    CFileMediaInfo output(nullptr);
    // The result is not needed: without an output format the chain keeps the asset's own bits,
    // rate and channels. Measuring in the processing format gives the level at the plug-ins'
    // output.
    getOutputFormat(asset, output, chain);
    UInt16 readerChannels = chain.mChannels;
    // Connected from the analyzer backwards, so the audio runs from the reader through the mixer,
    // if there is one, and the plug-ins to the analyzer.
    SError error = connectPluginChain(chain);
    if (error == kNoError)
        error = sPrependMixer(chain, asset, readerChannels);
    if (error == kNoError)
        error = CProcessingServices::createFileReaderInputUnit(&asset, 0, chain.mHead, 0, chain.mBits,
                                                               readerChannels, chain.mSampleRate, 0.0f, 0.0f, 0,
                                                               nullptr, 0, &item.mFiles);
    if (error != kNoError) {
        delete analyzer;
        item.mIsPlayable = false;
        return error;
    }
    CLogServices::logMessage(CString("Asset Analysis Chain:"));
    analyzer->logPipeline();
    // Stored only once the whole chain stands, so an item that failed never shows an analyzer; the
    // failing path deletes it itself.
    item.mAnalyzer = analyzer;
    return kNoError;
}

SError CMediaAssetPlayerInternals::setupAssetPipeline(CPlayerItem& item)
{
    CMediaAsset& asset = *item.mAsset;
    CLogServices::logMessage(CString("Media Asset Player - Setting up Process Pipeline(s) for: ") +
                             asset.getFilenamesAsString());
    const CFileMediaInfo& first = *asset.getFileMediaInfoAtIndex(0);
    bool hasAudio = first.getAudioTrackMediaInfoCount() > 0;
    bool isProtected = hasAudio && (first.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() == 'drms');
    // Returns the one error that the setup step treats as a silent skip. Other errors raise the
    // alert that the item cannot be played.
    if (!hasAudio && (first.getVideoTrackMediaInfoCount() == 0))
        return CMediaAssetPlayer::kUnplayableError;
    // Such an item needs the movie of its first file, and the movie layer opens none.
    if ((first.getVideoTrackMediaInfoCount() > 0) || isProtected) {
        if (sReturnZero(&first) == 0)
            return CMediaAssetPlayer::kNeedsMovieError;
    }

    item.mAudioUnit = CPlayerOutputUnit::make();
    if (item.mAudioUnit == nullptr)
        return CPlayerOutputUnit::kNoOutputUnitError;
    SError error = item.mAudioUnit->setup(asset.getDuration());
    if (error != kNoError)
        return error;
    const CAudioTrackMediaInfo& deviceFormat = *item.mAudioUnit->getAudioTrackInFormats(0)[0];
    SPlayerChain chain{item.mAudioUnit, deviceFormat.getBitDepth(), deviceFormat.getSampleRate(false),
                       deviceFormat.getChannelCount()};
    if (chain.mChannels == 0xFFFF)
        chain.mChannels = asset.getAudioChannelCount(0);
    CFileMediaInfo output(nullptr);
    // Has to come before any unit is connected, because each link uses the bits, rate and channels
    // the chain holds at that moment. When there is an output format, it replaces the device's
    // values set above.
    if (getOutputFormat(asset, output, chain))
        error = connectWrittenFormat(asset, output, chain);
    UInt16 readerChannels = chain.mChannels;
    if (error == kNoError)
        error = connectPluginChain(chain);
    if (error == kNoError)
        error = sPrependMixer(chain, asset, readerChannels);
    if (error == kNoError)
        error = CProcessingServices::createFileReaderInputUnit(&asset, 0, chain.mHead, 0, chain.mBits,
                                                               readerChannels, chain.mSampleRate, 0.0f, 0.0f, 0,
                                                               nullptr, 0, &item.mFiles);
    // The range was stored when the item was built and there was no unit to take it; it is handed
    // over now that the reader is connected.
    if (error == kNoError)
        item.mAudioUnit->setPlayRange(item.mStart, item.mLength, false);
    return error;
}

SError CMediaAssetPlayerInternals::setupEditFilePipeline(CPlayerItem& item)
{
    CEditMediaFile& file = *item.mEditFile;
    CLogServices::logMessage(CString("Media Asset Player - Setting up Process Pipeline(s) for EditMediaFile: ") +
                             file.getName());
    if (item.mMovie != nullptr) {
        item.mMovieUnit = new CQuicktimeMoviePlayerOutputUnit;
        SError error = item.mMovieUnit->setup(item.mMovie, false);
        if (error != kNoError)
            return error;
    }
    item.mAudioUnit = CPlayerOutputUnit::make();
    if (item.mAudioUnit == nullptr)
        return CPlayerOutputUnit::kNoOutputUnitError;
    SError error = item.mAudioUnit->setup(file.getDuration());
    if (error != kNoError)
        return error;
    UInt16 channels = file.getFileMediaInfo().getAudioTrackMediaInfoAtIndex(0)->getChannelCount();
    // Here the chain works in the file's own rate and channels and at 32 bits, and the settings'
    // output format is not consulted, only their plug-ins.
    SPlayerChain chain{item.mAudioUnit, 32, file.getSampleRate(), channels};
    // Plug-ins are connected before the fades, so in the direction of the audio the fades come
    // first and the plug-ins hear the faded sound.
    error = connectPluginChain(chain);
    if ((error == kNoError) && (item.mMetadata != nullptr) && !item.mMetadata->getFades().isEmpty())
        error = sPrepend(chain, new CFadesAudioMPU(item.mMetadata->getFades()));
    if (error != kNoError)
        return error;
    // The whole file, every channel: the play range picks what plays. The output unit's reader thread pulls it
    // while the editor reads and edits the file, so it reads through a cursor of its own.
    SEditMediaFileCursor cursor = file.makeCursor(0, file.getDuration().getSampleCount(), channels,
                                                  (UInt32) ((1ULL << channels) - 1));
    error = sPrepend(chain, new CEditMediaFileReaderInputUnit(file, std::move(cursor)));
    if (error != kNoError)
        return error;
    item.mAudioUnit->setPlayRange(item.mStart, item.mLength, false);
    return kNoError;
}

SError CMediaAssetPlayerInternals::setupForPlay(CPlayerItem& item)
{
    if (!item.mIsPlayable)
        return CMediaAssetPlayer::kUnplayableError;
    // Units made by a head move are used as they are. Building again would lose the position the
    // move left them at.
    if ((item.mAudioUnit != nullptr) || (item.mMovieUnit != nullptr))
        return kNoError;
    SError error = (item.mAsset != nullptr) ? setupAssetPipeline(item) : setupEditFilePipeline(item);
    // A failed setup can leave an audio or movie unit behind. For the editor's file it must go, or
    // the next try would take the leftover for a finished pipeline; an asset is marked unplayable,
    // which is tested before the units.
    if (error != kNoError) {
        // The editor's file stays playable: its units may come up at the next try, made afresh.
        if (item.mAsset != nullptr)
            item.mIsPlayable = false;
        else
            item.releasePipeline();
        return error;
    }
    CLogServices::logMessage(CString("Media Asset Player - Process Pipeline(s):"));
    // Both pointers are cast to their common base because the elements of the list must have one
    // type.
    for (COutputUnitMPU* unit : {static_cast<COutputUnitMPU*>(item.mAudioUnit),
                                 static_cast<COutputUnitMPU*>(item.mMovieUnit)})
        if (unit != nullptr)
            unit->logPipeline();
    return kNoError;
}

void CMediaAssetPlayerInternals::applyFactors(Float32 target)
{
    // Runs only with settings present, since normalising is on in each path that leads here.
    bool byPeak = mSettings->mNormalizeSettings.mMethod == 1;
    for (const auto& item : mItems) {
        Float32 level = byPeak ? item->mPeak : item->mRMS;
        // For a target of 0.5 an item at level 0.25 gets factor 2 and one at 0.8 gets 0.625. The
        // test also keeps the division away from zero.
        item->mGainFactor = sIsUsableLevel(level) ? target / level : 1.0f;
    }
    mStep = kStepSetupItem;
    mOwner.sleepFor(0.0);
}

void CMediaAssetPlayerInternals::normalise()
{
    const CNormalizeSettings& settings = mSettings->mNormalizeSettings;
    bool byPeak = settings.mMethod == 1;
    // Starting values that the first usable level replaces, as long as it lies between 0 and 1.
    Float32 lowest = 1.0f, highest = 0.0f, sum = 0.0f;
    UInt32 count = 0;
    for (const auto& item : mItems) {
        Float32 level = byPeak ? item->mPeak : item->mRMS;
        if (!sIsUsableLevel(level))
            continue;
        lowest = std::min(lowest, level);
        highest = std::max(highest, level);
        sum += level;
        count++;
    }
    // With no item measured there is nothing to normalise to: every factor stays 1.
    if ((settings.mSource != 0) && (count == 0)) {
        applyFactors(0.0f);
        return;
    }
    // Source 1 takes the quietest item, 2 the average, 3 the loudest, and others the level in the
    // settings. Items at 0.2, 0.3 and 0.7 give 0.2, 0.4 and 0.7.
    mTarget = (settings.mSource == 1) ? lowest :
              (settings.mSource == 2) ? sum / (Float32) count :
              (settings.mSource == 3) ? highest : settings.mTargetLevel;

    bool clips = false;
    mLargestTarget = 1.0f;
    // By peak, the target is the peak each item will have, so only a target above 1 clips, and 1
    // stays the largest possible one.
    if (byPeak)
        clips = mTarget > 1.0f;
    else {
        Float32 loudest = 0.0f;
        for (const auto& item : mItems) {
            if (!sIsUsableLevel(item->mRMS) || !sIsUsableLevel(item->mPeak))
                continue;
            // The peak the item will have once its RMS is raised to the target. With RMS 0.2, peak
            // 0.9 and target 0.25 that is 1.125, which clips. The largest target for this item is
            // 0.2 / 0.9, about 0.222, which brings its peak to just 1.
            Float32 peak = item->mPeak * mTarget / item->mRMS;
            // The item with the highest resulting peak has the highest ratio of peak to RMS, so
            // its limit is the strictest and holds for the other items too.
            if (peak > loudest) {
                loudest = peak;
                mLargestTarget = item->mRMS / item->mPeak;
            }
        }
        clips = loudest > 1.0f;
    }
    if (!clips) {
        applyFactors(mTarget);
        return;
    }
    if (!mItemsToAnalyse.empty())
        send(mProgressEvent, true);
    auto text = [](Float32 level) {
        return CAudioTrackMediaInfo::sGetLevelAsDecibelString(level, 1.0f) + CString("/") +
               CAudioTrackMediaInfo::sGetLevelAsPercentString(level, 1.0f);
    };
    // Waiting is set before the alert is shown, because an answer that arrives in any other step
    // is dropped.
    mStep = kStepWaitForAnswer;
    mOwner.park();
    MediaAssetPlayerUI::showMediaAssetPlayerNormalizeWillClipAlert(*mUIInfo, mOwner, text(mTarget),
                                                                  text(mLargestTarget));
}

void CMediaAssetPlayerInternals::advanceToItem()
{
    // A list whose checks have not finished has nothing to release and no item to move to. The
    // step that follows the checks sets the next index itself, so the one requested here has no
    // effect.
    if ((mStep == kStepCheckFiles) || mItems.empty())
        return;
    MediaAssetPlayerUI::hideMediaAssetPlayerProgressSheet(*mUIInfo);
    MediaAssetPlayerUI::setQuickTimeMovieUI(*mUIInfo, nullptr);
    CPlayerItem& released = currentItem();
    // The old item's units go before the next item's are made, so two items never hold an output
    // unit at the same time through this path.
    released.releasePipeline();
    mPlayHead = released.mStart;
    auto count = (SInt32) mItems.size();
    SInt32 index = mNextIndex;
    // Only the two places just outside the list wrap round. With 3 items, 3 becomes 0 and -1
    // becomes 2; in the other modes both end the list.
    if (mLoopMode == CMediaAssetPlayer::kPlayerLoopAll)
        index = (mNextIndex == count) ? 0 : (mNextIndex == -1) ? count - 1 : mNextIndex;
    if ((index >= 0) && (index < count)) {
        mCurrentIndex = index;
        mNextIndex = index + 1;
        mStep = kStepSetupItem;
        sendAssetChanged(currentItem().mAsset);
        mOwner.sleepFor(0.0);
        return;
    }
    // The end of the list. The items are kept and the step goes back to the checks, so the next
    // start looks at the files again. The listener gets the first asset before it hears that
    // playing stopped.
    mOwner.park();
    mCurrentIndex = 0;
    mNextIndex = 1;
    mStep = kStepCheckFiles;
    sendAssetChanged(getFirstAsset());
    sendStopped();
}

CMediaAssetPlayer::CMediaAssetPlayer() :
    CThreadX(CString("Media Asset Player"), kFlagCooperative, nullptr), mInternals(new CMediaAssetPlayerInternals(*this))
{
    // Gives mUIInfo a record from the beginning, as the run steps and setMediaAssets dereference
    // it even if setUIInfo was never called.
    SMediaAssetPlayerUIInfo none = {nullptr, nullptr, nullptr, 0.0};
    mInternals->mUIInfo = MediaAssetPlayerUI::copyInfo(none);
}

CMediaAssetPlayer::~CMediaAssetPlayer()
{
    // The job must have stopped before the internals are deleted, since each run step reads them.
    stop();
    delete mInternals;
}

void CMediaAssetPlayer::setUIInfo(const SMediaAssetPlayerUIInfo& info, CEventHandler* handler)
{
    MediaAssetPlayerUI::freeInfo(mInternals->mUIInfo);
    mInternals->mUIInfo = MediaAssetPlayerUI::copyInfo(info);
    // Kept as a plain pointer, so the handler must stay alive as long as events can be sent. start
    // refuses to run without one.
    mInternals->mHandler = handler;
}

void CMediaAssetPlayer::setMediaAssets(const CMediaAssetArray& assets)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    // The old items go before the asset array is replaced, because they hold plain pointers to its
    // assets.
    internals.resetItems();
    MediaAssetPlayerUI::setQuickTimeMovieUI(*internals.mUIInfo, nullptr);
    internals.mAssets = assets;
    // A new list plays whole items, so a range must be set after the assets and not before.
    internals.mRangeStart = CTimeInfo(0.0f);
    internals.mRangeLength = CTimeInfo(0.0f);
    internals.sendAssetChanged(internals.getFirstAsset());
}

CMediaAssetArray CMediaAssetPlayer::getMediaAssets() const
{
    return mInternals->mAssets;
}

void CMediaAssetPlayer::setProcessSettings(CMediaAssetProcessSettings* settings)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    // Passing the same settings again still drops the list, so their current content is taken up
    // at the next build; only null after null is ignored. The settings are borrowed and are read
    // while playing is set up.
    if ((settings == nullptr) && (internals.mSettings == nullptr))
        return;
    internals.mSettings = settings;
    internals.resetItems();
    internals.sendAssetChanged(internals.getFirstAsset());
}

void CMediaAssetPlayer::setEditMediaFile(CEditMediaFile* file, CQuickTimeMovie* movie,
                                         CAudioDisplaySettings* displaySettings, CMediaFileMetadata* metadata)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    // Clearing the items first also releases units that may still read the previous file. The new
    // file, movie, display settings and metadata are all borrowed and must outlive their use here.
    internals.resetItems();
    internals.mAssets.removeAll();
    internals.mEditFile = file;
    internals.mMovie = movie;
    internals.mDisplaySettings = displaySettings;
    internals.mMetadata = metadata;
}

void CMediaAssetPlayer::setLoopMode(UInt32 mode)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.mLoopMode = mode;
    // Only the current item has its unit told here; other items take the mode from mLoopMode when
    // their turn to be set up comes.
    if (!internals.mItems.empty() && (internals.currentItem().mAudioUnit != nullptr))
        internals.currentItem().mAudioUnit->setLooping(internals.loopsInsideUnit());
}

void CMediaAssetPlayer::setPlaybackRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow)
{
    mInternals->mRangeStart = start;
    mInternals->mRangeLength = length;
    // Items already built are changed as well as the stored range. Only those that have an audio
    // unit pass it on at once.
    for (const auto& item : mInternals->mItems)
        item->setRange(start, length, playNow);
}

void CMediaAssetPlayer::setGain(Float32 gain)
{
    // Only stores the value. The playing step applies it on its next pass, or applyGain does so at
    // once.
    mInternals->mGain = gain;
}

void CMediaAssetPlayer::applyGain()
{
    if (!mInternals->mItems.empty())
        mInternals->currentItem().setGain(mInternals->mGain);
}

SError CMediaAssetPlayer::start()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (internals.mHandler == nullptr) {
        AssertNotNil(internals.mHandler);
        return kParameterError;
    }
    // Built before the test for an empty list, since it is empty also when no one has needed it
    // yet. With nothing to play the listener still hears a stop, and the job is not started.
    internals.ensureItems();
    if (internals.mItems.empty()) {
        internals.sendStopped();
        return kNoError;
    }
    // Takes back an earlier park, so the job goes on in whatever step it was left in.
    sleepFor(0.0);
    if (!isRunning()) {
        SError error = CThreadX::start();
        if (error != kNoError)
            return error;
    }
    // After a pause the units of the playing item still exist and only need to resume. In other
    // steps the run steps start the units themselves.
    if (internals.mStep == kStepPlaying)
        internals.currentItem().resume();
    return kNoError;
}

void CMediaAssetPlayer::pause()
{
    // The step is left alone, so start can go on from the same place, in playing as in analysis.
    park();
    if (!mInternals->mItems.empty())
        mInternals->currentItem().pause();
}

void CMediaAssetPlayer::stopPlaying()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.ensureItems();
    park();
    // Sends the player back to the first item by way of advanceToItem, which releases the current
    // units and tells the listener about the asset.
    internals.mNextIndex = 0;
    internals.advanceToItem();
    // advanceToItem has just asked for another pass to set the item up, which would start playing.
    // Parking again holds it there until start is called.
    if (internals.mStep == kStepSetupItem)
        park();
}

void CMediaAssetPlayer::playNextItem()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.ensureItems();
    // When the current item loops, next means that item from its beginning. On the last item of
    // three the index becomes 3, which wraps to 0 when the list loops and ends the list otherwise.
    internals.mNextIndex = internals.mCurrentIndex + ((internals.mLoopMode == kPlayerLoopCurrent) ? 0 : 1);
    internals.advanceToItem();
}

void CMediaAssetPlayer::playPreviousItem()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.ensureItems();
    // On the first item this gives -1, which wraps to the last item when the list loops and
    // otherwise ends playing.
    internals.mNextIndex = internals.mCurrentIndex - ((internals.mLoopMode == kPlayerLoopCurrent) ? 0 : 1);
    internals.advanceToItem();
}

void CMediaAssetPlayer::startPlaybackHeadMove()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    internals.ensureItems();
    AssertFailIf(internals.mItems.empty());
    CPlayerItem& item = internals.currentItem();
    // A move can come before the run steps have reached the item, so its files are checked and its
    // units made here. The setup step finds these units later and keeps them.
    if ((internals.checkFiles(item) != kNoError) || (internals.setupForPlay(item) != kNoError))
        return;
    MediaAssetPlayerUI::setQuickTimeMovieUI(*internals.mUIInfo, item.mMovie);
    applyGain();
    // Started held, the units can take positions without playing on. Marking the item as started
    // makes the later start a resume from the new position.
    if (!item.mIsStarted)
        item.mIsStarted = item.startUnits(true) == kNoError;
    if (item.mAudioUnit != nullptr)
        item.mAudioUnit->beginPlaybackHeadMove();
}

void CMediaAssetPlayer::setPlaybackHead(const CTimeInfo& time, bool playNow)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    AssertFailIf(internals.mItems.empty());
    internals.currentItem().setPlaybackHead(time, playNow);
    // Stored here as well, so that getPlaybackHead gives the new time while the job is parked and
    // no playing step refreshes it.
    internals.mPlayHead = time;
}

void CMediaAssetPlayer::finishPlaybackHeadMove()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    AssertFailIf(internals.mItems.empty());
    if (internals.currentItem().mAudioUnit != nullptr)
        internals.currentItem().mAudioUnit->finishPlaybackHeadMove();
}

CTimeInfo CMediaAssetPlayer::getPlaybackHead() const
{
    // The value of the last run step or head move; during playing it is refreshed about ten times
    // a second.
    return mInternals->mPlayHead;
}

CTimeInfo CMediaAssetPlayer::getCurrentItemDuration()
{
    const CMediaAssetPlayerInternals& internals = *mInternals;
    if (!internals.mItems.empty())
        return internals.currentItem().getDuration();
    // Before the list is built the current item is its first one: the controls ask this of every shown list,
    // which may hold a million assets, and the list waits for playback.
    if (CMediaAsset* asset = internals.getFirstAsset())
        return asset->getDuration();
    return (internals.mEditFile != nullptr) ? internals.mEditFile->getDuration() : CTimeInfo(0.0f);
}

void CMediaAssetPlayer::continueAfterMissingFile()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (!internals.isWaitingForAnswer())
        return;
    // Back to the checks at the same index: the item is marked unplayable by now, so its check
    // passes without an alert and the next item follows.
    internals.mStep = (internals.mCurrentIndex == (SInt32) internals.mItems.size()) ? kStepChooseWork : kStepCheckFiles;
    sleepFor(0.0);
}

void CMediaAssetPlayer::skipCurrentItem()
{
    if (!mInternals->isWaitingForAnswer())
        return;
    // The advance step releases whatever a failed setup has left in the item before it goes to the
    // next one.
    mInternals->mStep = kStepAdvance;
    sleepFor(0.0);
}

void CMediaAssetPlayer::answerNormalizeWillClip(UInt32 choice)
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    if (!internals.isWaitingForAnswer())
        return;
    if (choice == 0) {
        internals.mCurrentIndex = 0;
        internals.sendStopped();
        return;
    }
    // Choice 2 takes the highest level that does not clip; other values that reach this line keep
    // the wanted target and accept the clipping.
    internals.applyFactors((choice == 2) ? internals.mLargestTarget : internals.mTarget);
}

void CMediaAssetPlayer::answerOnNextPass(EAnswer answer)
{
    // Leaves the answer for the wait step and wakes the job, so it is handled within a run step
    // and not inside this call.
    mInternals->mPendingAnswer = answer;
    sleepFor(0.0);
}

UInt64 CMediaAssetPlayer::getUnderrunCount() const
{
    if (mInternals->mItems.empty() || (mInternals->currentItem().mAudioUnit == nullptr))
        return 0;
    // Belongs to the unit of the current item, so the count goes when the player moves on and that
    // unit is released.
    return mInternals->currentItem().mAudioUnit->getUnderrunCount();
}

// A case that ends in break asks for the next pass at once, at the bottom. A case that has set its
// own delay or has parked must return instead, or that last call would override it.
UInt64 CMediaAssetPlayer::doWork()
{
    CMediaAssetPlayerInternals& internals = *mInternals;
    auto count = (SInt32) internals.mItems.size();
    switch (internals.mStep) {
        case kStepCheckFiles:
            if ((internals.mCurrentIndex < count) &&
                (internals.checkFiles(*internals.mItems[(size_t) internals.mCurrentIndex]) != kNoError))
                break;
            // Past the last check the list starts over at its first item: between two passes the transport acts
            // on the item the index names, so it never leaves the list.
            if (++internals.mCurrentIndex >= count) {
                internals.mCurrentIndex = 0;
                internals.mStep = kStepChooseWork;
            }
            break;
        case kStepChooseWork:
            internals.mCurrentIndex = 0;
            internals.mNextIndex = 1;
            // Items are put up for analysis only while normalising is on, so this path always
            // comes to the normalising step. With all levels known, analysis is skipped and the
            // factors are computed at once.
            internals.mStep = !internals.mItemsToAnalyse.empty() ? kStepSetupAnalysis :
                              internals.isNormalising()         ? kStepNormalise :
                                                                  kStepSetupItem;
            break;
        case kStepSetupAnalysis: {
            CPlayerItem& item = *internals.mItemsToAnalyse[(size_t) internals.mCurrentIndex];
            if (internals.setupAnalysisChain(item) != kNoError) {
                // An item that cannot be analysed keeps its unmeasured level, so it neither
                // affects the target nor gets a factor.
                internals.mStep = kStepNextAnalysis;
                break;
            }
            internals.mStatusText = CString("Analyzing...");
            internals.setProgressNumbers((UInt32) internals.mCurrentIndex + 1,
                                         (UInt32) internals.mItemsToAnalyse.size());
            internals.mPlayHead = CTimeInfo(0.0f);
            internals.mItemLength = item.getDuration();
            internals.mStep = kStepAnalyse;
            break;
        }
        case kStepAnalyse: {
            CPlayerItem& item = *internals.mItemsToAnalyse[(size_t) internals.mCurrentIndex];
            SMPUReadInfo info;
            SError error = item.mAnalyzer->doAudioWork(info);
            if (error == kNoError) {
                // While analysing, the play head counts the seconds measured of this item, and
                // mAnalysed those of all items together.
                internals.mPlayHead.addSecondCount(info.mTime.getSecondCount());
                internals.mAnalysed.addSecondCount(info.mTime.getSecondCount());
                MediaAssetPlayerUI::showMediaAssetPlayerProgressSheet(*internals.mUIInfo);
                internals.send(internals.mProgressEvent);
                break;
            }
            if (error == kEndOfDataError) {
                item.mAnalyzer->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &item.mPeak, &item.mRMS);
                // Measured without plug-ins, the levels are the asset's own and are stored there,
                // so a later list need not measure again. With plug-ins they hold for these
                // settings only and stay in the item.
                if (!internals.hasPluginChain()) {
                    CMediaAssetAnalyzer::sStoreResults(*item.mAsset, *item.mAnalyzer, 0);
                    CMediaAssetArray::sPostMediaAssetUpdated(item.mAsset, static_cast<CThreadX*>(this));
                }
            } else
                internals.mAnalysed.addSecondCount(item.getDuration().getSecondCount() -
                                                   internals.mPlayHead.getSecondCount());
            item.releasePipeline();
            internals.mStep = kStepNextAnalysis;
            break;
        }
        case kStepNextAnalysis:
            internals.mCurrentIndex++;
            if (internals.mCurrentIndex >= (SInt32) internals.mItemsToAnalyse.size()) {
                // The index goes back to the full list here, and must do so before the setup step
                // uses it to pick the first item to play.
                internals.mCurrentIndex = 0;
                internals.mNextIndex = 1;
                internals.mStep = kStepNormalise;
            } else
                internals.mStep = kStepSetupAnalysis;
            break;
        case kStepNormalise:
            internals.normalise();
            // normalise has either asked for the next pass or parked behind the clipping alert,
            // which must not be undone here.
            return 0;
        case kStepSetupItem: {
            MediaAssetPlayerUI::hideMediaAssetPlayerProgressSheet(*internals.mUIInfo);
            CPlayerItem& item = internals.currentItem();
            SError error = internals.setupForPlay(item);
            if (error == kUnplayableError) {
                internals.mStep = kStepAdvance;
                break;
            }
            if (error != kNoError) {
                // Parked until the alert is answered, hence the return. The item is still current,
                // so skipping it advances from here.
                park();
                internals.mStep = kStepWaitForAnswer;
                MediaAssetPlayerUI::showMediaAssetPlayerCantPlayAlert(*internals.mUIInfo, *this, item.mName);
                return 0;
            }
            MediaAssetPlayerUI::setQuickTimeMovieUI(*internals.mUIInfo, item.mMovie);
            if (item.mAudioUnit != nullptr)
                item.mAudioUnit->setLooping(internals.loopsInsideUnit());
            // Loop mode and gain are set before the start, so the first sound already has the
            // right level and muted channels are silent from the beginning.
            applyGain();
            if (item.start() != kNoError) {
                internals.mStep = kStepAdvance;
                break;
            }
            internals.mStatusText = CString();
            internals.mItemName = item.mName;
            internals.mProgressEvent.setObjectParameter(kAssetParameter, item.mAsset);
            internals.setProgressNumbers((UInt32) internals.mCurrentIndex + 1, (UInt32) internals.mItems.size());
            internals.mItemLength = item.getDuration();
            internals.mPlayHead = item.mStart;
            internals.mStep = kStepPlaying;
            break;
        }
        case kStepPlaying: {
            // Repeated on each pass, so changes of gain, mute and solo are heard within about a
            // tenth of a second.
            applyGain();
            CPlayerItem& item = internals.currentItem();
            SError error = item.getPlaybackHead(internals.mPlayHead);
            internals.send(internals.mProgressEvent);
            if (error == kNoError) {
                sleepFor(0.1);
                return 0;
            }
            // The next index normally points one further already. For a looped item it is turned
            // back, but only at a proper end: an item that fails is left behind and not tried
            // again.
            if ((error == kEndOfDataError) && (internals.mLoopMode == kPlayerLoopCurrent))
                internals.mNextIndex = internals.mCurrentIndex;
            if (error != kEndOfDataError)
                item.mIsPlayable = false;
            internals.mStep = kStepAdvance;
            break;
        }
        case kStepAdvance:
            internals.advanceToItem();
            // Either the next pass is due already or the list has ended and the job is parked, so
            // the wake-up at the bottom must not run.
            return 0;
        case kStepWaitForAnswer: {
            EAnswer answer = internals.mPendingAnswer;
            // Cleared before it is acted on, so one answer serves one question and cannot settle a
            // later alert.
            internals.mPendingAnswer = kAnswerNone;
            if (answer == kAnswerContinueAfterMissingFile)
                continueAfterMissingFile();
            else if (answer == kAnswerSkipItem)
                skipCurrentItem();
            else if (answer == kAnswerLargestTarget)
                answerNormalizeWillClip(2);
            else
                park();
            return 0;
        }
    }
    sleepFor(0.0);
    return 0;
}
