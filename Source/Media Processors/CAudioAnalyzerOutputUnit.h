// The end of an analysis pipeline: each unit of work pulls one block of interleaved Float32 audio and keeps, per
// channel, the peak magnitude and the sum of squares (in Float64, so hours of audio still add up), and feeds a
// waveform overview. The levels are linear amplitudes, full scale 1.0. Source failures are logged without alerts
// while it pulls. A channel past those analyzed is a programming error.

#pragma once

#include "CMPU.h"

class CAudioWaveformOverview;
struct CAudioAnalyzerOutputUnitInternals;

class CAudioAnalyzerOutputUnit : public CAudioOutputUnitMPU {
public:
    enum : UInt16 { kAllChannels = 0xFFFF };

    // Without the overview the unit measures only the levels, which is all a normalizing job needs.
    explicit CAudioAnalyzerOutputUnit(bool makesWaveformOverview = true);
    ~CAudioAnalyzerOutputUnit() override;

    // Of one channel or of all channels; 0 and 0 before anything was analyzed. Either pointer may be null.
    void getPeakRMSValues(UInt16 channel, Float32* peak, Float32* rms) const;
    // Owned by the unit; empty when the unit makes none.
    CAudioWaveformOverview* getWaveformOverview() const;

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    void reset() override {}
    SError doAudioWork(SMPUReadInfo& info) override;

private:
    CAudioAnalyzerOutputUnitInternals* mInternals;
};
