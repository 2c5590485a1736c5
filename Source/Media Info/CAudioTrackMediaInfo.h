// The format and levels of one audio track: codec, sample rate, bit depth, channel layout (a channel-map code),
// sample layout flags, peak and RMS levels and the waveform overview. Readers, writers, codecs and processing
// units all state formats with it, using special values for "unchanged" and "any"; the codec settings travel as
// metadata item 'Cdec'.
//
// Special values: sample rate 0 unchanged, -1 to -4 resolution codes, -10/-11 pipeline placeholders, -40 unknown;
// bit depth 0 unchanged, 255 any, 253 unknown; channels 0 unchanged, 0xFFFF any, 0xFFFD unknown; levels -1 not
// measured. A channel-map code keeps the channel count in its low byte and the speaker arrangement in its high
// byte. Updating the overview with a code that has no real count (1 to 255) is a programming error.
//
// Dictionary form: the media info's plus "codecTypeID", "sampleRate" (Float32), "bitDepth", "channels",
// "peakValue", "RMSValue", "dataIsBigEndian", "dataIsInterleaved", "dataIsOffsetBinary" and, when the track has
// one, "audioWaveformOverview"; an older "codecSettings" is read into 'Cdec' unless load flag bit 0 is set.

#pragma once

#include "CMediaInfo.h"

class CAudioData;
class CAudioWaveformOverview;
class CData;
class CFileMediaInfo;
template <typename T> class TPtrArray;
struct CAudioTrackMediaInfoInternals;

class CAudioTrackMediaInfo : public CMediaInfo {
public:
    enum : UInt32 { kLoadFlagSkipLegacyCodecSettings = 1 };

    // 'fPCM', 44100 Hz, 32 bits, stereo, interleaved, levels not measured.
    explicit CAudioTrackMediaInfo(CFileMediaInfo* parent);
    // Always has an overview afterwards, empty when the form has none.
    CAudioTrackMediaInfo(CFileMediaInfo* parent, const CDictionaryX& dictionary, UInt32 loadFlags);
    ~CAudioTrackMediaInfo() override;

    UInt32 getTypeID() const override { return 'CAMI'; }
    // Without a parent.
    CAudioTrackMediaInfo* copy() const override;
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const override;
    virtual CFileMediaInfo* getParentFileMediaInfo() const;

    // The parent and the overview stay.
    CAudioTrackMediaInfo& operator=(const CAudioTrackMediaInfo& other);
    // The overview is not compared.
    bool operator==(const CAudioTrackMediaInfo& other) const;

    UInt32 getCodecTypeID() const;
    void setCodecTypeID(UInt32 codecTypeID);
    // Empty data removes them.
    CData getCodecSettings() const;
    void setCodecSettings(const CData& settings);
    // With the flag, 44100 whenever the stored rate is not above 0.
    Float32 getSampleRate(bool defaultWhenUnset) const;
    void setSampleRate(Float32 sampleRate);
    UInt8 getBitDepth() const;
    void setBitDepth(UInt8 bitDepth);
    UInt16 getChannels() const;
    void setChannels(UInt16 channels);
    // 0 for "unchanged", 0xFFFE and 0xFFFF as they are, else the low byte.
    UInt16 getChannelCount() const;
    Float32 getPeakValue() const;
    void setPeakValue(Float32 peakValue);
    Float32 getRMSValue() const;
    void setRMSValue(Float32 rmsValue);
    bool isBigEndian() const;
    void setBigEndian(bool bigEndian);
    // Never for mono.
    bool isInterleaved() const;
    void setInterleaved(bool interleaved);
    // Only for 8 bits.
    bool isOffsetBinary() const;
    void setOffsetBinary(bool offsetBinary);

    // Made empty (256 samples per block) on first use.
    CAudioWaveformOverview* getWaveformOverview();
    void setWaveformOverview(const CAudioWaveformOverview& overview);
    // Adds the block's samples for 'fPCM' and 'NONE' tracks; other codecs add nothing.
    void updateWaveformOverview(const CAudioData& block);

    CString getBitDepthAsString(bool withUnit) const;
    CString getSampleRateAsString(bool withUnit) const;
    CString getChannelsAsString(bool descriptive) const;
    CString getChannelMapName() const;
    CString getPeakValueAsPercentString() const;
    CString getPeakValueAsDecibelString() const;
    CString getRMSValueAsPercentString() const;
    CString getRMSValueAsDecibelString() const;
    // "'fPCM', 32 bits, 44.100 kHz, Stereo" and the optional layout parts.
    CString getFormatDescription(bool bitsUnit, bool sampleRateUnit, bool endianness, bool nonInterleaved,
                                 bool offsetBinary, bool settings) const;
    // The format test of connected processing units.
    bool isFormatCompatible(const CAudioTrackMediaInfo& other) const;

    static UInt16 sGetChannelCount(UInt16 channels);
    static CString sGetBitDepthAsString(UInt8 bitDepth, bool withUnit);
    static CString sGetSampleRateAsString(bool withUnit, Float32 sampleRate);
    static CString sGetChannelsAsString(UInt16 channels, bool descriptive);
    // Empty for a code without a name.
    static CString sGetChannelMapName(UInt16 channels);
    // The table's own names for the count, in table order.
    static TPtrArray<CString const*> sGetChannelMapNames(UInt16 channelCount, bool withUnspecified);
    // 0 for a text that names no layout.
    static UInt16 sGetChannelMapFromName(const CString& name);
    static CString sGetLevelAsPercentString(Float32 level, Float32 reference);
    static CString sGetLevelAsDecibelString(Float32 level, Float32 reference);

    static Float32 sLevelToPercent(Float32 level, Float32 reference);
    static Float32 sLevelToDecibels(Float32 level, Float32 reference);
    static Float32 sDecibelsToLevel(Float32 decibels, Float32 reference);
    static Float32 sPercentToLevel(Float32 percent, Float32 reference);
    static Float32 sParseLevel(const CString& text, Float32 reference);
    static UInt8 sParseBitDepth(const CString& text);
    static Float32 sParseSampleRate(const CString& text);
    static UInt16 sParseChannels(const CString& text);
    // A rate for a resolution code (0, -1 to -4) against the source's rate; anything else as it is.
    static Float32 sResolveSampleRate(Float32 setting, Float32 sourceRate);

private:
    CAudioTrackMediaInfoInternals* mInternals;
};
