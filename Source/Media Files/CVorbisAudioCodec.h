// Ogg Vorbis audio: decoding through libvorbisfile over the codec's callbacks to 32-bit float or 8- and 16-bit
// integer PCM, encoding 32-bit float PCM with libvorbis and libvorbisenc into Ogg pages (libogg) written through
// the callbacks, and the stream's Vorbis comments as the 'Vo..' items of the 'Vorb' family.
//
// Library failures answer 'Vorb' with the library's (negative) result as the low 32 bits; callback errors pass
// unchanged. An encoder whose set-up failed answers that error from then on; one that never received audio writes
// nothing. The codec leaves the track duration to its file. Six channels are 5.1 in the stream's own order,
// L C R Ls Rs LFE (0x0306), as read and as taken for writing.
//
// A chained stream is read link after link, and its duration counts them all. The track takes the first link's
// channels, rate and comments; a link of other channels or another rate cannot be delivered in that form and
// ends the reading with 'MFil' 4 after the frames before it, until a seek.

#pragma once

#include "CAudioCodec.h"
#include "CVorbisCommentReader.h"

struct CAudioCodecEncodingSettings;
struct CVorbisAudioCodecInternals;

struct SVorbisAudioCodecSettings {
    bool mAverageBitrateMinimumEnabled = false;
    bool mAverageBitrateMaximumEnabled = false;
    bool mEncodeBasedOnQuality = true;
    // Bits per second; the nominal rate of managed encoding.
    UInt32 mAverageBitrate = 128000;
    UInt32 mAverageBitrateMinimum = 6000;
    UInt32 mAverageBitrateMaximum = 250000;
    // -0.1 to 1.0.
    Float32 mQuality = 0.5f;
};

// One entry of the settings window's average bit-rate menu.
struct CVorbisAudioCodecBitRangeMenuItem {
    UInt32 mBitRate;
    CString mName;
};

void sInitVorbisAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings);
// Keeps the average bit rate within what libvorbisenc manages at the track's rate, or switches to quality mode
// at rates it has no range for; the track's codec settings are rewritten.
void sVorbisMakeLegal(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);

class CVorbisAudioCodec : public CAudioCodec {
public:
    enum : UInt32 { kCodecID = 'Vorb' };

    CVorbisAudioCodec();
    ~CVorbisAudioCodec() override;

    UInt32 canIDStream() override;
    // 'fPCM' 32 bits, 'NONE' 8 bits offset binary, 'NONE' 16 bits big-endian, 'NONE' 16 bits little-endian.
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    SError setupForDecode(CAudioTrackMediaInfo& track, UInt32 infoFlags, CMetadataValueStorage* metadata) override;
    SError decode(CAudioData& audioData, const SMPUReadRequest& request) override;
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override;
    void setEncodingSettings(const CData& settings) override;
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;
    SError performFinishEncode(CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override;

    // Version 2 (20 bytes) and version 1 (12 bytes) blobs; anything else gives the defaults.
    static SVorbisAudioCodecSettings sGetSettings(const CData& data);
    static CData sMakeSettingsData(const SVorbisAudioCodecSettings& settings);
    // The shared entries that suit the track's rate and channel count; every entry for rate 0. Not owned.
    static TPtrArray<CVorbisAudioCodecBitRangeMenuItem*> sGetBitRateMenuItems(const CAudioTrackMediaInfo& format);

    using SCommentField = SVorbisCommentField;
    static const SCommentField kCommentFields[17];

private:
    CVorbisAudioCodecInternals* mInternals;
};
