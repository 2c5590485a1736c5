// Mixes stereo down to mono: each output sample is the mean of the left and right samples, in Float32, on
// non-interleaved buffers. Errors and the end of data of the input pass unchanged.

#pragma once

#include "CMPU.h"

struct CMixerAudioMPUInternals;

class CMixerAudioMPU : public CAudioMPU {
public:
    CMixerAudioMPU();
    ~CMixerAudioMPU() override;

    // Two channels into one: the channel counts are the low bytes of the channel-map codes.
    static bool sIsStereoToMono(UInt16 sourceChannels, UInt16 destinationChannels);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CMixerAudioMPUInternals* mInternals;
};
