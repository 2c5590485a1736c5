// The player's reader: a real thread that pulls the player unit's input pipeline and writes what it gets into the
// ring the render callback plays from, keeping the read-ahead full over a range of the input, once or looping.
// It sleeps on a semaphore: the render callback posts only while it sleeps, the owner whenever it changes what the
// reader is to do; a post made before the wait is kept. The range, the read position and the play count are set
// by the owner only while the reader is idle, but are atomic so that each side sees the other's last word.

#pragma once

#include "AudioRingBuffer.h"
#include "CThreadX.h"
#include "CTimeInfo.h"

class CCoreAudioPlayerOutputUnit;
struct CCoreAudioPlayerReaderThreadInternals;

class CCoreAudioPlayerReaderThread : public CThreadX {
public:
    enum : UInt32 { kReaderStateRunning = 0, kReaderStateResetRequested = 1, kReaderStateIdle = 2 };
    // What a fill answers when the ring has no room.
    static constexpr SError kNoRoomError = 'NNTR';

    // Creates the ring (seconds from the read-ahead preference); play count 1, passes 0, idle. Not started.
    CCoreAudioPlayerReaderThread(CCoreAudioPlayerOutputUnit& unit, const Host::SAudioStreamBasicDescription& format,
                                 UInt64 rangeStart, UInt64 rangeEnd, UInt32 maxBytesPerCall);
    ~CCoreAudioPlayerReaderThread() override;

    UInt64 doWork() override;
    void stop(CCondition* wake = nullptr) override;

    // Sample frames of the input rate.
    void setRange(UInt64 start, UInt64 end);
    // With keepBeforeEnd, a time later than 0.1 s before the range end becomes that time.
    void seek(UInt64 time, bool keepBeforeEnd);
    // One block into the ring, at most maxSeconds of it when not 0.
    SError fillRingBuffer(Float64 maxSeconds);
    void reset();
    // 0 loops for ever.
    void setPlayCount(UInt32 count);
    UInt32 getState() const;
    void setState(UInt32 state);
    void signal();
    // Real-time safe: posts only while the reader sleeps.
    void signalIfSleeping();
    AudioRingBufferInfo* getRingBuffer() const;

private:
    Float64 getFirstFillSeconds() const;
    void sleep();
    void writeEndMarker();

    CCoreAudioPlayerReaderThreadInternals* mInternals;
};
