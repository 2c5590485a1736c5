// The MP3 encoder's settings: a record kept as a big-endian blob in the output track's codec settings (written in
// layout 4, read also in layouts 1 to 3), the encoder's format menus, its bit-rate choices per sample rate and the
// repair that makes a format legal for MP3. Reading never fails: a blob of no known layout, or too short for its
// layout, reads as the defaults.

#pragma once

#include "CArray.h"

class CAudioTrackMediaInfo;
class CData;
class CMediaInfoBitrateInfo;
struct CAudioCodecEncodingSettings;

struct CLAMEAudioCodecEncodingSettings {
    enum : UInt32 { kMethodConstant = 0, kMethodAverage = 1, kMethodVariable = 2 };
    enum : UInt32 { kStereoModeAuto = 0, kStereoModeMono = 1, kStereoModeStereo = 2, kStereoModeJointStereo = 3 };

    bool mAllowSampleRateAdjustment = true;
    bool mMinimumBitRateStrictlyEnforced = false;
    bool mCopyrighted = false;
    bool mOriginal = false;
    bool mStrictISO = false;
    UInt32 mMethod = kMethodVariable;
    UInt32 mStereoMode = kStereoModeAuto;
    // 0 best to 9 fastest.
    UInt8 mQuality = 5;
    // Kilobits per second; 0 for no minimum or maximum.
    UInt32 mBitRate = 128;
    UInt32 mMinimumBitRate = 0;
    UInt32 mMaximumBitRate = 0;
};

void sGetLAMEAudioCodecEncodingSettings(CLAMEAudioCodecEncodingSettings& settings, const CData& data);
CData sMakeLAMEAudioCodecSettingsData(const CLAMEAudioCodecEncodingSettings& settings);
// The shared constant-rate entries for the output's sample rate; the array does not own them.
TPtrArray<CMediaInfoBitrateInfo*>& sGetLAMEBitrateInfos(TPtrArray<CMediaInfoBitrateInfo*>& infos,
                                                        const CAudioTrackMediaInfo& info);

void sInitLAMEAudioCodecEncodingSettings(CAudioCodecEncodingSettings* settings);
// Snaps the rate down to an MP3 rate and the bit rates to those the rate allows, in the track's codec settings.
void sMakeLegalLAMEFormat(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);
