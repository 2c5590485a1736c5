// The output unit at the end of a playback pipeline. It is not pulled by its owner: its reader thread pulls the
// pipeline into a ring of read-ahead, and the audio device's render callback plays the ring straight out (no copy
// but the device's own), applies per-channel gains and advances the play head. The device is the default output,
// else the null device; the pipeline is converted into the device's own format.
//
// Threads: the owner's (set-up, transport and head moves), the reader and the audio thread. No mutex: the words
// they share are atomic, and the owner changes the ring only after holding the output, waiting for the block in
// play to be released, and, for a head move, after the reader went idle. The audio thread never allocates, locks,
// logs or waits.
//
// Errors: device failures are logged and answered as 'OSSt' | status ('fmt?' for an input format other than the
// device's); with no device at all set-up is a broken precondition. A pipeline error or the end of its data ends
// playback through the ring's end flag; getPlaybackHead then answers 'OSSt' -39.

#pragma once

#include "CPlayerOutputUnit.h"
#include "CPreferences.h"

struct CCoreAudioPlayerOutputUnitInternals;

class CCoreAudioPlayerOutputUnit : public CPlayerOutputUnit {
public:
    enum : UInt32 { kPlayerStateStopped = 0, kPlayerStatePlaying = 1, kPlayerStateHeld = 2 };
    // The seconds of audio the ring holds.
    static const SFloat64Pref kReadAheadBufferTimePref;

    CCoreAudioPlayerOutputUnit();
    ~CCoreAudioPlayerOutputUnit() override;

    SError setup(const CTimeInfo& duration) override;
    void setPlayRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow) override;
    void setLooping(bool looping) override;
    SError startPlaying(bool held) override;
    SError getPlaybackHead(CTimeInfo& time) override;
    void pause() override;
    void resume() override;
    // Ignored for a channel past the input's.
    void setChannelGain(UInt32 channel, Float32 gain) override;
    SError beginPlaybackHeadMove() override;
    // Only while the reader is not running: before startPlaying, or inside a head move.
    SError setPlaybackHead(const CTimeInfo& time, bool playNow) override;
    SError finishPlaybackHeadMove() override;

    // Playing slices that read short while the reader was filling, after playback had begun and before the end.
    UInt64 getUnderrunCount() const override;
    // Whether a slice of the frames would play something or release the block in play: what a device that waits
    // on its player (the null device's test mode) waits for.
    bool canRenderSlice(UInt32 frames) const;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    void release() override {}
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    void reset() override {}
    SError doAudioWork(SMPUReadInfo& info) override;

private:
    CCoreAudioPlayerOutputUnitInternals* mInternals;
};
