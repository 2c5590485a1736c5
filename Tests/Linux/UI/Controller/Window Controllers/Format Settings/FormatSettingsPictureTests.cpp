// The format settings windows' pictures: each file-type family and codec window as it opens, its named controls
// shown inside the window.

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "CWAVEMediaFileSettings.h"
#include "Format Settings/AudioCodecSettingsWindows.h"
#include "Format Settings/MediaFileSettingsWindow.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

namespace {

// A stereo track whose sample rate decides which bit rate lists the codec windows show. At 44100
// Hz the Vorbis window has one, at 96000 Hz it has none, and the pictures cover both.
std::unique_ptr<CAudioTrackMediaInfo> sTrack(Float32 rate)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setSampleRate(rate);
    track->setChannels(2);
    return track;
}

} // namespace

TEST(FormatSettingsPictureTests, FileTypeWindows)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("format settings");
    CWAVEMediaFileSettings wave;
    // Makes the WAVE64 note appear. It is among the controls that have to be shown, and with the
    // other format it would be hidden.
    wave.mLargeFileFormat = 'WV64';
    // With false the window has three extension rows, which is why the names stop at
    // fileExtensionRow2. With true it has five.
    WAVEMediaFileSettingsWindow waveWindow(false);
    waveWindow.fill(wave);
    picture.renderShown(waveWindow, "WAVE",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionRow2", "fileExtensionTextField",
             "id3v2TagsVersionPopUpButton", "largeFileTypePopUpButton", "largeFileWAVE64MessageTextField",
             "includeChannelMaskCheckBox", "okButton", "cancelButton"});
    MP3MediaFileSettingsWindow mp3Window;
    mp3Window.fill(CMP3MediaFileSettings());
    picture.renderShown(mp3Window, "MP3",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionTextField", "exportID3TagsV11CheckBox",
             "exportID3TagsV2CheckBox", "id3v2TagsVersionPopUpButton", "okButton", "cancelButton"});
    SingleExtensionMediaFileSettingsWindow flacWindow('FLAC');
    // Empty data together with the type's own extension gives fresh settings. The extension has to
    // suit the file type passed to the window's constructor.
    flacWindow.fill(CMP4MediaFileSettings(CData(), CString("flac")));
    picture.renderShown(flacWindow, "single extension",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionTextField", "okButton", "cancelButton"});
}

TEST(FormatSettingsPictureTests, CodecWindows)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("format settings");
    CAACLCAudioCodecEncodingSettings aac;
    // Mode 2 has the longer title, "Target Bit Rate Range:", so the picture shows whether that
    // fits.
    aac.mBitRateControlMode = 2;
    auto track = sTrack(44100.0F);
    AACAudioCodecSettingsWindow aacWindow(false);
    // The window works on the settings and track it is pointed to; both are declared before it and
    // outlive it. The same track also serves the Vorbis and LAME windows below.
    aacWindow.setup(&aac, track.get());
    picture.renderShown(aacWindow, "AAC",
            {"bitrateControlModePopUpButton", "bitrateTitleTextField", "bitratePopUpButton", "qualitySlider",
             "okButton", "cancelButton"});
    FLACAudioCodecSettingsWindow flacWindow;
    // Default settings open on preset 5, with the expert controls set to match.
    flacWindow.fill(CFLACAudioCodecEncodingSettings());
    picture.renderShown(flacWindow, "FLAC",
            {"presetSlider", "blockSizePopUpButton", "linearPredictionConstantOrderSlider", "doAdaptiveMidSideCheckBox",
             "doMidSideCheckBox", "doExhaustiveModelSearchCheckBox", "minimumResidualPartionOrderSlider",
             "maximumResidualPartionOrderSlider", "okButton", "cancelButton"});
    SVorbisAudioCodecSettings vorbis;
    // The bit rate mode is what enables the average row, and the ticked minimum enables its
    // pop-up, so the picture shows these controls in use.
    vorbis.mEncodeBasedOnQuality = false;
    vorbis.mAverageBitrateMinimumEnabled = true;
    VorbisAudioCodecSettingsWindow vorbisWindow;
    vorbisWindow.fill(vorbis, *track);
    picture.renderShown(vorbisWindow, "Vorbis with bit rates",
            {"encodeBasedOnRow0", "encodeBasedOnRow1", "averageBitratePopUpButton", "averageBitrateMinMaxView",
             "averageBitrateMinimumEnabledCheckBox", "averageBitrateMinimumPopUpButton",
             "averageBitrateMaximumEnabledCheckBox", "averageBitrateMaximumPopUpButton", "qualitySlider",
             "qualitySliderLowestTextField", "qualitySliderHighestTextField", "okButton", "cancelButton"});
    VorbisAudioCodecSettingsWindow noListWindow;
    // The same record at 96000 Hz. The window switches to quality even though the record asks for
    // bit rates, and shows averageBitrateNotAvailableView in place of averageBitrateMinMaxView,
    // which is therefore missing from the names below.
    noListWindow.fill(vorbis, *sTrack(96000.0F));
    picture.renderShown(noListWindow, "Vorbis without bit rates",
            {"encodeBasedOnRow0", "encodeBasedOnRow1", "averageBitrateNotAvailableView", "qualitySlider", "okButton",
             "cancelButton"});
    CLAMEAudioCodecEncodingSettings lame;
    // Method 1 is the one in which the bit rate limits can be used. The minimum of 96 ticks its
    // box and enables its pop-up. The quality slider is disabled in this method but stays visible,
    // so it is still listed.
    lame.mMethod = 1;
    lame.mMinimumBitRate = 96;
    LAMEAudioCodecSettingsWindow lameWindow;
    lameWindow.fill(lame, *track);
    picture.renderShown(lameWindow, "MP3 encoder",
            {"methodPopUpButton", "bitrateBox", "bitratePopUpButton", "bitrateAllowSampleRateAdjustmentCheckBox",
             "bitrateMinimumEnabledCheckBox", "bitrateMinimumPopUpButton", "bitrateMinimumStrictlyEnforcedCheckBox",
             "bitrateMaximumEnabledCheckBox", "bitrateMaximumPopUpButton", "qualityBox", "qualitySlider",
             "stereoModePopUpButton", "audioIsCopyrightedCheckBox", "originalMaterialCheckBox",
             "enforceStrictISOComplianceCheckBox", "okButton", "cancelButton"});
}
