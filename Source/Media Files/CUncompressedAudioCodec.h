// Uncompressed PCM between a file's data bytes and audio blocks, unchanged: integer PCM ('NONE'), 32-bit floating
// point ('fl32') and floating point read from other forms ('fPCM', decoder only). The track format says what the
// bytes are (bits, byte order, offset binary); the codec only frames them into whole sample frames and keeps
// positions.
//
// A format whose depth is not whole bytes from 8 to 32 bits (64 for floating point), or that has no channel,
// makes setupForDecode and decode answer 'Core' 'Parm' without reading. Errors of the callbacks come back
// unchanged; a failed read leaves the block empty.

#pragma once

#include "CAudioCodec.h"

struct CUncompressedAudioCodecInternals;

class CUncompressedAudioCodec : public CAudioCodec {
public:
    CUncompressedAudioCodec();
    ~CUncompressedAudioCodec() override;

    // One form: the encoded track's PCM, as 'NONE' for integers and 'fPCM' for floating point.
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    // Fills the duration (kInfoDuration) and the bit rate (kInfoBitRate); the reader knows the rest.
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata) override;
    // Whole frames into the block, which shrinks to a whole number of frames; its time is the frame index of its
    // first frame at the track's rate.
    SError decode(CAudioData& audioData, const SMPUReadRequest& request) override;
    // One form: exactly the file's PCM format.
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    UInt32 getEncodingParameter() override;
    // Counts the frames into the track duration before writing, so a failed write still counts them.
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

private:
    CUncompressedAudioCodecInternals* mInternals;
};
