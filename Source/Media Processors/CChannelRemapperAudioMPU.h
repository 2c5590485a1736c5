// Reorders six-channel audio between the four 5.1 channel orders (0x0106, 0x0206, 0x0306, 0x0406) on
// non-interleaved buffers. A code outside them, or the plain six-channel code, keeps the order. Audio of another
// channel count passes through buffer by buffer, and output buffers the input lacks get silence, so a remap
// between stereo and 5.1 never answers success with an unfilled block.

#pragma once

#include "CMPU.h"

struct CChannelRemapperAudioMPUInternals;

class CChannelRemapperAudioMPU : public CAudioMPU {
public:
    CChannelRemapperAudioMPU();
    ~CChannelRemapperAudioMPU() override;

    // The channel codes of the input and of the output; they hold through the formats that connections set.
    void setChannelMaps(UInt16 sourceChannels, UInt16 destinationChannels);

    // Codes that differ, one of them a 5.1 order.
    static bool sIsRemapNeeded(UInt16 sourceChannels, UInt16 destinationChannels);
    // The buffers of L, R, C, Ls, Rs and LFE in a 5.1 order; null for any other code.
    static const UInt8* sGetSpeakerBuffers(UInt16 channels);
    // Six channels of no stated order are taken in WAVE's 5.1 order (0x0106), which FLAC and libavcodec share.
    static UInt16 sResolveUnorderedSix(UInt16 channels);

    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackInFormats(UInt32 input) override;
    TPtrArray<CAudioTrackMediaInfo*> getAudioTrackOutFormats(UInt32 output) override;
    void setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info) override;
    // The input side takes the output's sample type and rate too; its channels come from setChannelMaps.
    void setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info) override;
    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override;
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override;
    void reset() override {}

private:
    CChannelRemapperAudioMPUInternals* mInternals;
};
