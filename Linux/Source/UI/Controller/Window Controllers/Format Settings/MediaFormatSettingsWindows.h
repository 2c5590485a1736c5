// The settings windows behind the file types' and codecs' settings procedures: each call makes its window, fills
// it from the record, runs it application-modally and on OK reads it back. install() puts them in place at launch.

#pragma once

#include "MediaFormatSettingsUI.h"

class CMediaFormatSettingsWindows : public CMediaFormatSettingsUIInterface {
public:
    // The program's one set, installed for the procedures.
    static void install();

    bool runWAVESettings(CWAVEMediaFileSettings& settings, bool isBroadcast) override;
    bool runAIFFSettings(CAIFFMediaFileSettings& settings) override;
    bool runMP3Settings(CMP3MediaFileSettings& settings) override;
    bool runSingleExtensionSettings(CMP4MediaFileSettings& settings, UInt32 fileTypeID) override;
    bool runAACSettings(CAACLCAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& track,
                        bool isLowDelay) override;
    bool runFLACSettings(CFLACAudioCodecEncodingSettings& settings) override;
    bool runVorbisSettings(SVorbisAudioCodecSettings& settings, const CAudioTrackMediaInfo& track) override;
    bool runLAMESettings(CLAMEAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo& track) override;
};
