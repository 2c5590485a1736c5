/*
 * Moves audio block by block from the output unit's pipeline into a ring that the reader owns. The
 * loop in doWork goes on filling while the state is running and each fill succeeds; a full ring, a
 * pipeline error or the end of the last pass sends it to sleep. The owner steers it through atomic
 * words, and since no setter wakes the thread, a change has to be followed by signal. A seek only
 * stores a position and a flag, which the next fill that has room turns into a seek request to the
 * pipeline.
 */
#include "CCoreAudioPlayerReaderThread.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CCoreAudioPlayerOutputUnit.h"
#include "CPreferences.h"
#include "CSemaphore.h"
#include "SAudioBufferList.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using Host::CAudioBufferListStorage;
using Host::SAudioStreamBasicDescription;

struct CCoreAudioPlayerReaderThreadInternals {
    CCoreAudioPlayerReaderThreadInternals(CCoreAudioPlayerOutputUnit& unit, const SAudioStreamBasicDescription& format,
                                          UInt64 rangeStart, UInt64 rangeEnd, UInt32 maxBytesPerCall) :
        mRing(AudioRingBufferCreate(format, maxBytesPerCall,
                                    (Float32) CPreferences::getFloat64(
                                            CCoreAudioPlayerOutputUnit::kReadAheadBufferTimePref, CString::mEmpty))),
        mBufferList(mRing->mBuffersCount),
        mFormat(format),
        mUnit(unit),
        mBuffers(mRing->mBuffersCount, 16384),
        mRangeStart(rangeStart),
        mRangeEnd(rangeEnd)
    {
    }
    ~CCoreAudioPlayerReaderThreadInternals() { AudioRingBufferDispose(mRing); }

    // Has to stay the first member: the buffer list and the pull buffers are sized from its buffer
    // count during construction.
    AudioRingBufferInfo* mRing;
    CAudioBufferListStorage mBufferList;
    SAudioStreamBasicDescription mFormat;
    CCoreAudioPlayerOutputUnit& mUnit;
    CAudioDataArray mBuffers;
    CSemaphore mSemaphore{0};
    // True only around the wait in sleep; signalIfSleeping clears it to claim the one post that
    // ends that wait.
    std::atomic<bool> mIsSleeping{false};
    // Our own word for the stop: the base's is set only once its stop waits, too late to wake the body with.
    std::atomic<bool> mIsStopRequested{false};
    std::atomic<bool> mNeedsSeek{false};
    // The next input frame to pull. It starts at 0 whatever the range start is; seek moves it.
    std::atomic<UInt64> mReadPosition{0};
    std::atomic<UInt64> mRangeStart;
    std::atomic<UInt64> mRangeEnd;
    std::atomic<UInt32> mPlayCount{1};
    // How often the read position has reached the range end. Not atomic, as fillRingBuffer alone
    // uses it.
    UInt32 mPasses = 0;
    std::atomic<UInt32> mState{CCoreAudioPlayerReaderThread::kReaderStateIdle};
};

CCoreAudioPlayerReaderThread::CCoreAudioPlayerReaderThread(CCoreAudioPlayerOutputUnit& unit,
                                                           const SAudioStreamBasicDescription& format,
                                                           UInt64 rangeStart, UInt64 rangeEnd,
                                                           UInt32 maxBytesPerCall) :
    CThreadX(CString("Core Audio Player Reader"), 0, nullptr),
    mInternals(new CCoreAudioPlayerReaderThreadInternals(unit, format, rangeStart, rangeEnd, maxBytesPerCall))
{
}

CCoreAudioPlayerReaderThread::~CCoreAudioPlayerReaderThread()
{
    // The thread has to be finished before the delete, because its body works on mInternals all
    // the time.
    stop();
    delete mInternals;
}

void CCoreAudioPlayerReaderThread::stop(CCondition* wake)
{
    // The flag goes up before the post, so that the woken body finds it; the base's stop comes
    // last because it waits for a body that must already be on its way out.
    mInternals->mIsStopRequested.store(true, std::memory_order_release);
    mInternals->mSemaphore.signal();
    CThreadX::stop(wake);
}

UInt64 CCoreAudioPlayerReaderThread::doWork()
{
    CCoreAudioPlayerReaderThreadInternals& internals = *mInternals;
    while (!internals.mIsStopRequested.load(std::memory_order_acquire)) {
        UInt32 state = getState();
        // The ring is emptied here, on the writing thread, so no fill can be under way at that
        // moment. Going idle afterwards is how the owner can tell that it is done.
        if (state == kReaderStateResetRequested) {
            AudioRingBufferEmpty(internals.mRing);
            setState(kReaderStateIdle);
        } else if ((state == kReaderStateRunning) && (fillRingBuffer(getFirstFillSeconds()) == kNoError))
            continue;
        sleep();
    }
    return 0;
}

Float64 CCoreAudioPlayerReaderThread::getFirstFillSeconds() const
{
    // An empty ring (at the start, or after a seek) gets a block of two slices first, so that the output has
    // something to play at once rather than after the whole read-ahead has been pulled.
    return (MirroredRingBufferGetStored(mInternals->mRing->mBuffers[0].ring) == 0) ? 0.02 : 0.0;
}

void CCoreAudioPlayerReaderThread::sleep()
{
    mInternals->mIsSleeping.store(true, std::memory_order_release);
    mInternals->mSemaphore.wait();
    mInternals->mIsSleeping.store(false, std::memory_order_release);
}

void CCoreAudioPlayerReaderThread::signal()
{
    mInternals->mSemaphore.signal();
}

void CCoreAudioPlayerReaderThread::signalIfSleeping()
{
    // The exchange lets one caller win per sleep: of two calls during the same wait the first sees
    // true and posts, the second sees false and does nothing, so posts do not pile up.
    if (mInternals->mIsSleeping.exchange(false, std::memory_order_acq_rel))
        mInternals->mSemaphore.signal();
}

// The two stores are separate, so a fill running between them would combine the new start with the
// old end.
void CCoreAudioPlayerReaderThread::setRange(UInt64 start, UInt64 end)
{
    mInternals->mRangeStart.store(start);
    mInternals->mRangeEnd.store(end);
}

void CCoreAudioPlayerReaderThread::seek(UInt64 time, bool keepBeforeEnd)
{
    CCoreAudioPlayerReaderThreadInternals& internals = *mInternals;
    UInt64 tenth = (UInt64) (internals.mFormat.mSampleRate * 0.1);
    UInt64 end = internals.mRangeEnd.load();
    // At 48000 Hz a tenth is 4800 frames: with the end at 96000, a time of 95000 becomes 91200. A
    // range end within the first tenth gives 0 instead of wrapping below it.
    if (keepBeforeEnd && (time + tenth > end))
        time = (end > tenth) ? end - tenth : 0;
    // The position is stored before the flag, so a fill that takes the flag finds the new
    // position.
    internals.mReadPosition.store(time);
    internals.mNeedsSeek.store(true);
}

// Puts the end flag into the ring without any audio: all byte sizes are zeroed first, because the
// shared list may still hold those of the last block.
void CCoreAudioPlayerReaderThread::writeEndMarker()
{
    Host::SAudioBufferList* list = mInternals->mBufferList.get();
    for (UInt32 index = 0; index < list->mNumberBuffers; index++)
        list->mBuffers[index].mDataByteSize = 0;
    SAudioRingBufferFlagItem end = {0, kAudioRingBufferFlagEnd};
    AudioRingBufferDidWrite(mInternals->mRing, list, 0, &end, 1);
}

SError CCoreAudioPlayerReaderThread::fillRingBuffer(Float64 maxSeconds)
{
    CCoreAudioPlayerReaderThreadInternals& internals = *mInternals;
    // Signed, because the position can lie past the end: 1000 against an end of 900 gives -100,
    // where an unsigned difference would be huge and pass for audio left to read.
    SInt64 remaining = (SInt64) internals.mRangeEnd.load() - (SInt64) internals.mReadPosition.load();
    bool jumped = false;
    if (remaining <= 0) {
        internals.mPasses++;
        UInt32 playCount = internals.mPlayCount.load();
        // A looping range of nothing would jump back for ever without playing anything.
        bool isEmptyRange = internals.mRangeEnd.load() <= internals.mRangeStart.load();
        // With a play count of 2 the first arrival at the end makes mPasses 1 and jumps back, the
        // second makes it 2 and ends. A count of 0 never ends this way.
        if (((playCount != 0) && (internals.mPasses >= playCount)) || isEmptyRange) {
            writeEndMarker();
            return kEndOfDataError;
        }
        // A jump needs all three steps: the position for our own count, the flag so that the next
        // read asks for that position, and the reset of the pipeline before it is read again.
        internals.mReadPosition.store(internals.mRangeStart.load());
        internals.mNeedsSeek.store(true);
        internals.mUnit.resetPipeline();
        remaining = (SInt64) internals.mRangeEnd.load() - (SInt64) internals.mReadPosition.load();
        jumped = true;
    }

    Host::SAudioBufferList* list = internals.mBufferList.get();
    UInt32 writable = 0;
    AudioRingBufferGetWriteBuffers(internals.mRing, list, &writable);
    if (writable == 0)
        return kNoRoomError;
    // Compared in 64 bits, since what remains of a long range may not fit in 32.
    UInt32 frames = (UInt32) std::min<SInt64>(writable, remaining);
    // For the first fill's 0.02 s at 48000 Hz this allows 960 frames. The lower bound of 1 keeps a
    // very low rate from asking for nothing.
    if (maxSeconds != 0.0)
        frames = std::min(frames, std::max<UInt32>((UInt32) (maxSeconds * internals.mFormat.mSampleRate), 1));
    UInt32 bytesPerFrame = internals.mFormat.mBytesPerFrame;
    for (UInt32 index = 0; index < internals.mBuffers.getAudioDataCount(); index++) {
        internals.mBuffers.getAudioData(index)->clear();
        // The read below is given no frame count; the exact capacity is what tells the pipeline
        // how large a block is wanted.
        internals.mBuffers.getAudioData(index)->setByteCapacity(frames * bytesPerFrame, true);
    }

    SMPUReadInfo info;
    SError error;
    // Taking the flag and clearing it in one step makes a seek go out once; later reads carry on
    // where the pipeline stands.
    if (internals.mNeedsSeek.exchange(false)) {
        CTimeInfo time(CTimeInfo::kFormatSamples, internals.mReadPosition.load(),
                       (Float32) internals.mFormat.mSampleRate);
        error = internals.mUnit.readAudioDataFromSource(0, internals.mBuffers, info,
                                                        {SMPUReadRequest::kModeSeek, time});
    } else
        error = internals.mUnit.readAudioDataFromSource(0, internals.mBuffers, info, SMPUReadRequest::getDefault());
    if (error != kNoError) {
        writeEndMarker();
        return error;
    }

    UInt32 delivered = internals.mBuffers.getAudioData(0)->getFrameCount();
    internals.mReadPosition.fetch_add(delivered);
    // The pipeline may hand over more than was asked for, so the room is checked again with the
    // real count.
    while (delivered > writable) {
        sleep();
        if (internals.mIsStopRequested.load() || (getState() == kReaderStateResetRequested))
            return (SError) -1;
        AudioRingBufferGetWriteBuffers(internals.mRing, list, &writable);
    }
    for (UInt32 index = 0; index < list->mNumberBuffers; index++) {
        const CAudioData& block = *internals.mBuffers.getAudioData(index);
        // The list points into the ring's own memory. The output sees none of these bytes until
        // AudioRingBufferDidWrite publishes them.
        memcpy(list->mBuffers[index].mData, block.getBytes(), block.getUsedByteCount());
        list->mBuffers[index].mDataByteSize = block.getUsedByteCount();
    }
    SAudioRingBufferFlagItem loopStart = {0, kAudioRingBufferFlagLoopStart};
    // The item is passed each time but counted only after a jump, so only the first block of a new
    // pass carries the loop flag.
    AudioRingBufferDidWrite(internals.mRing, list, delivered, &loopStart, jumped ? 1 : 0);
    return kNoError;
}

// Empties the ring on the caller's thread, unlike a requested reset, so neither the reader nor the
// output may be using it.
void CCoreAudioPlayerReaderThread::reset()
{
    AudioRingBufferEmpty(mInternals->mRing);
}

void CCoreAudioPlayerReaderThread::setPlayCount(UInt32 count)
{
    mInternals->mPlayCount.store(count);
}

UInt32 CCoreAudioPlayerReaderThread::getState() const
{
    return mInternals->mState.load(std::memory_order_acquire);
}

void CCoreAudioPlayerReaderThread::setState(UInt32 state)
{
    mInternals->mState.store(state, std::memory_order_release);
}

// The ring stays the reader's and is disposed of with it, so users of the pointer must be done
// before the reader is deleted.
AudioRingBufferInfo* CCoreAudioPlayerReaderThread::getRingBuffer() const
{
    return mInternals->mRing;
}
