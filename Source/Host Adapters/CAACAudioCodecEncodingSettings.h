// The settings of the two AAC encoders (Low Complexity 'mp4a', Low Delay 'aacl'): a record of three numbers kept
// as a small big-endian blob in the output track's codec settings, the format menus of the encoders, and the
// bit-rate choices per bit-rate mode and sample rate. Reading never fails: a blob of no known layout, or too
// short for its layout, reads as the defaults.

#pragma once

#include "CArray.h"

class CAudioTrackMediaInfo;
class CData;
class CMediaInfoBitrateInfo;
struct CAudioCodecEncodingSettings;
struct SMediaFormatSettingsUIInfo;

struct CAACLCAudioCodecEncodingSettings {
    // 0 constant, 1 long-term average, 2 variable constrained, 3 variable.
    SInt32 mBitRateControlMode = 3;
    // Bits per second; -1 "Recommended", the encoder's own choice.
    SInt32 mBitRate = -1;
    // 0 to 127.
    UInt32 mQuality = 127;
};

struct CAACLDAudioCodecEncodingSettings : CAACLCAudioCodecEncodingSettings {};

void sInitAACAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings);
// The two encoders' settings window (other codec IDs: nothing); see MediaFormatSettingsUI.h.
void sAACAudioCodecSettingsProc(SMediaFormatSettingsUIInfo* info, SInt32 mode);

void sGetAACLCAudioCodecEncodingSettings(CAACLCAudioCodecEncodingSettings& settings, const CData& data);
void sGetAACLDAudioCodecEncodingSettings(CAACLDAudioCodecEncodingSettings& settings, const CData& data);
CData sMakeAACLCAudioCodecSettingsData(const CAACLCAudioCodecEncodingSettings& settings);
CData sMakeAACLDAudioCodecSettingsData(const CAACLDAudioCodecEncodingSettings& settings);

// "Recommended" first; the array does not own its entries. A mode above 3 gives an empty array.
TPtrArray<CMediaInfoBitrateInfo*>& sGetAACLCBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                         const CAudioTrackMediaInfo& info, UInt32 bitRateControlMode);
TPtrArray<CMediaInfoBitrateInfo*>& sGetAACLDBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                         const CAudioTrackMediaInfo& info, UInt32 bitRateControlMode);
