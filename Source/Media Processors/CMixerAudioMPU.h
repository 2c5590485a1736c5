// Mixes channels down, in Float32 on non-interleaved buffers: stereo to mono as the mean of left and right; 5.1 in
// any of the remapper's orders to stereo as ITU-R BS.775 has it (L + 0.7071 C + 0.7071 Ls, R + 0.7071 C +
// 0.7071 Rs, the LFE left out) and to mono as the mean of that pair. Sums are not limited here: a writer of
// integers clips them as any over-full sample. Errors and the end of data of the input pass unchanged.

#pragma once

#include "CMPU.h"

struct CMixerAudioMPUInternals;

class CMixerAudioMPU : public CAudioMPU {
public:
    // Channel-map codes that sIsMixNeeded accepts.
    explicit CMixerAudioMPU(UInt16 sourceChannels = 2, UInt16 destinationChannels = 1);
    ~CMixerAudioMPU() override;

    // Stereo into mono (the counts are the low bytes of the codes), or a 5.1 order into stereo or mono.
    static bool sIsMixNeeded(UInt16 sourceChannels, UInt16 destinationChannels);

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
