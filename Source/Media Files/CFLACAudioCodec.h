// FLAC audio, native or in Ogg, over libFLAC: decoding to interleaved integer PCM of the stream's depth, encoding
// from it, and the stream's Vorbis comments as the 'FL..' items of the 'FLAC' family.
//
// libFLAC reaches the file only through the codec's callbacks. Decoding tolerates lost sync, bad headers and CRC
// mismatches (each logged once as a warning); any other stop of the decoder ends decode with an error, so a
// reader never loops on a dead stream. The block handed to decode grows to the size of a FLAC frame when it is
// smaller. Errors: 'FLD1'-'FLD7' and 'FLE1'-'FLE5' carry libFLAC's status values, with its status strings as texts.
// Six channels are taken for writing in FLAC's 5.1 order, WAVE's (0x0106).

#pragma once

#include "CAudioCodec.h"
#include "CVorbisCommentReader.h"

struct CAudioCodecEncodingSettings;
struct CFLACAudioCodecInternals;

// The encoder's settings, carried as the output track's 24-byte codec settings blob.
struct CFLACAudioCodecEncodingSettings {
    // The level 5 preset.
    CFLACAudioCodecEncodingSettings();
    // The defaults unless the blob is version 1 and at least 24 bytes.
    explicit CFLACAudioCodecEncodingSettings(const CData& data);

    // Levels 0 to 8 set every field but the level itself; other levels change nothing.
    void applyCompressionLevel(SInt32 level);

    bool mLooseMidSideStereo;
    bool mExhaustiveModelSearch;
    bool mMidSideStereo;
    // Kept for the settings window; the encoder uses the fields below.
    SInt32 mCompressionLevel;
    UInt32 mBlockSize;
    UInt32 mMaxLPCOrder;
    UInt32 mMaxResidualPartitionOrder;
    UInt32 mMinResidualPartitionOrder;
};

CData sMakeFLACAudioCodecSettingsData(const CFLACAudioCodecEncodingSettings& settings);
void sInitFLACAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings);
// Depths 1 to 3 become 4 and above 32 become 32, rates above 1048575 Hz that rate, counts above 8 channels 8.
void sMakeLegalFLACFormat(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);

class CFLACAudioCodec : public CAudioCodec {
public:
    enum : UInt32 { kCodecID = 'FLAC' };

    CFLACAudioCodec();
    ~CFLACAudioCodec() override;

    // Before any other use: Ogg FLAC streams instead of native ones.
    void setOggFLAC(bool isOgg);
    // The version the loaded libFLAC reports ("1.4.2").
    static CString getLibraryVersion();

    UInt32 canIDStream() override;
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata) override;
    SError decode(CAudioData& audioData, const SMPUReadRequest& request) override;
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    void setEncodingSettings(const CData& settings) override;
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;
    SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

    // The comment names in the order they are written, with their items; ENCODER is written last, from the
    // application, never from its item.
    using SCommentField = SVorbisCommentField;
    static const SCommentField kCommentFields[20];

private:
    bool startsAsFLAC();

    CFLACAudioCodecInternals* mInternals;
};
