/*
 * Pulls one block of separate Float32 channel buffers from the source into a work block and mixes
 * it frame by frame into one or two output buffers. The constructor resolves the source's channel
 * code to a table of buffer positions, or null for stereo, and each read picks its mixing loop by
 * that pointer alone. Nothing but the formats, the table and the work block outlives a read, so a
 * seek needs no clearing. Construct it only for pairs that sIsMixNeeded accepts, because a null
 * table is taken to mean exactly two source channels.
 */
#include "CMixerAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CChannelRemapperAudioMPU.h"
#include "CMPUSupport.h"

namespace {

// Bytes of each input buffer of the work block.
constexpr UInt32 kBufferBytes = 8192;
// -3 dB, ITU-R BS.775's weight of the centre and the surrounds in a stereo downmix.
constexpr Float32 kDownmixWeight = 0.70710678f;

// Indexes into the speaker table, whose entries are buffer numbers. The order here must match the
// table's, or channels would be swapped in the mix.
enum ESpeaker : UInt32 { kLeft, kRight, kCentre, kLeftSurround, kRightSurround };

// The passes cost about what copying the block does, so they get the wider vector unit where the processor has
// one.
__attribute__((target_clones("avx2", "default"))) void sMixStereo(const Float32* __restrict left,
                                                                   const Float32* __restrict right,
                                                                   Float32* __restrict mono, UInt32 frames)
{
    for (UInt32 frame = 0; frame < frames; frame++)
        mono[frame] = (left[frame] + right[frame]) * 0.5f;
}

// Into left and right, or with right null the mean of both into left.
__attribute__((target_clones("avx2", "default"))) void sMixFiveOne(
        const Float32* __restrict l, const Float32* __restrict r, const Float32* __restrict c,
        const Float32* __restrict ls, const Float32* __restrict rs, Float32* __restrict left,
        Float32* __restrict right, UInt32 frames)
{
    // With 1.0 in all five inputs each side becomes 1 + 0.7071 + 0.7071 = 2.4142, and the mono
    // mean is 2.4142 too. The outputs are declared restrict, so they must not overlap the inputs.
    for (UInt32 frame = 0; frame < frames; frame++) {
        Float32 mixedLeft = l[frame] + (kDownmixWeight * c[frame]) + (kDownmixWeight * ls[frame]);
        Float32 mixedRight = r[frame] + (kDownmixWeight * c[frame]) + (kDownmixWeight * rs[frame]);
        if (right == nullptr)
            left[frame] = (mixedLeft + mixedRight) * 0.5f;
        else {
            left[frame] = mixedLeft;
            right[frame] = mixedRight;
        }
    }
}

const Float32* sSamples(const CAudioDataArray& block, UInt32 index)
{
    // Fetched anew for each read, since a lent block can have its samples at another address. The
    // pointer is const because lent samples belong to the source.
    return static_cast<const Float32*>(block.getAudioData(index)->getBytes());
}

}

struct CMixerAudioMPUInternals {
    CMixerAudioMPUInternals(UInt16 sourceChannels, UInt16 destinationChannels) :
        mSpeakers(CChannelRemapperAudioMPU::sGetSpeakerBuffers(
                CChannelRemapperAudioMPU::sResolveUnorderedSix(sourceChannels))),
        mWorkBlock(CAudioTrackMediaInfo::sGetChannelCount(sourceChannels),
                   kBufferBytes * CAudioTrackMediaInfo::sGetChannelCount(sourceChannels)),
        mInputFormat(nullptr), mOutputFormat(nullptr)
    {
        // The two formats differ in their channel count only, so the mix never converts sample
        // type or layout.
        CMPUSupport::setAudioFormat(mInputFormat, 'fPCM', 32, -10.0f,
                                    CAudioTrackMediaInfo::sGetChannelCount(sourceChannels), false);
        CMPUSupport::setAudioFormat(mOutputFormat, 'fPCM', 32, -10.0f,
                                    CAudioTrackMediaInfo::sGetChannelCount(destinationChannels), false);
    }

    // The buffers of the 5.1 speakers, or null for stereo.
    const UInt8* mSpeakers;
    // One buffer per source channel: six channels take 6 * 8192 = 49152 bytes, and each buffer
    // holds 8192 / 4 = 2048 Float32 frames.
    CAudioDataArray mWorkBlock;
    CAudioTrackMediaInfo mInputFormat;
    CAudioTrackMediaInfo mOutputFormat;
};

// A source holding its samples in memory may lend them, so that the mix reads them where they are.
CMixerAudioMPU::CMixerAudioMPU(UInt16 sourceChannels, UInt16 destinationChannels) :
    CAudioMPU(1, 1), mInternals(new CMixerAudioMPUInternals(sourceChannels, destinationChannels))
{
    mInternals->mWorkBlock.offerLoans(static_cast<const CMPU*>(this));
}

CMixerAudioMPU::~CMixerAudioMPU()
{
    delete mInternals;
}

bool CMixerAudioMPU::sIsMixNeeded(UInt16 sourceChannels, UInt16 destinationChannels)
{
    UInt16 destinationCount = CAudioTrackMediaInfo::sGetChannelCount(destinationChannels);
    // Two channels are settled here, without the speaker table: stereo to mono is a mix, stereo to
    // stereo is not. Other sources need a known speaker order, resolved just as the constructor
    // does it, so that both agree.
    if (CAudioTrackMediaInfo::sGetChannelCount(sourceChannels) == 2)
        return destinationCount == 1;

    return ((destinationCount == 1) || (destinationCount == 2)) &&
           (CChannelRemapperAudioMPU::sGetSpeakerBuffers(
                    CChannelRemapperAudioMPU::sResolveUnorderedSix(sourceChannels)) != nullptr);
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mInputFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mOutputFormat);
}

void CMixerAudioMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackInFormat(input, info);
    // The getters hand out pointers to these members, so the copy makes later callers see the
    // chosen format.
    mInternals->mInputFormat = info;
}

void CMixerAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mOutputFormat = info;
}

void CMixerAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Mixer Audio MPU (") + CString(mInternals->mInputFormat.getChannelCount()) +
                                    CString(" to ") + CString(mInternals->mOutputFormat.getChannelCount()) +
                                    CString(" channels)"));
}

SError CMixerAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    CAudioDataArray& work = mInternals->mWorkBlock;
    // The request goes to the source unchanged, as one input frame gives one output frame. On an
    // error the output buffers have not been touched yet.
    SError error = readAudioDataFromSource(0, work, info, request);
    if (error != kNoError)
        return error;

    const CAudioData& first = *work.getAudioData(0);
    UInt32 frames = first.getFrameCount();
    CAudioData& leftBlock = *buffers.getAudioData(0);
    // Input and output buffers each hold one Float32 channel, so the counts of the first input
    // buffer fit every output buffer as they are.
    leftBlock.takeCountsOf(first);
    auto* left = static_cast<Float32*>(leftBlock.getBytes());
    const UInt8* speakers = mInternals->mSpeakers;
    if (speakers == nullptr)
        sMixStereo(sSamples(work, 0), sSamples(work, 1), left, frames);
    else {
        Float32* right = nullptr;
        // The number of buffers handed in decides between stereo and mono here. With one buffer,
        // right stays null and sMixFiveOne writes the mean.
        if (buffers.getAudioDataCount() >= 2) {
            CAudioData& rightBlock = *buffers.getAudioData(1);
            rightBlock.takeCountsOf(first);
            right = static_cast<Float32*>(rightBlock.getBytes());
        }
        sMixFiveOne(sSamples(work, speakers[kLeft]), sSamples(work, speakers[kRight]),
                    sSamples(work, speakers[kCentre]), sSamples(work, speakers[kLeftSurround]),
                    sSamples(work, speakers[kRightSurround]), left, right, frames);
    }
    // Mixing neither adds nor drops frames, so the block keeps its source time.
    buffers.getTimeInfo() = work.getTimeInfo();

    return kNoError;
}
