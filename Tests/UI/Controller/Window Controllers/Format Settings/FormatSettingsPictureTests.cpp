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

// A stereo track that differs only in its sample rate, which is what decides whether the Vorbis
// window has average bit rates to offer. The caller owns it.
std::unique_ptr<CAudioTrackMediaInfo> sTrack(Float32 rate)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setSampleRate(rate);
    track->setChannels(2);
    return track;
}

// Shown, laid out, rendered; every named control visible inside the window.
void sRender(SPictureTest& picture, QWidget& window, const std::string& name, const std::vector<const char*>& names)
{
    window.show();
    // Lets pending events run once, so the layout is done before the picture is taken and the
    // frames are measured.
    QTest::qWait(0);
    picture.render(window, name);
    for (const char* control : names) {
        const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(control));
        // A failed ASSERT leaves only this function: the window stays unhidden, and the calling
        // test goes on with its next window.
        ASSERT_NE(widget, nullptr) << name << ": " << control;
        // Asks about the control and its parents up to the window, so a control inside a hidden
        // group fails even if it was never hidden itself.
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name << ": " << control;
        // The frame is moved into the window's coordinates, since a nested control's own position
        // is relative to its parent. A control cut off at an edge then fails the check.
        QRect frame(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(window.rect().contains(frame)) << name << ": " << control;
    }
    window.hide();
}

} // namespace

// Fills one window per family and lists the controls that should show. The extension rows differ:
// three for WAVE, two for MP3 and for the single-extension window.
TEST(FormatSettingsPictureTests, FileTypeWindows)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("format settings");
    CWAVEMediaFileSettings wave;
    // This large file format is what calls for the WAVE64 message among the controls listed below.
    wave.mLargeFileFormat = 'WV64';
    WAVEMediaFileSettingsWindow waveWindow(false);
    waveWindow.fill(wave);
    sRender(picture, waveWindow, "WAVE",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionRow2", "fileExtensionTextField",
             "id3v2TagsVersionPopUpButton", "largeFileTypePopUpButton", "largeFileWAVE64MessageTextField",
             "includeChannelMaskCheckBox", "okButton", "cancelButton"});
    MP3MediaFileSettingsWindow mp3Window;
    mp3Window.fill(CMP3MediaFileSettings());
    sRender(picture, mp3Window, "MP3",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionTextField", "exportID3TagsV11CheckBox",
             "exportID3TagsV2CheckBox", "id3v2TagsVersionPopUpButton", "okButton", "cancelButton"});
    SingleExtensionMediaFileSettingsWindow flacWindow('FLAC');
    flacWindow.fill(CMP4MediaFileSettings(CData(), CString("flac")));
    sRender(picture, flacWindow, "single extension",
            {"fileExtensionRow0", "fileExtensionRow1", "fileExtensionTextField", "okButton", "cancelButton"});
}

// Settings are picked so that controls which depend on a choice are on show, since a hidden one
// would fail in sRender().
TEST(FormatSettingsPictureTests, CodecWindows)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("format settings");
    CAACLCAudioCodecEncodingSettings aac;
    aac.mBitRateControlMode = 2;
    // The 44100 track serves the AAC, Vorbis and MP3 encoder windows. The AAC window takes plain
    // pointers to it and to its settings, so both are declared before the window and outlive it.
    auto track = sTrack(44100.0F);
    AACAudioCodecSettingsWindow aacWindow(false);
    aacWindow.setup(&aac, track.get());
    sRender(picture, aacWindow, "AAC",
            {"bitrateControlModePopUpButton", "bitrateTitleTextField", "bitratePopUpButton", "qualitySlider",
             "okButton", "cancelButton"});
    FLACAudioCodecSettingsWindow flacWindow;
    flacWindow.fill(CFLACAudioCodecEncodingSettings());
    sRender(picture, flacWindow, "FLAC",
            {"presetSlider", "blockSizePopUpButton", "linearPredictionConstantOrderSlider", "doAdaptiveMidSideCheckBox",
             "doMidSideCheckBox", "doExhaustiveModelSearchCheckBox", "minimumResidualPartionOrderSlider",
             "maximumResidualPartionOrderSlider", "okButton", "cancelButton"});
    SVorbisAudioCodecSettings vorbis;
    // Encoding by bit rate with a minimum switched on; the bit rate controls and the quality
    // slider are expected side by side.
    vorbis.mEncodeBasedOnQuality = false;
    vorbis.mAverageBitrateMinimumEnabled = true;
    VorbisAudioCodecSettingsWindow vorbisWindow;
    vorbisWindow.fill(vorbis, *track);
    sRender(picture, vorbisWindow, "Vorbis with bit rates",
            {"encodeBasedOnRow0", "encodeBasedOnRow1", "averageBitratePopUpButton", "averageBitrateMinMaxView",
             "averageBitrateMinimumEnabledCheckBox", "averageBitrateMinimumPopUpButton",
             "averageBitrateMaximumEnabledCheckBox", "averageBitrateMaximumPopUpButton", "qualitySlider",
             "qualitySliderLowestTextField", "qualitySliderHighestTextField", "okButton", "cancelButton"});
    VorbisAudioCodecSettingsWindow noListWindow;
    // The same settings at 96000 swap the bit rate controls for the "not available" view. The
    // track is a temporary that is gone after this statement, so fill() must take what it needs
    // during the call.
    noListWindow.fill(vorbis, *sTrack(96000.0F));
    sRender(picture, noListWindow, "Vorbis without bit rates",
            {"encodeBasedOnRow0", "encodeBasedOnRow1", "averageBitrateNotAvailableView", "qualitySlider", "okButton",
             "cancelButton"});
    CLAMEAudioCodecEncodingSettings lame;
    // With this method the bit rate box and the quality box are both expected, and the minimum of
    // 96 gives the minimum controls a value to show.
    lame.mMethod = 1;
    lame.mMinimumBitRate = 96;
    LAMEAudioCodecSettingsWindow lameWindow;
    lameWindow.fill(lame, *track);
    sRender(picture, lameWindow, "MP3 encoder",
            {"methodPopUpButton", "bitrateBox", "bitratePopUpButton", "bitrateAllowSampleRateAdjustmentCheckBox",
             "bitrateMinimumEnabledCheckBox", "bitrateMinimumPopUpButton", "bitrateMinimumStrictlyEnforcedCheckBox",
             "bitrateMaximumEnabledCheckBox", "bitrateMaximumPopUpButton", "qualityBox", "qualitySlider",
             "stereoModePopUpButton", "audioIsCopyrightedCheckBox", "originalMaterialCheckBox",
             "enforceStrictISOComplianceCheckBox", "okButton", "cancelButton"});
}
