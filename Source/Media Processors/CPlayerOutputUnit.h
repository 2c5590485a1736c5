// The output unit at the end of a playback pipeline, as the asset player drives it: a set-up for the item's
// duration, a play range, the transport, per-channel gains and moves of the play head. Its owner does not pull it;
// it plays on its own from the pipeline into the audio device. The host's adapters register the unit at start-up.

#pragma once

#include "CMPU.h"

class CPlayerOutputUnit : public CAudioOutputUnitMPU {
public:
    using FMakeUnit = CPlayerOutputUnit* (*)();
    // Answered while no unit is registered.
    static constexpr SError kNoOutputUnitError = makeError('PlOu', 1);

    static void setUnitMaker(FMakeUnit maker) { sMakeUnit = maker; }
    // A new unit, or null while none is registered.
    static CPlayerOutputUnit* make() { return (sMakeUnit != nullptr) ? sMakeUnit() : nullptr; }

    CPlayerOutputUnit() : CAudioOutputUnitMPU(1) {}

    virtual SError setup(const CTimeInfo& duration) = 0;
    virtual void setPlayRange(const CTimeInfo& start, const CTimeInfo& length, bool playNow) = 0;
    virtual void setLooping(bool looping) = 0;
    virtual SError startPlaying(bool held) = 0;
    virtual SError getPlaybackHead(CTimeInfo& time) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Ignored for a channel past the input's.
    virtual void setChannelGain(UInt32 channel, Float32 gain) = 0;
    virtual SError beginPlaybackHeadMove() = 0;
    // Only while the unit is not reading: before startPlaying, or inside a head move.
    virtual SError setPlaybackHead(const CTimeInfo& time, bool playNow) = 0;
    virtual SError finishPlaybackHeadMove() = 0;
    // Playing slices that read short after playback had begun and before the end.
    virtual UInt64 getUnderrunCount() const = 0;

private:
    static inline FMakeUnit sMakeUnit = nullptr;
};
