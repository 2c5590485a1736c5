/*
 * Turns interleaved Float32 audio into regions in two stages. While pulls succeed, examine() only
 * records candidates: where sound and silence begin, and the zero crossings around both. At the
 * end of data endStream() closes the last candidate, makeCandidateRegion() applies rolls, fades
 * and crossings, and finish() names the regions and hands them over, in that order. The state
 * lives in the internals, so a sound or a silence may span several blocks. With region creation
 * off no audio is pulled and the existing regions go through finish() alone.
 */
#include "CAutoRegionOutputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CAutoRegionSettings.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace {

// Marks a crossing not found yet. 0 would not do, since frame 0 can be a crossing; this value
// makes the distance in sNearerCrossing() huge, so the crossing before wins.
constexpr UInt64 kUnset = ~0ULL;

// One region of sound found: where it starts, where its silence starts, and the zero crossings around both.
struct CARRegionInfo {
    UInt64 mRegionStart = 0;
    // The first silent frame, so the region's end is exclusive. It moves on when a silence proves
    // too short to close the region.
    UInt64 mSilenceStart = 0;
    UInt64 mCrossingBeforeStart = 0;
    UInt64 mCrossingAfterStart = 0;
    UInt64 mCrossingBeforeSilence = 0;
    UInt64 mCrossingAfterSilence = 0;
};

const TPtrArray<CAudioTrackMediaInfo*>& sGetInFormats()
{
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, true)});
    return sFormats;
}

// The crossing nearer to the position: the one before only when strictly nearer (an unset one is never nearer).
SInt64 sNearerCrossing(UInt64 position, UInt64 before, UInt64 after)
{
    // The differences are unsigned, so before <= position <= after must hold, as the calls of
    // noteCrossing() ensure. Position 100 with crossings 98 and 103 gives 98; with 97 and 103 it
    // is a tie and gives 103.
    return (SInt64) (((position - before) < (after - position)) ? before : after);
}

SInt32 sCompareStarts(CRegion* region1, CRegion* region2, void* userData)
{
    Float32 start1 = region1->mStartTime.getSecondCount(), start2 = region2->mStartTime.getSecondCount();
    return (start1 < start2) ? -1 : (start1 > start2) ? 1 : 0;
}

CString sNamePart(SInt32 type, const CString& text, UInt32 number)
{
    return (type == CAutoRegionSettings::kNamePartString) ? text :
           (type == CAutoRegionSettings::kNamePartNumber) ? CString(number) : CString();
}

CString sCountMessage(const char* verb, UInt32 count)
{
    return (count == 1) ? CString::make("Auto Region %s 1 region", verb) :
                          CString::make("Auto Region %s %u regions", verb, count);
}

}

struct CAutoRegionOutputUnitInternals {
    CAutoRegionOutputUnitInternals(const CAutoRegionSettings* settings, TPtrArray<CRegion*>* regions,
                                   TPtrArray<CFade*>* fades, const CTimeInfo& timeOffset) :
        mSettings(settings), mTimeOffset(timeOffset), mFadesDestination(fades), mNewFades(true),
        mRegionsDestination(regions), mNewRegions(true)
    {
    }

    Float32 getRate(CMPU& unit) const { return unit.getAudioTrackInFormat(0)->getSampleRate(false); }
    void examine(const Float32* samples, UInt32 frames, UInt16 channels, UInt64 minSilence);
    void noteCrossing(UInt64 frame);
    void openRegion(UInt64 frame);
    void endStream();
    void makeCandidateRegion(const CARRegionInfo& candidate, Float32 rate, UInt16 channels);
    void addFade(UInt32 type, SInt64 start, SInt64 duration, Float32 rate, UInt16 channels);
    void finish();

    CARRegionInfo mCurrentRegion;
    // Stays true from the first sound on; false means that only leading silence has been seen.
    bool mRegionOpen = false;
    // Points into mCandidates. Adding at the end of a deque leaves references to its elements
    // valid; with a vector this pointer could dangle.
    CARRegionInfo* mLastClosed = nullptr;
    std::unique_ptr<CAudioDataArray> mWorkBlock;
    const CAutoRegionSettings* mSettings;
    CString mResultMessage;
    CTimeInfo mTimeOffset;
    Float32 mLastAverage = 0.0f;
    // Starts as silence, so that audio which is loud from frame 0 opens a region there.
    SInt32 mInSilence = 1;
    TPtrArray<CFade*>* mFadesDestination;
    // Owning until the finishing steps hand them over.
    TPtrArray<CFade*> mNewFades;
    TPtrArray<CRegion*>* mRegionsDestination;
    TPtrArray<CRegion*> mNewRegions;
    std::deque<CARRegionInfo> mCandidates;
    UInt64 mFramesExamined = 0;
    UInt64 mLastCrossing = 0;
    bool mIsFinished = false;
};

// Each unset slot takes the first crossing that comes, which is the nearest. The last closed
// region is served too, because the next sound can begin before any crossing has followed its
// silence.
void CAutoRegionOutputUnitInternals::noteCrossing(UInt64 frame)
{
    mLastCrossing = frame;
    if ((mLastClosed != nullptr) && (mLastClosed->mCrossingAfterSilence == kUnset))
        mLastClosed->mCrossingAfterSilence = frame;
    if (mCurrentRegion.mCrossingAfterStart == kUnset)
        mCurrentRegion.mCrossingAfterStart = frame;
    if (mCurrentRegion.mCrossingAfterSilence == kUnset)
        mCurrentRegion.mCrossingAfterSilence = frame;
}

void CAutoRegionOutputUnitInternals::openRegion(UInt64 frame)
{
    mRegionOpen = true;
    mCurrentRegion.mRegionStart = frame;
    // examine() notes crossings before it looks for sound, so a crossing at this very frame is
    // already included.
    mCurrentRegion.mCrossingBeforeStart = mLastCrossing;
    mCurrentRegion.mCrossingAfterStart = kUnset;
}

void CAutoRegionOutputUnitInternals::examine(const Float32* samples, UInt32 frames, UInt16 channels,
                                             UInt64 minSilence)
{
    Float32 threshold = mSettings->mThreshold;
    for (UInt32 index = 0; index < frames; index++, samples += channels) {
        UInt64 frame = mFramesExamined;
        Float32 sum = 0.0f;
        bool isSilent = true;
        // Silence needs every channel below the threshold, while crossings are judged on the
        // average. Two channels at 0.5 and -0.5 average to a crossing, yet are sound at a
        // threshold of 0.1.
        for (UInt16 channel = 0; channel < channels; channel++) {
            sum += samples[channel];
            isSilent = isSilent && (std::fabs(samples[channel]) < threshold);
        }
        Float32 average = sum / channels;
        // A sign change is placed on the frame nearer zero: 0.1 after -0.3 marks this frame, 0.3
        // after -0.1 the one before. frame - 1 cannot wrap, since at frame 0 the last average is
        // still 0 and no sign change is seen.
        if (average == 0.0f)
            noteCrossing(frame);
        else if (((average < 0.0f) && (mLastAverage > 0.0f)) || ((average > 0.0f) && (mLastAverage < 0.0f)))
            noteCrossing((std::fabs(mLastAverage) > std::fabs(average)) ? frame : frame - 1);
        mLastAverage = average;

        // Sound ends the region before it only if the silence between was long enough. With a
        // minimum of 48000 frames and silence from 1000, sound at 49000 closes the region; sound
        // at 48999 continues it.
        if ((mInSilence != 0) && !isSilent) {
            mInSilence = 0;
            if (!mRegionOpen)
                openRegion(frame);
            else if (frame - mCurrentRegion.mSilenceStart >= minSilence) {
                mCandidates.push_back(mCurrentRegion);
                mLastClosed = &mCandidates.back();
                openRegion(frame);
            }
        } else if ((mInSilence == 0) && isSilent) {
            mInSilence = 1;
            mCurrentRegion.mSilenceStart = frame;
            mCurrentRegion.mCrossingBeforeSilence = mLastCrossing;
            mCurrentRegion.mCrossingAfterSilence = kUnset;
        }
        mFramesExamined++;
    }
}

void CAutoRegionOutputUnitInternals::endStream()
{
    // A region still open becomes a candidate however short its last silence is. Sound up to the
    // last frame gets its crossing after at the stream's length, at distance 0, so its end cannot
    // snap backwards. Without any sound nothing is added.
    if (mInSilence == 0) {
        mCurrentRegion.mSilenceStart = mFramesExamined;
        mCurrentRegion.mCrossingBeforeSilence = mLastCrossing;
        mCurrentRegion.mCrossingAfterSilence = mFramesExamined;
        mCandidates.push_back(mCurrentRegion);
    } else if (mRegionOpen) {
        // A crossing already found in the silence stays: it is the nearer one.
        if (mCurrentRegion.mCrossingAfterSilence == kUnset)
            mCurrentRegion.mCrossingAfterSilence = mFramesExamined;
        mCandidates.push_back(mCurrentRegion);
    }
}

void CAutoRegionOutputUnitInternals::addFade(UInt32 type, SInt64 start, SInt64 duration, Float32 rate,
                                             UInt16 channels)
{
    auto* fade = new CFade;
    fade->mType = type;
    fade->mStartTime = CMPUSupport::makeSamples((UInt64) start, rate) + mTimeOffset;
    fade->mDuration = CMPUSupport::makeSamples((UInt64) duration, rate);
    // One bit per channel: 2 channels give 3. Shifting a 64-bit value by 64 is undefined in C++,
    // hence the separate case.
    fade->mChannelBitmap = (channels >= 64) ? ~0ULL : ((1ULL << channels) - 1);
    fade->mChannelCount = channels;
    mNewFades.add(fade);
}

void CAutoRegionOutputUnitInternals::makeCandidateRegion(const CARRegionInfo& candidate, Float32 rate,
                                                         UInt16 channels)
{
    const CAutoRegionSettings& settings = *mSettings;
    SInt64 frames = (SInt64) mFramesExamined;
    SInt64 fadeIn = (SInt64) CMPUSupport::getSampleCount(settings.mFadeInDur, rate);
    SInt64 fadeOut = (SInt64) CMPUSupport::getSampleCount(settings.mFadeOutDur, rate);
    // The rolls widen the region but stay within the audio: sound from 1000 with a pre-roll of
    // 24000 starts at 0. The arithmetic is signed because the difference can be negative.
    SInt64 start = std::max<SInt64>(
            (SInt64) candidate.mRegionStart - (SInt64) CMPUSupport::getSampleCount(settings.mPreRollDur, rate), 0);
    SInt64 end = std::min<SInt64>(
            (SInt64) candidate.mSilenceStart + (SInt64) CMPUSupport::getSampleCount(settings.mPostRollDur, rate),
            frames);
    // Measured with both rolls, before an edge moves to a crossing; under 5 frames neither edge
    // gets a fade.
    SInt64 length = end - start;
    // Without a fade the region's edge goes to the nearest zero crossing instead of the roll.
    if (!((length >= 5) && settings.mDoFadeIn && (fadeIn != 0)))
        start = sNearerCrossing(candidate.mRegionStart, candidate.mCrossingBeforeStart,
                                candidate.mCrossingAfterStart);
    if (!((length >= 5) && settings.mDoFadeOut && (fadeOut != 0)))
        end = sNearerCrossing(candidate.mSilenceStart, candidate.mCrossingBeforeSilence,
                              candidate.mCrossingAfterSilence);
    // Both edges of a very short sound can land on the same crossing, which leaves no frames.
    if (end <= start)
        return;

    if (length >= 5) {
        // Half the final length keeps the fades from overlapping: in 10000 frames, two fades of
        // 48000 become 5000 each, the second starting where the first ends.
        SInt64 cap = (end - start) / 2;
        if (settings.mDoFadeIn && (fadeIn > 0))
            addFade(settings.mFadeInType, start, std::min(fadeIn, cap), rate, channels);
        if (settings.mDoFadeOut && (fadeOut > 0))
            addFade(settings.mFadeOutType, end - std::min(fadeOut, cap), std::min(fadeOut, cap), rate, channels);
    }
    auto* region = new CRegion;
    region->mIncludeInExport = true;
    region->mStartTime = CMPUSupport::makeSamples((UInt64) start, rate) + mTimeOffset;
    region->mDuration = CMPUSupport::makeSamples((UInt64) (end - start), rate);
    mNewRegions.add(region);
}

void CAutoRegionOutputUnitInternals::finish()
{
    const CAutoRegionSettings& settings = *mSettings;
    for (UInt32 index = 0; index < mNewRegions.getCount(); index++) {
        CRegion& region = *mNewRegions[index];
        UInt32 number = index + 1;
        // Method 0 takes names from the list by position: with two names, the third region becomes
        // "Region 3".
        if (settings.mRegionNamingMethod != 0) {
            // Any other prefix type keeps the region's present name in front, which matters when
            // existing regions are renamed.
            bool keepsName = (settings.mPrefixType != CAutoRegionSettings::kNamePartString) &&
                             (settings.mPrefixType != CAutoRegionSettings::kNamePartNumber);
            CString prefix = keepsName ? region.mName : sNamePart(settings.mPrefixType, settings.mPrefixString, number);
            region.mName = prefix + sNamePart(settings.mContentType, settings.mContentString, number) +
                           sNamePart(settings.mSuffixType, settings.mSuffixString, number);
        } else
            region.mName = (index < settings.mRegionNamesArray.getCount()) ? settings.mRegionNamesArray[index] :
                                                                              CString::make("Region %u", number);
    }

    // When only renaming, doAudioWork() has already moved the regions out of the caller's list, so
    // there is nothing to remove.
    bool replaces = settings.mCreateRegions && settings.mReplaceRegions;
    if (replaces)
        mRegionsDestination->removeAll();
    // Must be counted before the loop below empties the list.
    mResultMessage = sCountMessage(replaces ? "generated" : "updated", mNewRegions.getCount());
    while (!mNewRegions.isEmpty()) {
        // Slot 0 is read for both steps, so the region is added before detach() takes it out and
        // the next one moves up.
        mRegionsDestination->add(mNewRegions[0]);
        mNewRegions.detach(mNewRegions[0]);
    }
    while (!mNewFades.isEmpty()) {
        mFadesDestination->add(mNewFades[0]);
        mNewFades.detach(mNewFades[0]);
    }
    mIsFinished = true;
}

CAutoRegionOutputUnit::CAutoRegionOutputUnit(const CAutoRegionSettings* settings, TPtrArray<CRegion*>* regions,
                                             TPtrArray<CFade*>* fades, const CTimeInfo& timeOffset) :
    CAudioOutputUnitMPU(1), mInternals(new CAutoRegionOutputUnitInternals(settings, regions, fades, timeOffset))
{
}

CAutoRegionOutputUnit::~CAutoRegionOutputUnit()
{
    delete mInternals;
}

CString CAutoRegionOutputUnit::getResultMessage() const
{
    return mInternals->mResultMessage;
}

TPtrArray<CAudioTrackMediaInfo*> CAutoRegionOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    return sGetInFormats();
}

void CAutoRegionOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Auto Region Output Unit"));
}

void CAutoRegionOutputUnit::logPipeline()
{
    for (UInt32 input = 0; input < getAudioTrackInCount(); input++) {
        logIndentedLine(0, CString::make("\t Audio Pipeline %u", input + 1));
        logAudioPipeline(input, 2);
        logInstance(kKindAudio, input, 2);
    }
}

SError CAutoRegionOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    CAutoRegionOutputUnitInternals& internals = *mInternals;
    if (internals.mIsFinished)
        return kEndOfDataError;

    if (!internals.mSettings->mCreateRegions) {
        TPtrArray<CRegion*>& existing = *internals.mRegionsDestination;
        // Sorted first, so that numbers and listed names follow time. The regions leave the
        // caller's list here and return in finish(), within this same call.
        existing.sort(sCompareStarts);
        while (!existing.isEmpty()) {
            internals.mNewRegions.add(existing[0]);
            existing.detach(existing[0]);
        }
        internals.finish();
        return kEndOfDataError;
    }

    if (!internals.mWorkBlock)
        internals.mWorkBlock = std::make_unique<CAudioDataArray>(1, 16384);
    SError error = readAudioDataFromSource(0, *internals.mWorkBlock, info, SMPUReadRequest::getDefault());
    Float32 rate = internals.getRate(*this);
    UInt16 channels = getAudioTrackInFormat(0)->getChannelCount();
    if (error == kNoError) {
        const CAudioData& block = *internals.mWorkBlock->getAudioData(0);
        internals.examine(static_cast<const Float32*>(block.getBytes()), block.getFrameCount(), channels,
                          CMPUSupport::getSampleCount(internals.mSettings->mMinSilenceDur, rate));
        return kNoError;
    }
    if (error != kEndOfDataError)
        return error;

    // Only now is the stream's length known, which limits the post-roll. The last region must be a
    // candidate before the loop runs.
    internals.endStream();
    for (const CARRegionInfo& candidate : internals.mCandidates)
        internals.makeCandidateRegion(candidate, rate, channels);
    internals.mCandidates.clear();
    internals.mLastClosed = nullptr;
    internals.finish();
    return kEndOfDataError;
}
