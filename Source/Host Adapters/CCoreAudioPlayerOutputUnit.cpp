/*
 * Plays the pipeline's audio on an output device through a ring buffer that a reader thread fills
 * and the device's render callback empties. The calling thread steers both through atomics, mainly
 * the player state: frames leave the ring only while it is playing, and silence goes out
 * otherwise. setup opens the output, setAudioTrackInFormat then builds the gains and the reader,
 * and only after that can a range be set or playing start. Moving the play head holds the output,
 * waits for the callback to release its block and for the reader to rest, and only then touches
 * the ring or the pipeline.
 */
#include "CCoreAudioPlayerOutputUnit.h"

#include "Assertions.h"
#include "CAudioConverter.h"
#include "CAudioOutput.h"
#include "CAudioTrackMediaInfo.h"
#include "CCoreAudioPlayerReaderThread.h"
#include "CLogServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using Host::CAudioConverter;
using Host::CAudioOutput;
using Host::SAudioBufferList;
using Host::SAudioStreamBasicDescription;

const SFloat64Pref CCoreAudioPlayerOutputUnit::kReadAheadBufferTimePref(
        "coreAudioPlayerOutputUnitReadAheadBufferTimeSecs", 0.25);

// Shared by the calling thread and the audio thread. The atomics are what both use while the
// output runs; the plain fields are written by the calling thread alone, and those the callback
// reads (reader, gain count) have to be settled before the output starts.
struct CCoreAudioPlayerOutputUnitInternals {
    const CCoreAudioPlayerOutputUnit* mOwner = nullptr;
    CAudioOutput* mOutput = nullptr;
    SAudioStreamBasicDescription mInputFormat{};
    SAudioStreamBasicDescription mOutputFormat{};
    // These three record how far setup and startPlaying came, so that the destructor undoes just
    // the steps that succeeded.
    bool mIsCreated = false;
    bool mIsInitialized = false;
    bool mIsStarted = false;
    // Set by a read that finds the end flag and gets no frames, so not yet by the read that takes
    // the last ones.
    std::atomic<bool> mIsEndReached{false};
    // Sample frames of the input rate; the range end is the duration from setup.
    std::atomic<UInt64> mRangeStart{0};
    CTimeInfo mDuration;
    // Counts frames as they are handed to the output, and is stored anew by a seek or a loop.
    std::atomic<UInt64> mPlayHead{0};
    std::atomic<UInt32> mState{CCoreAudioPlayerOutputUnit::kPlayerStateStopped};
    UInt32 mSavedState = CCoreAudioPlayerOutputUnit::kPlayerStateStopped;
    // 1 while the render callback runs. Whoever frees or resets what the callback uses first
    // changes the state, then waits for 0.
    std::atomic<UInt32> mInCallback{0};
    std::unique_ptr<std::atomic<Float32>[]> mGains;
    UInt32 mGainCount = 0;
    // Frames of the block the output still holds inside the ring. They count as stored until the
    // next render call releases them.
    std::atomic<SInt64> mPendingFrames{0};
    std::atomic<UInt64> mUnderrunCount{0};
    // Set by the first frames played since the reader was set running: a short read before it is the start.
    std::atomic<bool> mHasPlayed{false};
    // What setAudioTrackInFormat could not do, answered by startPlaying.
    SError mFormatError = kNoError;
    CCoreAudioPlayerReaderThread* mReader = nullptr;
};

namespace {

// Registered during static initialization: the comma expression below runs setUnitMaker and leaves
// true as the constant's value.
CPlayerOutputUnit* sMakeUnit()
{
    return new CCoreAudioPlayerOutputUnit;
}

// Every player plays through this unit.
const bool sIsUnitRegistered = (CPlayerOutputUnit::setUnitMaker(sMakeUnit), true);

// After the state became held: a render call that began before may still be reading the ring, and the block it
// hands out is released by the next one. The flag and the state are stored and loaded in one order on both sides
// (sequentially consistent), so either this sees the call inside, or the call sees the held state.
void sWaitForReleasedBlock(const CCoreAudioPlayerOutputUnitInternals& internals)
{
    // The wait for pending frames needs one more render call. canRenderSlice therefore answers
    // true in the held state as long as a block is pending; without that this loop would not end.
    while ((internals.mInCallback.load() != 0) || (internals.mPendingFrames.load(std::memory_order_acquire) > 0))
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The reader thread pulls the pipeline while it runs: it empties its ring and rests before this thread resets the
// pipeline or reads from it.
void sIdleReader(const CCoreAudioPlayerOutputUnitInternals& internals)
{
    CCoreAudioPlayerReaderThread& reader = *internals.mReader;
    if (reader.getState() == CCoreAudioPlayerReaderThread::kReaderStateIdle)
        return;
    // The request is stored before the signal, so that the woken reader finds it. Only the
    // reader's own move to idle ends the wait, and in this class just startPlaying and
    // finishPlaybackHeadMove set it running again.
    reader.setState(CCoreAudioPlayerReaderThread::kReaderStateResetRequested);
    reader.signal();
    while (reader.getState() != CCoreAudioPlayerReaderThread::kReaderStateIdle)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// Scales the samples in place. One buffer is taken as interleaved: with two channels, index 5 is
// frame 2, channel 1 and gets gain 1. With several buffers each holds one channel, so there must
// not be more buffers than gains.
void sApplyGains(const CCoreAudioPlayerOutputUnitInternals& internals, UInt32 frames, SAudioBufferList* data)
{
    UInt32 channels = internals.mGainCount;
    if (data->mNumberBuffers == 1) {
        Float32* samples = static_cast<Float32*>(data->mBuffers[0].mData);
        for (UInt32 index = 0; index < frames * channels; index++)
            samples[index] *= internals.mGains[index % channels].load(std::memory_order_relaxed);
        return;
    }
    for (UInt32 buffer = 0; buffer < data->mNumberBuffers; buffer++) {
        Float32* samples = static_cast<Float32*>(data->mBuffers[buffer].mData);
        Float32 gain = internals.mGains[buffer].load(std::memory_order_relaxed);
        for (UInt32 index = 0; index < frames; index++)
            samples[index] *= gain;
    }
}

// On the audio thread. Real-time safe: no locks, no allocation, no logging, no waits.
SInt32 sRenderCallback(void* context, UInt32* actionFlags, UInt32 frameCount, SAudioBufferList* data)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *static_cast<CCoreAudioPlayerOutputUnitInternals*>(context);
    // Stored before the state is loaded below; the other way round, a thread that holds the player
    // could see no call inside while this one still goes on to read the ring.
    internals.mInCallback.store(1);
    AudioRingBufferInfo* ring = internals.mReader->getRingBuffer();
    // The block handed out last time is released whatever the state.
    if (internals.mPendingFrames.load(std::memory_order_acquire) > 0) {
        // Has to come before the next read. Done even when held, because a seek waits for this
        // release before it resets the ring.
        AudioRingBufferDidRead(ring);
        internals.mPendingFrames.store(0, std::memory_order_release);
    }

    if (internals.mState.load() == CCoreAudioPlayerOutputUnit::kPlayerStatePlaying) {
        internals.mReader->signalIfSleeping();
        UInt32 flags = 0;
        UInt32 framesRead = 0;
        AudioRingBufferRead(ring, frameCount, data, &flags, &framesRead);
        // A short read moves the head only by what it got: 300 frames of a slice of 512 add 300.
        internals.mPlayHead.fetch_add(framesRead, std::memory_order_acq_rel);
        internals.mPendingFrames.store(framesRead, std::memory_order_release);
        // Comes after the addition and replaces its result: with a range start of 44100 the head
        // is 44100 after a flagged read, however many frames were read.
        if ((flags & kAudioRingBufferFlagLoopStart) != 0)
            internals.mPlayHead.store(internals.mRangeStart.load(std::memory_order_acquire), std::memory_order_release);
        if (((flags & kAudioRingBufferFlagEnd) != 0) && (framesRead == 0))
            internals.mIsEndReached.store(true, std::memory_order_release);
        // Snippets played during a head move come from a resting reader, so running short there is
        // expected and must not count as an underrun.
        bool isFilling = internals.mReader->getState() == CCoreAudioPlayerReaderThread::kReaderStateRunning;
        if (isFilling && (framesRead > 0))
            internals.mHasPlayed.store(true, std::memory_order_relaxed);
        // Counts slices, not frames: 300 frames for a slice of 512 add one. Short reads at the end
        // or before the first frames of a run are left out.
        if ((framesRead < frameCount) && isFilling && (ring->endFlag.load(std::memory_order_acquire) == 0) &&
            internals.mHasPlayed.load(std::memory_order_relaxed))
            internals.mUnderrunCount.fetch_add(1, std::memory_order_relaxed);
        sApplyGains(internals, frameCount, data);
    } else {
        *actionFlags |= CAudioOutput::kActionOutputIsSilence;
        for (UInt32 index = 0; index < data->mNumberBuffers; index++)
            memset(data->mBuffers[index].mData, 0, data->mBuffers[index].mDataByteSize);
    }
    // Last, after the final use of the ring and the gains: the destructor frees both once it sees
    // 0.
    internals.mInCallback.store(0, std::memory_order_release);
    return 0;
}

bool sIsReadyForSlice(void* context, UInt32 frameCount)
{
    return static_cast<CCoreAudioPlayerOutputUnitInternals*>(context)->mOwner->canRenderSlice(frameCount);
}

// A time as sample frames of the rate.
UInt64 sGetFrames(const CTimeInfo& time, Float64 rate)
{
    // A sample count is scaled directly instead of by way of seconds, which keeps long times
    // exact: 1001 samples at 48000 become 919.67 and so 920 frames at 44100.
    if ((time.getType() == CTimeInfo::kTypeSamples) && (time.getSampleRate() > 0))
        return (UInt64) ((((long double) time.getSampleCount()) * rate / time.getSampleRate()) + 0.5L);
    return (UInt64) ((time.getSecondCount() * rate) + 0.5);
}

// The one format the unit accepts, shared by every unit of a thread and refreshed on each call.
CAudioTrackMediaInfo& sSharedInFormat()
{
    static thread_local CAudioTrackMediaInfo format(nullptr);
    return format;
}

}

CCoreAudioPlayerOutputUnit::CCoreAudioPlayerOutputUnit() :
    mInternals(new CCoreAudioPlayerOutputUnitInternals)
{
    mInternals->mOwner = this;
}

// The order matters: the output stops first, then the last render call is waited for, and only
// then go the output, the reader whose ring the callback reads, and the fields themselves.
CCoreAudioPlayerOutputUnit::~CCoreAudioPlayerOutputUnit()
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    if (internals.mIsStarted)
        internals.mOutput->stop();
    internals.mState.store(kPlayerStateStopped);
    while (internals.mInCallback.load(std::memory_order_acquire) != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (internals.mIsInitialized)
        internals.mOutput->uninitialize();
    if (internals.mIsCreated)
        delete internals.mOutput;
    delete internals.mReader;
    delete mInternals;
}

SError CCoreAudioPlayerOutputUnit::setup(const CTimeInfo& duration)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    internals.mDuration = duration;

    // The null output is the fallback where there is no default one.
    UInt32 kind = CAudioOutput::hasKind(CAudioOutput::kKindDefault) ? (UInt32) CAudioOutput::kKindDefault
                  : CAudioOutput::hasKind(CAudioOutput::kKindNull)  ? (UInt32) CAudioOutput::kKindNull
                                                                    : 0;
    if (kind == 0) {
        AssertNotNil(internals.mOutput);
        return kParameterError;
    }
    SInt32 status = CAudioOutput::create(kind, &internals.mOutput);
    if (status != 0) {
        LogErrorCode(makeOSStatusError(status), CString("opening component"));
        return makeOSStatusError(status);
    }
    // Set only after create succeeded; until then the destructor leaves mOutput alone.
    internals.mIsCreated = true;
    status = internals.mOutput->initialize();
    if (status != 0) {
        LogErrorCode(makeOSStatusError(status), CString("initializing output unit"));
        return makeOSStatusError(status);
    }
    internals.mIsInitialized = true;
    internals.mOutputFormat = internals.mOutput->getOutputFormat();
    return kNoError;
}

// Offers the output's own format, so setup has to come first. The pointer leads to the thread's
// shared format, which the next call on this thread overwrites, for another unit too.
TPtrArray<CAudioTrackMediaInfo*> CCoreAudioPlayerOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    const SAudioStreamBasicDescription& device = mInternals->mOutputFormat;
    CAudioTrackMediaInfo& format = sSharedInFormat();
    format.setCodecTypeID(((device.mFormatFlags & CAudioConverter::kFormatFlagIsFloat) != 0) ? 'fPCM' : 'NONE');
    format.setBitDepth((UInt8) device.mBitsPerChannel);
    format.setSampleRate((Float32) device.mSampleRate);
    format.setChannels((UInt16) device.mChannelsPerFrame);
    format.setBigEndian((device.mFormatFlags & CAudioConverter::kFormatFlagIsBigEndian) != 0);
    format.setInterleaved((device.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved) == 0);
    return TPtrArray<CAudioTrackMediaInfo*>(&format);
}

// Needs the output and the duration from setup. It replaces the gains and the reader, which the
// render callback uses without a lock, so the output must not be running. Gains set earlier go
// back to 1.
void CCoreAudioPlayerOutputUnit::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CAudioOutputUnitMPU::setAudioTrackInFormat(input, info);
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mOutput);
    UInt32 bits = info.getBitDepth();
    UInt32 channels = info.getChannelCount();
    bool interleaved = info.isInterleaved();
    UInt32 flags = ((info.getCodecTypeID() == 'fPCM') ? (UInt32) CAudioConverter::kFormatFlagIsFloat
                                                      : (UInt32) CAudioConverter::kFormatFlagIsSignedInteger) |
                   CAudioConverter::kFormatFlagIsPacked |
                   (info.isBigEndian() ? (UInt32) CAudioConverter::kFormatFlagIsBigEndian : 0) |
                   (interleaved ? 0 : (UInt32) CAudioConverter::kFormatFlagIsNonInterleaved);
    // Without interleaving a frame is counted per buffer: stereo with 32 bits has 8 bytes
    // interleaved, but 4 in each of two buffers.
    UInt32 bytesPerFrame = (bits / 8) * (interleaved ? channels : 1);
    Float64 rate = info.getSampleRate(false);
    // Linear PCM has one frame per packet, hence the same byte count for both.
    internals.mInputFormat = {rate, CAudioConverter::kFormatLinearPCM, flags, bytesPerFrame, 1, bytesPerFrame,
                              channels, bits, 0};
    SInt32 status = internals.mOutput->setInputFormat(internals.mInputFormat);
    if (status != 0) {
        // The base's signature has no result: startPlaying answers the failure.
        internals.mFormatError = makeOSStatusError(status);
        LogErrorCode(internals.mFormatError, CString("setting output unit input format"));
        return;
    }
    internals.mFormatError = kNoError;
    internals.mOutput->setRenderCallback(sRenderCallback, &internals);
    internals.mOutput->setReadyCallback(sIsReadyForSlice);

    // The new atomics hold no usable values until the loop stores a gain of 1, which leaves
    // samples unchanged.
    internals.mGains.reset(new std::atomic<Float32>[channels]);
    for (UInt32 channel = 0; channel < channels; channel++)
        internals.mGains[channel].store(1.0f);
    internals.mGainCount = channels;

    UInt32 maxFrames = internals.mOutput->getMaximumFramesPerSlice();
    delete internals.mReader;
    // The range runs from 0 to the whole duration until setPlayRange narrows it. The last argument
    // is the byte size of the largest slice the output asks for, per buffer when not interleaved.
    internals.mReader = new CCoreAudioPlayerReaderThread(*this, internals.mInputFormat, 0,
                                                         sGetFrames(internals.mDuration, rate),
                                                         bytesPerFrame * maxFrames);
    internals.mReader->setExtendedPolicy(0);
    internals.mReader->setPrecedencePolicy(63);
    // A reader that fails to start is kept as the format error too, so startPlaying refuses to
    // play.
    internals.mFormatError = internals.mReader->start();
    internals.mRangeStart.store(0);
    internals.mPlayHead.store(0);
}

// The reader takes the end as a frame position: a start of 2 s and a length of 3 s at 48000 give
// 96000 and 240000. The start is also kept here because the callback puts the head back to it on a
// loop.
void CCoreAudioPlayerOutputUnit::setPlayRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mReader);
    Float64 rate = internals.mInputFormat.mSampleRate;
    UInt64 startFrame = sGetFrames(start, rate);
    internals.mRangeStart.store(startFrame);
    internals.mReader->setRange(startFrame, startFrame + sGetFrames(length, rate));
    setPlaybackHead(start, playNow);
}

void CCoreAudioPlayerOutputUnit::setLooping(bool looping)
{
    AssertNotNil(mInternals->mReader);
    // A play count of 0 stands for looping, 1 for a single pass.
    mInternals->mReader->setPlayCount(looping ? 0 : 1);
}

// Started held, the output gets silence while the reader already fills the ring, so resume finds
// frames waiting.
SError CCoreAudioPlayerOutputUnit::startPlaying(bool held)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    // Checked before the reader is asserted, since a refused format returns before a reader is
    // made.
    if (internals.mFormatError != kNoError)
        return internals.mFormatError;
    AssertNotNil(internals.mReader);
    SInt32 status = internals.mOutput->start();
    if (status != 0) {
        LogErrorCode(makeOSStatusError(status), CString("starting output unit"));
        return makeOSStatusError(status);
    }
    internals.mIsStarted = true;
    internals.mState.store(held ? kPlayerStateHeld : kPlayerStatePlaying, std::memory_order_release);
    // Cleared before the reader is set running; otherwise a short first read could meet the flag
    // of an earlier run and count as an underrun.
    internals.mHasPlayed.store(false);
    internals.mReader->setState(CCoreAudioPlayerReaderThread::kReaderStateRunning);
    internals.mReader->signal();
    return kNoError;
}

// The time is filled in even when the result is kEndOfDataError.
SError CCoreAudioPlayerOutputUnit::getPlaybackHead(CTimeInfo& time)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    time = CTimeInfo(CTimeInfo::kFormatSamples, internals.mPlayHead.load(std::memory_order_acquire),
                     (Float32) internals.mInputFormat.mSampleRate);
    return internals.mIsEndReached.load(std::memory_order_acquire) ? kEndOfDataError : kNoError;
}

// The exchange succeeds only from playing, so a stopped player does not become held. resume
// likewise acts only on a held one and cannot stand in for startPlaying.
void CCoreAudioPlayerOutputUnit::pause()
{
    UInt32 playing = kPlayerStatePlaying;
    mInternals->mState.compare_exchange_strong(playing, kPlayerStateHeld);
}

void CCoreAudioPlayerOutputUnit::resume()
{
    UInt32 held = kPlayerStateHeld;
    mInternals->mState.compare_exchange_strong(held, kPlayerStatePlaying);
}

void CCoreAudioPlayerOutputUnit::setChannelGain(UInt32 channel, Float32 gain)
{
    // Before a format is set the count is 0, so the gain is ignored. Relaxed order is enough, as
    // each gain stands alone.
    if (channel < mInternals->mGainCount)
        mInternals->mGains[channel].store(gain, std::memory_order_relaxed);
}

// Opens a move: setPlaybackHead may follow several times, and finishPlaybackHeadMove restores the
// state saved here and sets the reader running again.
SError CCoreAudioPlayerOutputUnit::beginPlaybackHeadMove()
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mReader);
    internals.mSavedState = internals.mState.load();
    internals.mState.store(kPlayerStateHeld);
    sWaitForReleasedBlock(internals);
    sIdleReader(internals);
    // From here the output plays only the snippets setPlaybackHead puts into the ring, and silence otherwise.
    internals.mState.store(kPlayerStatePlaying, std::memory_order_release);
    return kNoError;
}

// Also works outside a move, as setPlayRange uses it. It leaves the reader resting, and without
// playNow the player held, until startPlaying or finishPlaybackHeadMove.
SError CCoreAudioPlayerOutputUnit::setPlaybackHead(const CTimeInfo& time, bool playNow)
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mReader);
    UInt64 frame = sGetFrames(time, internals.mInputFormat.mSampleRate);
    internals.mPlayHead.store(frame, std::memory_order_release);
    internals.mState.store(kPlayerStateHeld);
    sWaitForReleasedBlock(internals);
    sIdleReader(internals);
    // This thread may use the pipeline and the ring only now, with the block released and the
    // reader idle.
    resetPipeline();
    internals.mReader->reset();
    internals.mReader->seek(frame, playNow);
    if (playNow) {
        // The resting reader does not fill the ring, so this thread does, before the state lets
        // the callback read it.
        internals.mReader->fillRingBuffer(0.1);
        internals.mState.store(kPlayerStatePlaying, std::memory_order_release);
    }
    return kNoError;
}

SError CCoreAudioPlayerOutputUnit::finishPlaybackHeadMove()
{
    CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    AssertNotNil(internals.mReader);
    internals.mState.store(internals.mSavedState, std::memory_order_release);
    internals.mHasPlayed.store(false);
    internals.mReader->setState(CCoreAudioPlayerReaderThread::kReaderStateRunning);
    internals.mReader->signal();
    return kNoError;
}

UInt64 CCoreAudioPlayerOutputUnit::getUnderrunCount() const
{
    return mInternals->mUnderrunCount.load();
}

// Tells whether a render call now would get a full slice or has other work to do. When not
// playing, that is only the release of a pending block.
bool CCoreAudioPlayerOutputUnit::canRenderSlice(UInt32 frames) const
{
    const CCoreAudioPlayerOutputUnitInternals& internals = *mInternals;
    if (internals.mState.load(std::memory_order_acquire) != kPlayerStatePlaying)
        return internals.mPendingFrames.load(std::memory_order_acquire) > 0;
    AudioRingBufferInfo* ring = internals.mReader->getRingBuffer();
    // The writer advances the buffers' rings one after the other: what all of them hold is what a read gets,
    // once the block in play is released.
    UInt32 stored = 0xFFFFFFFF;
    // With 4096 and 2048 bytes stored at 4 bytes per frame, the rings hold 1024 and 512 frames, so
    // 512 count.
    for (const SAudioRingBufferBuffer& buffer : ring->mBuffers)
        stored = std::min(stored, MirroredRingBufferGetStored(buffer.ring) / internals.mInputFormat.mBytesPerFrame);
    SInt64 pending = internals.mPendingFrames.load(std::memory_order_acquire);
    // The subtraction is capped at what is stored, because the unsigned count would wrap below 0.
    // With 512 stored and 256 pending, 256 are left.
    stored -= (UInt32) std::min<SInt64>(pending, stored);
    // Before the end: the frames that are left, then the slice that finds the end.
    bool isEnding = (ring->endFlag.load(std::memory_order_acquire) != 0) &&
                    ((stored > 0) || (pending > 0) || !internals.mIsEndReached.load(std::memory_order_acquire));
    return (stored >= frames) || isEnding;
}

void CCoreAudioPlayerOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Core Audio Player Output Unit"));
}

// Audio leaves this unit through the render callback, so reading from it as a source is answered
// with an error.
SError CCoreAudioPlayerOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    return kUnimplementedError;
}
