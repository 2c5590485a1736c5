// The compressed formats the platform's converter serves behind the codec interface: AAC (Low Complexity both
// ways; Low Delay decoding only here), Apple Lossless, A-law, µ-law and IMA ADPCM both ways, QDesign Music 2,
// PureVoice and MPEG audio decoding. One class for all of them; what differs is the packet reader chosen for decoding (packets
// of a table, or packets of one size), the packet writer for encoding, and the AAC encoder's properties.
//
// Converter failures are 'OSSt' with the converter's status ('fmt?' a format pair not served); the end of the
// stream is 'OSSt' -39, also at a table's packet that starts past the stream's last byte; one that starts inside
// and runs past it is 'FILE' 6, and room for packets that cannot be had is 'Posx' ENOMEM, both found before the
// stream is read; an ID the class does not know is 'Core' 'Parm'. Errors of the stream callbacks pass through
// unchanged.

#pragma once

#include "CAudioCodec.h"

struct CCoreAudioAudioCodecInternals;

class CCoreAudioAudioCodec : public CAudioCodec {
public:
    explicit CCoreAudioAudioCodec(UInt32 codecID);
    ~CCoreAudioAudioCodec() override;

    // MPEG audio: '.mp3' for a stream with a seek table, 0x6D730055 for one without, 0 for no MPEG audio.
    UInt32 canIDStream() override;

    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    void setDecodingAudioTrackMediaInfo(const CAudioTrackMediaInfo& info) override;
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata) override;
    SError decode(CAudioData& audioData, const SMPUReadRequest& request) override;
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    void setEncodingSettings(const CData& settings) override;
    UInt32 getEncodingParameter() override;
    // The converter's leading frames while encoding.
    UInt32 getEncoderDelay() override;
    CData getEncodingSettings() override;
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;
    SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

private:
    CCoreAudioAudioCodecInternals* mInternals;
};
