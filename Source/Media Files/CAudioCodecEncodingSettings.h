// What one codec can write: its bit depths, channel maps and sample rates, the flags that shape the format menus,
// and a legality test with its repair. The codec registry makes one per codec ID on request; whoever asked owns it.
// The lists are read through the statics of CAudioCodec and stay sorted as entries are added, so reading never
// writes and any thread may read settings that no one changes.

#pragma once

#include "CString.h"

class CAudioTrackMediaInfo;
struct CAudioCodecEncodingSettingsInternals;
struct SMediaFormatSettingsUIInfo;

struct CAudioCodecEncodingSettings {
    // The codec's settings window, given the file and track being set up; its mode says whether to show it.
    using SettingsProc = void (*)(SMediaFormatSettingsUIInfo* info, SInt32 mode);
    using IsLegalProc = bool (*)(const CAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& info);
    using MakeLegalProc = void (*)(const CAudioCodecEncodingSettings& settings, CAudioTrackMediaInfo& info);
    // Fills new settings for the codec ID they carry, and leaves settings of other IDs alone.
    using InitializeProc = void (*)(CAudioCodecEncodingSettings* settings);

    // Codec 0, no name, no settings window, every flag false, the default procedures and empty lists.
    CAudioCodecEncodingSettings();
    CAudioCodecEncodingSettings(const CAudioCodecEncodingSettings&) = delete;
    CAudioCodecEncodingSettings& operator=(const CAudioCodecEncodingSettings&) = delete;
    ~CAudioCodecEncodingSettings();

    UInt32 mCodecID;
    CString mName;
    SettingsProc mSettingsProc;
    // Sample rate 0: keep the source's rate.
    bool mAllowsUnchangedSampleRate;
    bool mAllowsOtherSampleRate;
    // The relative codes -1 to -4.
    bool mAllowsPullUpPullDownSampleRates;
    // Rates above 65536 Hz.
    bool mAllowsHighSampleRates;
    bool mAllowsUnchangedBits;
    bool mAllowsUnchangedChannels;
    IsLegalProc mIsLegalProc;
    MakeLegalProc mMakeLegalProc;
    CAudioCodecEncodingSettingsInternals* mInternals;
};

// The initialisers of the codecs that write through the platform or carry a fixed menu. Integer and floating-point
// PCM fill nothing: each file type adds its own lists.
void sInitializePCMEncodingSettings(CAudioCodecEncodingSettings* settings);
// 'ima4' and the WAVE form 0x6D730011.
void sInitializeIMAADPCMEncodingSettings(CAudioCodecEncodingSettings* settings);
void sInitializeAppleLosslessEncodingSettings(CAudioCodecEncodingSettings* settings);
// 'alaw' and 'ulaw': 16-bit input stored as 8-bit codes.
void sInitializeALawMuLawEncodingSettings(CAudioCodecEncodingSettings* settings);
