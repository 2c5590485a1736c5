/*
 * Measures the peak, RMS and waveform overview of audio tracks in the background, in small steps.
 * Assets wait in a queue; each doWork either pulls one block through the current pipeline or, when
 * there is none, chooses the next track and builds one. At the end of the data the results go into
 * the asset's track infos, and the event handler hears of starts, progress and the end of the
 * queue. Additions and removals may come from other threads, so they share a lock with the steps.
 * The last lines register the class as the database's analyzer.
 */
#include "CMediaAssetAnalyzer.h"

#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CProcessingServices.h"
#include "CString.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_set>

namespace {

constexpr OSType kStatusParameter = 'StSt';
// Tracks with this codec are never analysed, whatever levels they hold.
constexpr OSType kProtectedCodec = 'drms';
// Marks a level not yet measured. A silent track measures 0.0, which differs from it, so silence
// is not analysed again and again.
constexpr Float32 kNotMeasured = -1.0f;
constexpr Float64 kProgressInterval = 0.1;

// Looks at the first file only. Null when the asset has no file or the index is past the last
// track, so callers either test the result or stay below sTrackCountOf.
CAudioTrackMediaInfo* sTrackOf(const CMediaAsset& mediaAsset, UInt32 index)
{
    if (mediaAsset.getFileMediaInfoCount() == 0)
        return nullptr;
    const CFileMediaInfo& file = *mediaAsset.getFileMediaInfoAtIndex(0);
    return (index < file.getAudioTrackMediaInfoCount()) ? file.getAudioTrackMediaInfoAtIndex(index) : nullptr;
}

UInt32 sTrackCountOf(const CMediaAsset& mediaAsset)
{
    return (mediaAsset.getFileMediaInfoCount() == 0) ? 0 :
            mediaAsset.getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoCount();
}

bool sTrackNeedsAnalysis(CAudioTrackMediaInfo& track)
{
    if (track.getCodecTypeID() == kProtectedCodec)
        return false;
    // One missing result is enough to analyse the track again, and all three are then stored
    // afresh.
    return (track.getPeakValue() == kNotMeasured) || (track.getRMSValue() == kNotMeasured) ||
            (track.getWaveformOverview()->getBlockCount() == 0);
}

// The levels are those of the given channel; the waveform overview is the unit's single one,
// whichever channel is asked for.
void sStoreLevels(CAudioTrackMediaInfo& track, const CAudioAnalyzerOutputUnit& unit, UInt16 channel)
{
    Float32 peak = 0.0f, rms = 0.0f;
    unit.getPeakRMSValues(channel, &peak, &rms);
    track.setPeakValue(peak);
    track.setRMSValue(rms);
    track.setWaveformOverview(*unit.getWaveformOverview());
}

} // namespace

struct CMediaAssetAnalyzerInternals {
    CMediaAssetAnalyzerInternals() { mProgressEvent.setMinimumInterval(kProgressInterval); }
    ~CMediaAssetAnalyzerInternals() { delete mAnalyzerUnit; }

    // Clears the removal mark and the index together with the asset, so neither can be applied to
    // the next one. Callers hold mLock.
    void dropCurrentAsset()
    {
        mCurrentAsset = nullptr;
        mIsCurrentAssetRemoved = false;
        mTrackIndex = 0;
    }

    // Deleting the output unit frees the whole pipeline.
    void dropPipeline()
    {
        delete mAnalyzerUnit;
        mAnalyzerUnit = nullptr;
    }

    // Null between tracks. doWork decides by this alone whether to pull a block or to set up a
    // track.
    CAudioAnalyzerOutputUnit* mAnalyzerUnit = nullptr;
    CEvent mProgressEvent{CMediaAssetAnalyzer::kProgressKind};
    // Guards the queue, the current asset and its removal mark.
    CLock mLock;
    // The assets are not owned, and the same one may be queued more than once.
    std::deque<CMediaAsset*> mQueue;
    // Stays set after a track is finished, so that the next choice can move on to the asset's next
    // track.
    CMediaAsset* mCurrentAsset = nullptr;
    // Set when the current asset is removed off the main thread. The asset then counts as gone,
    // although the pointer remains until the next step drops it.
    bool mIsCurrentAssetRemoved = false;
    UInt32 mTrackIndex = 0;
    UInt64 mSamplesAnalyzed = 0;
    UInt64 mSamplesInTrack = 0;
};

namespace {

void sSend(CEventHandler* handler, CEvent& event, bool ignoreMinimumInterval = false)
{
    if (handler != nullptr)
        event.send(handler, ignoreMinimumInterval);
}

// The asset parameter is left out, not set to null, when there is no asset, as for the finished
// event.
void sSendAssetEvent(CEventHandler* handler, OSType kind, const CMediaAsset* mediaAsset)
{
    CEvent event(kind);
    if (mediaAsset != nullptr)
        event.setObjectParameter(CMediaAssetAnalyzer::kAssetParameter, mediaAsset);
    sSend(handler, event);
}

void sSendProgress(CMediaAssetAnalyzerInternals& internals, CEventHandler* handler, Float32 fraction,
        bool ignoreMinimumInterval)
{
    // The same event object serves the whole track. setUpNextTrack has already put in the asset
    // and the status text, so only the fraction changes here.
    internals.mProgressEvent.setParameter(CMediaAssetAnalyzer::kFractionParameter, 'sing', sizeof(fraction),
            &fraction);
    sSend(handler, internals.mProgressEvent, ignoreMinimumInterval);
}

// The next track to analyse, under the lock; false when there is none or the step has looked at enough assets.
// A current asset left by the last step moves on to its next track.
bool sChooseNextTrack(CMediaAssetAnalyzerInternals& internals, bool& isQueueEmpty)
{
    UInt32 assetsTaken = 0;
    for (;;) {
        if (internals.mCurrentAsset != nullptr) {
            // The index always names a track already dealt with when we get here. With two tracks
            // it goes from 0 to 1, then to 2, which drops the asset so that the next one is taken
            // below.
            internals.mTrackIndex++;
            if (internals.mTrackIndex >= sTrackCountOf(*internals.mCurrentAsset))
                internals.dropCurrentAsset();
        }
        if (internals.mCurrentAsset == nullptr) {
            // Limits how long the lock is held when many queued assets need nothing. Reaching the
            // limit also ends in false, but with the queue not empty.
            if (internals.mQueue.empty() || (assetsTaken == CMediaAssetAnalyzer::kAssetsPerStep))
                break;
            internals.mCurrentAsset = internals.mQueue.front();
            internals.mQueue.pop_front();
            internals.mTrackIndex = 0;
            assetsTaken++;
            // An asset that is not present is given up at once, before its tracks are looked at.
            // It still counts towards the limit of the step.
            if (internals.mCurrentAsset->getAvailability() != CMediaAsset::kAvailabilityPresent) {
                internals.dropCurrentAsset();
                continue;
            }
        }
        CAudioTrackMediaInfo* track = sTrackOf(*internals.mCurrentAsset, internals.mTrackIndex);
        if ((track != nullptr) && sTrackNeedsAnalysis(*track))
            return true;
        // Step a. moves past this track (and past an asset without tracks).
    }
    // Lets the caller tell a finished queue from a pause at the limit.
    isQueueEmpty = internals.mQueue.empty();
    return false;
}

CString sStatusText(const CMediaAsset& mediaAsset, UInt32 trackIndex)
{
    CString text = CString("Analyzing ") + mediaAsset.getFilenamesAsString();
    // The track is named only when there are several, and counted from 1: index 1 gives "Audio
    // Track 2".
    if (sTrackCountOf(mediaAsset) > 1)
        text = text + CString::make(", Audio Track %u", trackIndex + 1);
    return text;
}

} // namespace

CMediaAssetAnalyzer::CMediaAssetAnalyzer() :
        CThreadX(CString("Media Asset Analyzer"), kFlagCooperative, nullptr),
        mInternals(new CMediaAssetAnalyzerInternals)
{
    // The event class fills the upper 32 bits and the kind the lower 32. The cast has to come
    // before the shift, which would not fit in 32 bits.
    CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | 'AsRm', this);
    // Last, because a step uses mInternals and a removal must already be heard while steps run.
    start();
}

CMediaAssetAnalyzer::~CMediaAssetAnalyzer()
{
    // Events end first, then the thread, and only then do the internals go: both handleEvent and
    // doWork use them.
    CEvent::unregisterHandlerFromAllEvents(this);
    stop();
    delete mInternals;
}

// Appends without looking for duplicates. Only the pointers are kept, so an asset must stay alive
// until it has been analysed or its removal has been announced.
void CMediaAssetAnalyzer::addMediaAssets(const CMediaAssetArray& mediaAssets)
{
    mInternals->mLock.lock();
    for (CMediaAsset* mediaAsset : mediaAssets)
        mInternals->mQueue.push_back(mediaAsset);
    mInternals->mLock.unlock();
}

bool CMediaAssetAnalyzer::hasMediaAsset(const CMediaAsset& mediaAsset) const
{
    CMediaAssetAnalyzerInternals& internals = *mInternals;
    internals.mLock.lock();
    // A current asset marked as removed no longer counts, even if a step is still busy with it.
    bool isCurrent = (internals.mCurrentAsset == &mediaAsset) && !internals.mIsCurrentAssetRemoved;
    bool has = isCurrent || (std::find(internals.mQueue.begin(), internals.mQueue.end(), &mediaAsset) !=
            internals.mQueue.end());
    internals.mLock.unlock();
    return has;
}

SError CMediaAssetAnalyzer::handleEvent(const CEvent& event)
{
    if (event.getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | 'AsRm'))
        return CEvent::kNotHandledError;

    const auto* removed = static_cast<const CMediaAssetArray*>(event.getObjectParameter(
            CMediaAssetArray::kAssetsParameter));
    // The event was meant for this handler, so a missing list is answered as handled with nothing
    // to do.
    if (removed == nullptr)
        return kNoError;
    // With a set, one pass over the queue is enough, however many assets are removed at once.
    std::unordered_set<const CMediaAsset*> assets(removed->begin(), removed->end());
    CMediaAssetAnalyzerInternals& internals = *mInternals;
    internals.mLock.lock();
    // Every entry: one left behind would be used after its asset is freed.
    std::erase_if(internals.mQueue, [&assets](CMediaAsset* mediaAsset) { return assets.count(mediaAsset) != 0; });
    if ((internals.mCurrentAsset != nullptr) && (assets.count(internals.mCurrentAsset) != 0)) {
        // Off the main thread a step may be pulling through the pipeline: the next step drops it.
        if (isMainThread()) {
            internals.dropPipeline();
            internals.dropCurrentAsset();
        } else
            internals.mIsCurrentAssetRemoved = true;
    }
    internals.mLock.unlock();
    return kNoError;
}

// Does one small piece of work per call. Alert reporting is suppressed for the length of the step,
// and the former setting is put back at the end, so both branches must return here.
UInt64 CMediaAssetAnalyzer::doWork()
{
    CMediaAssetAnalyzerInternals& internals = *mInternals;
    bool wasSuppressed = CLogServices::isAlertReportingSuppressed();
    CLogServices::setAlertReportingSuppressed(true);

    internals.mLock.lock();
    // Handled before anything else, so that no block is pulled and no track chosen for an asset
    // that is gone.
    if (internals.mIsCurrentAssetRemoved) {
        internals.dropPipeline();
        internals.dropCurrentAsset();
    }
    internals.mLock.unlock();
    if (internals.mAnalyzerUnit != nullptr)
        analyzeBlock();
    else
        setUpNextTrack();

    CLogServices::setAlertReportingSuppressed(wasSuppressed);
    return 0;
}

void CMediaAssetAnalyzer::analyzeBlock()
{
    CMediaAssetAnalyzerInternals& internals = *mInternals;
    SMPUReadInfo info;
    SError error = internals.mAnalyzerUnit->doAudioWork(info);
    // Counted before the error is looked at, so a pull that ends the data may still add its
    // samples.
    internals.mSamplesAnalyzed += info.mTime.getSampleCount();
    if (error == kNoError) {
        // An unknown length of 0 reports 0 instead of dividing by it. Otherwise 66150 of 88200
        // samples give 0.75, and the cap holds the value at 1 if more samples arrive than the
        // duration promised.
        Float32 fraction = (internals.mSamplesInTrack == 0) ? 0.0f :
                (Float32) std::min(1.0, (Float64) internals.mSamplesAnalyzed / (Float64) internals.mSamplesInTrack);
        sSendProgress(internals, getEventHandler(), fraction, false);
        return;
    }
    // A real failure gives up the whole asset, including tracks not yet reached. The message is
    // made first, because it needs the current asset and index.
    if (error != kEndOfDataError) {
        LogErrorCode(error, CString("analyzing ") + sStatusText(*internals.mCurrentAsset, internals.mTrackIndex));
        internals.dropPipeline();
        internals.mLock.lock();
        internals.dropCurrentAsset();
        internals.mLock.unlock();
        return;
    }

    // Under the lock, so that a removal from another thread waits until the levels are stored.
    internals.mLock.lock();
    // Read again under the lock, since the removal may have come during the pull. The results are
    // then thrown away.
    CMediaAsset* mediaAsset = internals.mIsCurrentAssetRemoved ? nullptr : internals.mCurrentAsset;
    if (mediaAsset != nullptr) {
        sStoreResults(*mediaAsset, *mInternals->mAnalyzerUnit, mInternals->mTrackIndex);
        mediaAsset->setModified();
    }
    internals.mLock.unlock();
    // Only now, because the results were read from the unit. The current asset is kept, and the
    // next step moves on from it.
    internals.dropPipeline();
    if (mediaAsset == nullptr)
        return;

    // Ignores the minimum interval, so that the final 1.0 is not swallowed when a progress event
    // has just gone out.
    sSendProgress(internals, getEventHandler(), 1.0f, true);
    // A receiver of the progress may have removed the asset.
    internals.mLock.lock();
    // Compares pointers without following them, because the asset may have been freed by now.
    bool isKept = (internals.mCurrentAsset == mediaAsset) && !internals.mIsCurrentAssetRemoved;
    internals.mLock.unlock();
    if (isKept)
        CMediaAssetArray::sPostMediaAssetUpdated(mediaAsset, static_cast<CThreadX*>(this));
}

void CMediaAssetAnalyzer::sStoreResults(CMediaAsset& mediaAsset, const CAudioAnalyzerOutputUnit& unit,
                                        UInt32 trackIndex)
{
    UInt32 fileCount = mediaAsset.getFileMediaInfoCount();
    // With a single file, the levels over all channels together belong to the analysed track.
    if (fileCount == 1) {
        sStoreLevels(*sTrackOf(mediaAsset, trackIndex), unit, CAudioAnalyzerOutputUnit::kAllChannels);
        return;
    }
    // One mono file per channel: channel i's levels belong to file i. A pipeline of another width says nothing
    // about the files.
    if (unit.getAudioTrackInFormat(0)->getChannelCount() != fileCount)
        return;
    // With two files and a pipeline of two channels, channel 0 goes to file 0 and channel 1 to
    // file 1. A file without an audio track is passed over, and its channel is not given to
    // another.
    for (UInt32 i = 0; i < fileCount; i++) {
        CFileMediaInfo& file = *mediaAsset.getFileMediaInfoAtIndex(i);
        if (file.getAudioTrackMediaInfoCount() > 0)
            sStoreLevels(*file.getAudioTrackMediaInfoAtIndex(0), unit, (UInt16) i);
    }
}

void CMediaAssetAnalyzer::setUpNextTrack()
{
    CMediaAssetAnalyzerInternals& internals = *mInternals;
    internals.mLock.lock();
    bool isQueueEmpty = false;
    bool hasTrack = sChooseNextTrack(internals, isQueueEmpty);
    // Copied under the lock, as the code below runs without it.
    CMediaAsset* mediaAsset = internals.mCurrentAsset;
    UInt32 trackIndex = internals.mTrackIndex;
    internals.mLock.unlock();
    if (!hasTrack) {
        // Only a truly empty queue reports the end and sleeps without a time limit. After a pause
        // at the limit the method just returns, and the next step goes on looking.
        if (isQueueEmpty) {
            sSendAssetEvent(getEventHandler(), kFinishedKind, nullptr);
            sleepUntil(std::numeric_limits<Float64>::infinity());
        }
        return;
    }

    CLogServices::logMessage(CString("Media Asset Analyzer - Setting up Process Pipeline(s) for: ") +
            mediaAsset->getFilenamesAsString());
    auto* unit = new CAudioAnalyzerOutputUnit;
    Float32 sampleRate = mediaAsset->getAudioSampleRate((SInt32) trackIndex);
    // The track's own depth, channel count and rate are passed on, with the same rate in all three
    // places. The reader chain is connected to input 0 of the unit.
    SError error = CProcessingServices::createFileReaderInputUnit(mediaAsset, trackIndex, unit, 0,
            mediaAsset->getAudioBitDepth((SInt32) trackIndex), mediaAsset->getAudioChannelCount((SInt32) trackIndex),
            sampleRate, sampleRate, sampleRate, 0, nullptr, 0, nullptr);
    if (error != kNoError) {
        LogErrorCode(error, CString("setting up the analysis of ") + mediaAsset->getFilenamesAsString());
        // This also frees whatever was already connected to the unit. The asset is dropped with
        // its remaining tracks.
        delete unit;
        internals.mLock.lock();
        internals.dropCurrentAsset();
        internals.mLock.unlock();
        return;
    }

    CLogServices::logMessage(CString("Media Asset Analyzer - Process Pipeline(s):"));
    unit->logPipeline();
    // From here on doWork pulls blocks instead of choosing a track.
    internals.mAnalyzerUnit = unit;
    internals.mProgressEvent.setObjectParameter(kAssetParameter, mediaAsset);
    internals.mProgressEvent.setStringParameter(kStatusParameter, sStatusText(*mediaAsset, trackIndex));
    // The track exists, because sChooseNextTrack answers true only after finding it.
    internals.mSamplesInTrack = sTrackOf(*mediaAsset, trackIndex)->getDuration().getSampleCount();
    internals.mSamplesAnalyzed = 0;
    // Last: a receiver may remove the asset.
    sSendAssetEvent(getEventHandler(), kTrackStartedKind, mediaAsset);
}

bool CMediaAssetAnalyzer::sNeedsAnalysis(const CMediaAsset& mediaAsset)
{
    // Staying below the count guarantees a track to look at. An asset without files or tracks
    // needs nothing.
    for (UInt32 index = 0; index < sTrackCountOf(mediaAsset); index++)
        if (sTrackNeedsAnalysis(*sTrackOf(mediaAsset, index)))
            return true;
    return false;
}

namespace {

// The database's analyzer is this one.
[[maybe_unused]] const bool sIsDatabaseAnalyzerNamed = [] {
    // Runs while the program's static objects are being set up; the bool exists only to have this
    // initializer run.
    CDatabase::SAnalyzerProcs procs;
    procs.mCreate = []() -> CThreadX* { return new CMediaAssetAnalyzer; };
    procs.mAddMediaAssets = [](CThreadX& analyzer, const CMediaAssetArray& mediaAssets) {
        // The cast holds because the thread passed in is expected to be one that mCreate made.
        static_cast<CMediaAssetAnalyzer&>(analyzer).addMediaAssets(mediaAssets);
    };
    procs.mNeedsAnalysis = CMediaAssetAnalyzer::sNeedsAnalysis;
    CDatabase::setBackgroundAnalyzerProcs(procs);
    return true;
}();

} // namespace
