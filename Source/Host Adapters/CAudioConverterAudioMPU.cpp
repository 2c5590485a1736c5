/*
 * Converts PCM blocks by letting the platform converter pull its input from the unit's source. A
 * reader calls readAudioData, which points the converter at the caller's blocks and starts a fill;
 * the fill calls sInputProc as often as it needs input, and that pulls one source block at a time.
 * The internals carry the state between the two: the pending request, the source's error and the
 * running frame totals used to trim the output. A successful setup must come before any read,
 * since it makes the converter, the buffers and the track formats.
 */
#include "CAudioConverterAudioMPU.h"

#include "CAudioConverter.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CConverterAudioMPU.h"
#include "CCoreAudioServices.h"
#include "CLogServices.h"

#include <memory>

using Host::CAudioBufferListStorage;
using Host::CAudioConverter;
using Host::SAudioBufferList;
using Host::SAudioStreamBasicDescription;
using Host::SAudioStreamPacketDescription;

namespace {

constexpr UInt32 kInputBytes = 16384;

// The flag marks the non-interleaved case, so a clear flag means interleaved.
bool sIsInterleaved(const SAudioStreamBasicDescription& description)
{
    return (description.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved) == 0;
}

// Interleaved channels share one buffer; otherwise each channel has its own, so stereo needs two.
UInt32 sGetBufferCount(const SAudioStreamBasicDescription& description)
{
    return sIsInterleaved(description) ? 1 : description.mChannelsPerFrame;
}

bool sIsOffsetBinary8(const CAudioTrackMediaInfo& format)
{
    return format.isOffsetBinary() && (format.getBitDepth() == 8);
}

// On failure the unit is freed here and the caller gets null with the error; on success the caller
// owns the unit.
CAudioMPU* sMakeConverter(const CAudioTrackMediaInfo& sourceFormat, const CAudioTrackMediaInfo& destinationFormat,
                          SError& error)
{
    auto converter = std::make_unique<CAudioConverterAudioMPU>();
    error = converter->setup(sourceFormat, destinationFormat);
    return (error == kNoError) ? converter.release() : nullptr;
}

// Every pipeline's format converter is this unit.
const bool sIsConverterRegistered = (CConverterAudioMPU::setConverterMaker(sMakeConverter), true);

}

// The state behind the unit, reached from the converter's callback through the user data pointer.
struct CAudioConverterAudioMPUInternals {
    explicit CAudioConverterAudioMPUInternals(CAudioConverterAudioMPU& owner) : mOwner(owner) {}
    ~CAudioConverterAudioMPUInternals() { delete mConverter; }

    static SInt32 sInputProc(CAudioConverter* converter, UInt32* packetCount, SAudioBufferList* data,
                             SAudioStreamPacketDescription** descriptions, void* userData);

    // One block from the source into the input buffers, with the request stored; later pulls continue.
    SError pullBlock()
    {
        SMPUReadInfo pulled;
        SMPUReadRequest request{mRequestMode, mRequestTime};
        SError error = mOwner.readAudioDataFromSource(mTrackIndex, *mInputBuffers, pulled, request);
        // A seek goes out with the first pull of a read only; one fill may pull several times, and
        // repeating the seek would fetch the same block again.
        mRequestMode = SMPUReadRequest::kModeContinue;
        if (pulled.mTime.getSecondCount() > 0.0f) {
            // The first positive time replaces a zero total, and later ones add to it, so one read
            // reports the time of all its pulls.
            if (mSourceReadInfo.mTime.getSecondCount() == 0.0f)
                mSourceReadInfo.mTime = pulled.mTime;
            else
                mSourceReadInfo.mTime += pulled.mTime;
        }
        // Unlike the time, this is the count of the latest pull alone.
        mSourceReadInfo.mDeliveredFrameCount = pulled.mDeliveredFrameCount;
        return error;
    }

    // The frames the input read so far stands for at the output rate, rounded to nearest.
    UInt64 getExpectedOutputFrames() const
    {
        // Equal rates skip the floating-point step and stay exact. From 44100 to 48000, 1000 input
        // frames give 1088.4, so 1088.
        Float64 inputRate = mOwner.getAudioTrackInFormat(0)->getSampleRate(false);
        Float64 outputRate = mOwner.getAudioTrackOutFormat(0)->getSampleRate(false);
        if (inputRate == outputRate)
            return mInputFramesRead;

        return (UInt64) ((outputRate * (Float64) mInputFramesRead / inputRate) + 0.5);
    }

    CAudioConverterAudioMPU& mOwner;
    std::unique_ptr<CAudioBufferListStorage> mOutputList;
    // Owned, and null until setup has made it.
    CAudioConverter* mConverter = nullptr;
    // The output layout as the converter reports it, which sets the buffer count and packet size.
    SAudioStreamBasicDescription mDestination{};
    // Cleared when the source reports its end; from then on the source is not asked again until
    // reset.
    bool mSourceHasMore = true;
    bool mSourceIsOffsetBinary = false;
    std::unique_ptr<CAudioDataArray> mInputBuffers;
    // The time of the first frame of the next block to deliver.
    CTimeInfo mOutputPosition;
    SMPUReadInfo mSourceReadInfo;
    SInt32 mRequestMode = SMPUReadRequest::kModeContinue;
    CTimeInfo mRequestTime;
    // 64 bits, so that streams of more than 2^32 frames are neither cut short nor left untrimmed.
    UInt64 mInputFramesRead = 0;
    UInt64 mOutputFramesDelivered = 0;
    UInt32 mTrackIndex = 0;
    // A source error of the current read, handed back as it came rather than through the converter's status.
    SError mSourceError = kNoError;
};

// The converter's request for input. At the end of the source it returns status 0 with cleared
// buffers, while a source error returns at once with a non-zero status and no packets.
SInt32 CAudioConverterAudioMPUInternals::sInputProc(CAudioConverter* converter, UInt32* packetCount,
                                                    SAudioBufferList* data, SAudioStreamPacketDescription** descriptions,
                                                    void* userData)
{
    CAudioConverterAudioMPUInternals& internals = *static_cast<CAudioConverterAudioMPUInternals*>(userData);
    CAudioDataArray& input = *internals.mInputBuffers;
    if (internals.mSourceHasMore) {
        SError error = internals.pullBlock();
        if (error == kEndOfDataError) {
            input.clear();
            internals.mSourceHasMore = false;
        } else if (error != kNoError) {
            input.clear();
            internals.mSourceError = error;
            *packetCount = 0;
            // The status must not be 0, which would read as success, so an error whose code is 0
            // becomes kStatusFailed. The reader gets the error itself from mSourceError.
            return (getErrorCode(error) != 0) ? (SInt32) getErrorCode(error) : CAudioConverter::kStatusFailed;
        } else {
            // Offset binary has its midpoint at 0x80; flipping the top bit makes that 0x00, the
            // midpoint of signed samples.
            if (internals.mSourceIsOffsetBinary)
                input.flipSignBit8();
            // Only the first buffer is counted, since separate channel buffers hold the same
            // frames side by side.
            internals.mInputFramesRead += input.getAudioData(0)->getFrameCount();
        }
    } else
        input.clear();

    for (UInt32 index = 0; index < input.getAudioDataCount(); index++) {
        CAudioData& block = *input.getAudioData(index);
        // The converter gets pointers into the input buffers, not copies, so their contents have
        // to stay as they are until the next pull.
        data->mBuffers[index].mData = block.getBytes();
        data->mBuffers[index].mDataByteSize = block.getUsedByteCount();
    }
    *packetCount = input.getAudioData(0)->getPacketCount();
    if (descriptions != nullptr)
        *descriptions = nullptr;
    return 0;
}

CAudioConverterAudioMPU::CAudioConverterAudioMPU() :
    CAudioMPU(1, 1), mInternals(new CAudioConverterAudioMPUInternals(*this))
{
}

CAudioConverterAudioMPU::~CAudioConverterAudioMPU()
{
    delete mInternals;
}

SError CAudioConverterAudioMPU::setup(const CAudioTrackMediaInfo& sourceFormat,
                                      const CAudioTrackMediaInfo& destinationFormat)
{
    CAudioConverterAudioMPUInternals& internals = *mInternals;
    SAudioStreamBasicDescription source =
            CCoreAudioServices::makeLinearPCMDescription(sourceFormat, sourceFormat.getCodecTypeID() == 'fPCM');
    SAudioStreamBasicDescription destination = CCoreAudioServices::makeLinearPCMDescription(
            destinationFormat, destinationFormat.getCodecTypeID() == 'fPCM');
    internals.mSourceIsOffsetBinary = sIsOffsetBinary8(sourceFormat);
    SInt32 status = CAudioConverter::create(source, destination, nullptr, &internals.mConverter);
    if (status != 0) {
        CCoreAudioServices::logStreamDescriptions(source, destination);
        return makeOSStatusError(status);
    }

    // Preset with the requested format, so that a failed query is only logged and setup goes on
    // with that.
    internals.mDestination = destination;
    UInt32 size = sizeof(SAudioStreamBasicDescription);
    status = internals.mConverter->getProperty('acod', &size, &internals.mDestination);
    if (status != 0)
        LogErrorCode(makeOSStatusError(status), CString("getting updated output description"));
    if (source.mSampleRate != destination.mSampleRate) {
        UInt32 quality = 127;
        status = internals.mConverter->setProperty('srcq', sizeof(quality), &quality);
        if (status != 0)
            LogErrorCode(makeOSStatusError(status), CString("setting converter quality"));
    }
    // Each map entry names the input channel for one output channel, so {0, 0} sends the mono
    // channel to both sides. Unlike the quality setting, a failure here ends setup.
    if ((source.mChannelsPerFrame == 1) && (destination.mChannelsPerFrame == 2)) {
        SInt32 channelMap[2] = {0, 0};
        status = internals.mConverter->setProperty('chmp', sizeof(channelMap), channelMap);
        if (status != 0) {
            LogErrorCode(makeOSStatusError(status), CString("setting channel map"));
            return makeOSStatusError(status);
        }
    }

    internals.mInputBuffers = std::make_unique<CAudioDataArray>(sGetBufferCount(source), kInputBytes);
    UInt32 outputBufferCount = sGetBufferCount(internals.mDestination);
    internals.mOutputList = std::make_unique<CAudioBufferListStorage>(outputBufferCount);
    // A single buffer carries all the channels: interleaved stereo is one buffer of 2, separate
    // stereo is two buffers of 1.
    for (UInt32 index = 0; index < outputBufferCount; index++)
        internals.mOutputList->get()->mBuffers[index].mNumberChannels =
                (outputBufferCount == 1) ? internals.mDestination.mChannelsPerFrame : 1;
    internals.mOutputPosition = CTimeInfo(CTimeInfo::kFormatSamples, 0, destinationFormat.getSampleRate(false));
    // The formats are stored last, after every step that can fail; reading and logging take the
    // rates and descriptions from them.
    setAudioTrackInFormat(0, sourceFormat);
    setAudioTrackOutFormat(0, destinationFormat);
    return kNoError;
}

void CAudioConverterAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Converter:"));
    logIndentedLine(indent + 1, CString("Input Format: ") +
                                        getAudioTrackInFormat(0)->getFormatDescription(true, true, true, true, true,
                                                                                       true));
    logIndentedLine(indent + 1, CString("Output Format: ") +
                                        getAudioTrackOutFormat(0)->getFormatDescription(true, true, true, true, true,
                                                                                        true));
}

// Fills the caller's blocks with one converter run, trims the result to the expected length, then
// stamps it with its position. Frames converted before an error are delivered together with that
// error.
SError CAudioConverterAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                              const SMPUReadRequest& request)
{
    CAudioConverterAudioMPUInternals& internals = *mInternals;
    internals.mTrackIndex = output;
    internals.mRequestMode = request.mMode;
    internals.mRequestTime = request.mTime;
    // The requested time is restated at the output rate, because the position advances in output
    // frames.
    if (request.mMode == SMPUReadRequest::kModeSeek) {
        internals.mOutputPosition = request.mTime;
        internals.mOutputPosition.setSampleRate(getAudioTrackOutFormat(0)->getSampleRate(false));
    }

    UInt32 bytesPerPacket = internals.mDestination.mBytesPerPacket;
    // The first block's capacity sets the request for all of them, so the others must be at least
    // as large. With 4-byte packets, 16384 bytes make 4096 packets.
    UInt32 packets = buffers.getAudioData(0)->getByteCapacity() / bytesPerPacket;
    SAudioBufferList& list = *internals.mOutputList->get();
    for (UInt32 index = 0; index < list.mNumberBuffers; index++) {
        CAudioData* block = (index < buffers.getAudioDataCount()) ? buffers.getAudioData(index) : nullptr;
        list.mBuffers[index].mData = (block != nullptr) ? block->getBytes() : nullptr;
        list.mBuffers[index].mDataByteSize = (block != nullptr) ? block->getByteCapacity() : 0;
    }

    internals.mSourceReadInfo = info;
    // Cleared for each read, so that an earlier error is not reported again.
    internals.mSourceError = kNoError;
    // packets goes in as the room available and comes back as the number produced.
    SInt32 status =
            internals.mConverter->fill(CAudioConverterAudioMPUInternals::sInputProc, mInternals, &packets, &list,
                                       nullptr);
    info = internals.mSourceReadInfo;
    SError result = (internals.mSourceError != kNoError) ? internals.mSourceError
                    : (status != 0)                      ? makeOSStatusError(status)
                                                         : kNoError;

    // What the converter gives past the scaled input length is the tail of its filter: dropped.
    UInt64 expected = internals.getExpectedOutputFrames();
    UInt64 delivered = internals.mOutputFramesDelivered;
    // With 1088 frames expected, 1024 delivered and 100 produced, 64 are kept. The inner test
    // keeps the unsigned difference from wrapping once delivered has reached expected.
    UInt32 frames = (delivered + packets <= expected) ? packets : (UInt32) ((expected > delivered) ? expected - delivered : 0);
    internals.mOutputFramesDelivered += frames;
    for (UInt32 index = 0; (index < list.mNumberBuffers) && (index < buffers.getAudioDataCount()); index++) {
        CAudioData& block = *buffers.getAudioData(index);
        block.setUsedByteCount(frames * bytesPerPacket);
        block.setFrameCount(frames);
        block.setPacketCount(frames);
    }
    // The block gets the position before it advances: after a first block of 4096 frames from 0,
    // the next is stamped 4096.
    buffers.getTimeInfo() = internals.mOutputPosition;
    internals.mOutputPosition.addSampleCount(frames);

    // Nothing produced means the end only if the source has ended; otherwise the reader gets
    // kNoError and may ask again. A block trimmed to 0 frames does not count as this case, as the
    // test is on packets.
    if (packets == 0)
        return (result != kNoError) ? result : (internals.mSourceHasMore ? kNoError : kEndOfDataError);
    // Undoes for the output what sInputProc does for the input.
    if (sIsOffsetBinary8(*getAudioTrackOutFormat(0)))
        buffers.flipSignBit8();
    return result;
}

void CAudioConverterAudioMPU::reset()
{
    if (mInternals->mConverter == nullptr)
        return;

    // A converter that has been told its input is over needs a reset before it takes more, and the
    // flag must be set again with it so that sInputProc goes back to the source.
    mInternals->mConverter->reset();
    mInternals->mSourceHasMore = true;
}

// The totals only steer the trimming. At equal rates, with both set to 5000000000, a read that
// pulls and produces 4096 frames expects 5000004096 and keeps them all.
void CAudioConverterAudioMPU::setFrameCounts(UInt64 inputFramesRead, UInt64 outputFramesDelivered)
{
    mInternals->mInputFramesRead = inputFramesRead;
    mInternals->mOutputFramesDelivered = outputFramesDelivered;
}
