/*
 * Lengthens a stream so that what is still sounding after the source's end can be heard out. The
 * head follows the source with endless silence and reports in the read info how many real frames
 * it has delivered. The tail, further down the pipeline, compares that number with its own count
 * of frames to see where the source stopped, then ends the stream after a fixed duration or once
 * it has been silent long enough. The two share nothing but this number, so it must reach the tail
 * unchanged. Each needs its output format set before the first read.
 */
#include "CAutoExtenderAudioMPUs.h"

#include "CAudioBlockSupport.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CExtendAudioForTailsSettings.h"
#include "CMPUSupport.h"

#include <cmath>

namespace {

constexpr UInt32 kBlockBytes = 16384;

const TPtrArray<CAudioTrackMediaInfo*>& sGetHeadFormats()
{
    // Built on the first call and shared by every head from then on.
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, false),
                                          CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, true),
                                          CMPUSupport::newAudioFormat('NONE', 255, -10.0f, 0xFFFF, true),
                                          CMPUSupport::newAudioFormat('NONE', 255, -10.0f, 0xFFFF, false)});
    return sFormats;
}

const TPtrArray<CAudioTrackMediaInfo*>& sGetTailFormats()
{
    static const TPtrArray<CAudioTrackMediaInfo*>& sFormats =
            CMPUSupport::makeFormatTable({CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, false),
                                          CMPUSupport::newAudioFormat('fPCM', 32, -10.0f, 0xFFFF, true)});
    return sFormats;
}

// Whether frame i is silent in every buffer: each Float32 sample's magnitude below the threshold.
bool sIsSilentFrame(const CAudioDataArray& block, UInt32 frame, UInt32 samplesPerFrame, Float32 threshold)
{
    for (UInt32 index = 0; index < block.getAudioDataCount(); index++) {
        const auto* samples = static_cast<const Float32*>(block.getAudioData(index)->getBytes()) +
                (static_cast<size_t>(frame) * samplesPerFrame);
        // The test is negated so that a NaN counts as sound. So does a sample exactly at the
        // threshold, which means a threshold of 0 finds no silence.
        for (UInt32 sample = 0; sample < samplesPerFrame; sample++)
            if (!(std::fabs(samples[sample]) < threshold))
                return false;
    }
    return true;
}

} // namespace

// MARK: Head

struct CAutoExtenderHeadAudioMPUInternals {
    // Once set, the source is not pulled again and each read gives silence.
    bool mSourceEnded = false;
    CAudioTrackMediaInfo mFormat{nullptr};
    // Frames from the source only; the added silence is left out.
    UInt64 mDeliveredFrames = 0;
};

CAutoExtenderHeadAudioMPU::CAutoExtenderHeadAudioMPU() :
    CAudioMPU(1, 1), mInternals(new CAutoExtenderHeadAudioMPUInternals)
{
}

CAutoExtenderHeadAudioMPU::~CAutoExtenderHeadAudioMPU()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CAutoExtenderHeadAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CAutoExtenderHeadAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return sGetHeadFormats();
}

void CAutoExtenderHeadAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    // The chosen output format becomes the only one accepted at the input, because blocks pass
    // through without conversion.
    mInternals->mFormat = info;
}

void CAutoExtenderHeadAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Auto Extender Head Audio MPU"));
}

SError CAutoExtenderHeadAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                const SMPUReadRequest& request)
{
    CAutoExtenderHeadAudioMPUInternals& internals = *mInternals;
    UInt32 bytesPerFrame = CAudioBlockSupport::getBytesPerFrame(internals.mFormat);
    if (!internals.mSourceEnded) {
        // The end of the data is not passed on, so the head never ends the stream by itself; that
        // is left to the tail.
        SError error = readAudioDataFromSource(output, buffers, info, request);
        if (error == kNoError)
            internals.mDeliveredFrames += buffers.getAudioData(0)->getFrameCount();
        else if (error == kEndOfDataError)
            internals.mSourceEnded = true;
        else
            return error;
    }
    // The block that meets the source's end is silence too, never the previous block again.
    if (internals.mSourceEnded)
        CAudioBlockSupport::fillWithSilence(buffers, bytesPerFrame);
    // Stops growing at the source's end: after source blocks of 4096, 4096 and 1808 frames it
    // reads 10000, and stays there for each silent block that follows.
    info.mDeliveredFrameCount = internals.mDeliveredFrames;
    return kNoError;
}

// MARK: Tail

struct CAutoExtenderTailAudioMPUInternals {
    explicit CAutoExtenderTailAudioMPUInternals(const CExtendAudioForTailsSettings* settings) : mSettings(settings)
    {
    }
    ~CAutoExtenderTailAudioMPUInternals() { mQueue.removeAll(); }

    SError extendFixed(CAudioDataArray& buffers, UInt64 sourceFrames);
    SError extendUntilSilent(CMPU& unit, CAudioDataArray& buffers, SMPUReadInfo& info, UInt64 sourceFrames);
    // Takes the oldest queued block out into the caller's block, cut to frames when given.
    void deliverOldest(CAudioDataArray& buffers, UInt32 frames);

    CAudioTrackMediaInfo mFormat{nullptr};
    // Read during each search for silence and not deleted here, so the settings must outlive the
    // unit.
    const CExtendAudioForTailsSettings* mSettings;
    // A duration above zero selects the fixed tail, otherwise the tail lasts until silence.
    CTimeInfo mTailDuration;
    TPtrArray<CAudioDataArray*> mQueue{true};
    // Counted from the start of the queue to just behind the last frame that must be kept; the
    // queued frames after it are all silent. 0 means nothing in the queue needs keeping.
    UInt64 mLoudEnd = 0;
    UInt64 mQueuedFrames = 0;
    // Frames delivered while the source or a fixed tail runs. In the search for silence it counts
    // frames examined, including those still queued.
    UInt64 mFramesPassed = 0;
};

CAutoExtenderTailAudioMPU::CAutoExtenderTailAudioMPU(const CExtendAudioForTailsSettings* settings) :
    CAudioMPU(1, 1), mInternals(new CAutoExtenderTailAudioMPUInternals(settings))
{
}

CAutoExtenderTailAudioMPU::~CAutoExtenderTailAudioMPU()
{
    delete mInternals;
}

void CAutoExtenderTailAudioMPU::setTailDuration(const CTimeInfo& duration)
{
    mInternals->mTailDuration = duration;
}

TPtrArray<CAudioTrackMediaInfo*> CAutoExtenderTailAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CAutoExtenderTailAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return sGetTailFormats();
}

void CAutoExtenderTailAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mFormat = info;
    mInternals->mTailDuration.setSampleRate(info.getSampleRate(false));
}

void CAutoExtenderTailAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Auto Extender Tail Audio MPU"));
}

SError CAutoExtenderTailAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                const SMPUReadRequest& request)
{
    CAutoExtenderTailAudioMPUInternals& internals = *mInternals;
    SError error = readAudioDataFromSource(output, buffers, info, request);
    if (error != kNoError)
        return error;

    UInt64 sourceFrames = info.mDeliveredFrameCount;
    UInt64 frames = buffers.getAudioData(0)->getFrameCount();
    // A block that lies wholly within the source passes untouched. With 10000 source frames and
    // 8192 passed, a block of 4096 would reach 12288, so the tail begins inside it.
    if (sourceFrames >= internals.mFramesPassed + frames) {
        internals.mFramesPassed += frames;
        return kNoError;
    }
    if (internals.mTailDuration.getSecondCount() > 0.0f)
        return internals.extendFixed(buffers, sourceFrames);
    return internals.extendUntilSilent(*this, buffers, info, sourceFrames);
}

SError CAutoExtenderTailAudioMPUInternals::extendFixed(CAudioDataArray& buffers, UInt64 sourceFrames)
{
    // Counted from the source's end, which for an empty source is frame 0.
    UInt64 end = CMPUSupport::getSampleCount(mTailDuration, mFormat.getSampleRate(false)) + sourceFrames;
    if (end <= mFramesPassed)
        return kEndOfDataError;
    // A tail of 0.5 s at 48000 Hz after 10000 source frames ends at frame 34000. With 32768
    // passed, 1232 frames are kept of the next block, and the pull after that answers the end of
    // data.
    UInt64 keep = end - mFramesPassed;
    if (keep < buffers.getAudioData(0)->getFrameCount())
        CAudioBlockSupport::setFrameCount(buffers, (UInt32) keep, CAudioBlockSupport::getBytesPerFrame(mFormat));
    mFramesPassed += buffers.getAudioData(0)->getFrameCount();
    return kNoError;
}

// Holds blocks back until it is known whether sound follows their silence. Take blocks of 4096
// frames and a minimum silence of 6000. If the first is loud up to frame 100, it waits; if the
// second is loud up to its frame 904, mLoudEnd is 5000, the first goes out whole and mLoudEnd
// drops to 904. A silent third block makes 8192 - 904 = 7288 silent frames, so the second goes out
// cut to 904. One more silent block brings the end of data.
SError CAutoExtenderTailAudioMPUInternals::extendUntilSilent(CMPU& unit, CAudioDataArray& buffers,
                                                             SMPUReadInfo& info, UInt64 sourceFrames)
{
    UInt32 samplesPerFrame = CAudioBlockSupport::getSamplesPerFrame(mFormat);
    UInt64 minimumSilence = (UInt64) (mSettings->mMinSilenceDur.getSecondCount() * mFormat.getSampleRate(false));
    // A copy, because the caller's block is needed again to deliver the oldest one, which may be a
    // different block.
    auto* inHand = new CAudioDataArray(buffers.getAudioDataCount(), kBlockBytes);
    CAudioBlockSupport::copyBlocks(*inHand, buffers);
    while (true) {
        UInt32 frames = inHand->getAudioData(0)->getFrameCount();
        for (UInt32 frame = 0; frame < frames; frame++) {
            // Source frames count as loud whatever they hold, so silence within the source is not
            // trimmed.
            bool isSource = mFramesPassed < sourceFrames;
            mFramesPassed++;
            if (isSource || !sIsSilentFrame(*inHand, frame, samplesPerFrame, mSettings->mSilenceThreshold))
                mLoudEnd = mQueuedFrames + frame + 1;
        }
        mQueue.add(inHand);
        mQueuedFrames += frames;

        UInt32 oldestFrames = mQueue[0]->getAudioData(0)->getFrameCount();
        // Sound lies at or beyond this block's end, so all of it is kept, silent stretches
        // included.
        if (mLoudEnd >= oldestFrames) {
            mLoudEnd -= oldestFrames;
            deliverOldest(buffers, oldestFrames);
            return kNoError;
        }
        // An empty source measures its silence from frame 0 as well.
        if (mQueuedFrames - mLoudEnd >= minimumSilence) {
            if (mLoudEnd == 0)
                return kEndOfDataError;
            // Fits 32 bits, since the test above leaves mLoudEnd below the oldest block's frame
            // count.
            deliverOldest(buffers, (UInt32) mLoudEnd);
            mLoudEnd = 0;
            return kNoError;
        }

        inHand = new CAudioDataArray(mQueue[0]->getAudioDataCount(), kBlockBytes);
        SError error = unit.readAudioDataFromSource(0, *inHand, info, SMPUReadRequest::getDefault());
        if (error != kNoError) {
            // The block has not joined the queue yet, so it must be deleted here.
            delete inHand;
            return error;
        }
        // Fetched anew because the head's count may have grown with this pull.
        sourceFrames = info.mDeliveredFrameCount;
    }
}

void CAutoExtenderTailAudioMPUInternals::deliverOldest(CAudioDataArray& buffers, UInt32 frames)
{
    CAudioDataArray* oldest = mQueue[0];
    // Takes off the block's full length before it is cut; otherwise the dropped frames would still
    // count as queued. mLoudEnd is left to the caller.
    mQueuedFrames -= oldest->getAudioData(0)->getFrameCount();
    CAudioBlockSupport::setFrameCount(*oldest, frames, CAudioBlockSupport::getBytesPerFrame(mFormat));
    CAudioBlockSupport::copyBlocks(buffers, *oldest);
    mQueue.removeAtIndex(0);
}
