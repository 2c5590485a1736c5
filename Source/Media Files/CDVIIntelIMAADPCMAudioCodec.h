// DVI/Intel IMA ADPCM 4:1 of WAVE files (codec 'ms' + 0x0011) to and from 16-bit interleaved PCM. Each block holds
// a 4-byte header per channel (first sample, step index) and groups of 4 bytes per channel of 8 samples each.
//
// The decoder takes the block size and the frames per block from the track's 'fmt ' chunk, handed over as the
// magic cookie (other programs write 512 x C bytes of 1017 frames); a chunk whose two disagree makes setupForDecode
// and decode answer 'Core' 'Parm'. It delivers no frame past the decoded form's duration (the file's 'fact' count),
// drops a trailing partial block, and limits a header's step index over 88 to 88. The encoder writes blocks of
// 256 x C bytes and 505 frames and pads the last one with silence; the track duration counts the real frames.

#pragma once

#include "CAudioCodec.h"

struct CDVIIntelIMAADPCMAudioCodecInternals;

class CDVIIntelIMAADPCMAudioCodec : public CAudioCodec {
public:
    enum : UInt32 { kCodecID = 0x6D730011 };

    CDVIIntelIMAADPCMAudioCodec();
    ~CDVIIntelIMAADPCMAudioCodec() override;

    // One form: 'NONE', 16 bits, the track's rate, channels and duration.
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    // Duration in whole blocks (kInfoDuration) and bit rate (kInfoBitRate; 0 without a whole block).
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata) override;
    SError decode(CAudioData& audioData, const SMPUReadRequest& request) override;
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    // The blocks written.
    UInt32 getEncodingParameter() override;
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;
    SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

    // The geometry the encoder writes, for the format chunk.
    static UInt32 sGetBytesPerBlock(UInt16 channelCount);
    static UInt32 sGetFramesPerBlock();

private:
    CDVIIntelIMAADPCMAudioCodecInternals* mInternals;
};
