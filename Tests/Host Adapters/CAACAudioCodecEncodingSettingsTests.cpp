/*
 * Checks how AAC encoder settings pass between a stored blob, a settings record, the menus offered
 * for them and the procedure that edits them on a track. The first tests feed blobs to the readers
 * and compare the bytes the writers return; the next ones turn sample rate and mode into bitrate
 * names and look at what the initialiser fills in. The last test puts a scripted window in place
 * of the user, calls the procedure by mode and reads the outcome from the track. The LC and LD
 * functions share one byte layout, so the same blobs serve both.
 */
#include "CAACAudioCodecEncodingSettings.h"

#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CFileMediaInfo.h"
#include "CMediaInfoBitrateInfo.h"
#include "MediaFormatSettingsUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

CData sBlob(std::vector<UInt8> bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// Fills a pointer list through the LC or LD function and keeps just the names, so that lists can
// be compared by value. The pointers are not deleted here, because at least the "Recommended"
// entry is shared between lists.
std::vector<CString> sNames(bool lowDelay, Float32 sampleRate, UInt32 mode)
{
    CAudioTrackMediaInfo track(nullptr);
    track.setSampleRate(sampleRate);
    TPtrArray<CMediaInfoBitrateInfo*> infos;
    if (lowDelay)
        sGetAACLDBitrateInfos(infos, track, mode);
    else
        sGetAACLCBitrateInfos(infos, track, mode);
    std::vector<CString> names;
    for (const CMediaInfoBitrateInfo* info : infos)
        names.push_back(info->mName);
    return names;
}

// Puts "Recommended" in front, so expected lists leave it out and the first real bitrate sits at
// index 1. With no values the result still has one entry, unlike the empty list that mode 4 gives.
std::vector<CString> sKbps(std::initializer_list<const char*> values)
{
    std::vector<CString> names{CString("Recommended")};
    for (const char* value : values)
        names.push_back(CString(value));
    return names;
}

} // namespace

// The first byte picks the layout and the length must suffice for it. Anything else reads as the
// defaults: mode 3, bitrate -1 and quality 127.
TEST(CAACAudioCodecEncodingSettingsTests, BlobsReadByVersionAndLength)
{
    struct SCase {
        std::vector<UInt8> mBytes;
        SInt32 mMode;
        SInt32 mBitRate;
        UInt32 mQuality;
    };
    // Version 1 keeps the quality ahead of the bitrate. Numbers are big-endian: byte 7 ends the
    // mode, byte 11 the quality, and bytes 12 to 15 read 0x0001F400, which is 128000.
    std::vector<UInt8> version1(20, 0);
    version1[0] = 1;
    version1[7] = 1;
    version1[11] = 90;
    version1[13] = 0x01;
    version1[14] = 0xF4;
    // Version 2 swaps the last two fields, so its bitrate is at bytes 8 to 11 and its quality at
    // 12 to 15. Sixteen bytes are enough for it and fifteen are not, while a version 1 blob of
    // sixteen bytes is still too short.
    const SCase cases[] = {
            {{}, 3, -1, 127},
            {{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 6}, 3, -1, 127},
            {version1, 1, 128000, 90},
            {{2, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0xF4, 0, 0, 0, 0, 0x40}, 2, 128000, 64},
            {{2, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0xF4, 0, 0, 0, 0}, 3, -1, 127},
            {{3, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0xF4, 0, 0, 0, 0, 0x40}, 3, -1, 127},
    };
    for (const SCase& testCase : cases) {
        CAACLCAudioCodecEncodingSettings settings;
        // A quality that no case expects, so the fallback to 127 has to be written by the reader
        // and cannot be a leftover from the constructor.
        settings.mQuality = 5;
        sGetAACLCAudioCodecEncodingSettings(settings, sBlob(testCase.mBytes));
        EXPECT_EQ(settings.mBitRateControlMode, testCase.mMode);
        EXPECT_EQ(settings.mBitRate, testCase.mBitRate);
        EXPECT_EQ(settings.mQuality, testCase.mQuality);
        CAACLDAudioCodecEncodingSettings lowDelay;
        sGetAACLDAudioCodecEncodingSettings(lowDelay, sBlob(testCase.mBytes));
        EXPECT_EQ(lowDelay.mBitRate, testCase.mBitRate);
    }
}

// Writing gives the version 2 layout, the same bytes that the reading test above decodes to mode
// 2, bitrate 128000 and quality 64.
TEST(CAACAudioCodecEncodingSettingsTests, WritesVersionTwo)
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 2;
    settings.mBitRate = 128000;
    settings.mQuality = 64;
    CData expected = sBlob({0x02, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0x01, 0xF4, 0x00, 0, 0, 0, 0x40});
    EXPECT_EQ(sMakeAACLCAudioCodecSettingsData(settings), expected);
    CAACLDAudioCodecEncodingSettings lowDelay;
    // Assigns through the base class, which copies the LC fields into the LD record in one step.
    static_cast<CAACLCAudioCodecEncodingSettings&>(lowDelay) = settings;
    EXPECT_EQ(sMakeAACLDAudioCodecSettingsData(lowDelay), expected);
}

// Mode 2 names ranges whose upper end is the lower one plus an eighth, rounded down: 24 gives 27,
// and 28 gives 31.5, shown as 31. Modes 0 and 1 name single rates, mode 3 offers only
// "Recommended", and mode 4 offers nothing.
TEST(CAACAudioCodecEncodingSettingsTests, BitRateChoicesFollowModeAndRate)
{
    EXPECT_EQ(sNames(false, 12000, 2),
              sKbps({"24 kbps - 27 kbps", "28 kbps - 31 kbps", "32 kbps - 36 kbps", "40 kbps - 45 kbps",
                     "48 kbps - 54 kbps", "56 kbps - 63 kbps", "64 kbps - 72 kbps"}));
    EXPECT_EQ(sNames(false, 11025, 2)[1], CString("16 kbps - 18 kbps"));
    // Half a hertz above 44100 checks a rate that equals no menu entry. The 14 names are
    // "Recommended" and 13 ranges.
    EXPECT_EQ(sNames(false, 44100.5f, 2)[1], CString("64 kbps - 72 kbps"));
    EXPECT_EQ(sNames(false, 44100.5f, 2).size(), 14u);
    // Differs in both rate and mode yet must match: in the constant and average lists for LC the
    // sample rate plays no part here.
    EXPECT_EQ(sNames(false, 8000, 0), sNames(false, 48000, 1));
    EXPECT_EQ(sNames(false, 8000, 0).back(), CString("320 kbps"));
    EXPECT_EQ(sNames(true, 44100, 0), sKbps({"64 kbps", "80 kbps", "96 kbps", "112 kbps", "128 kbps", "144 kbps",
                                             "160 kbps", "192 kbps", "224 kbps", "320 kbps"}));
    EXPECT_EQ(sNames(true, 16000, 2)[1], CString("24 kbps - 27 kbps"));
    for (Float32 rate : {8000.0f, 44100.0f, 44100.5f}) {
        EXPECT_EQ(sNames(false, rate, 3), sKbps({}));
        EXPECT_EQ(sNames(true, rate, 3), sKbps({}));
        EXPECT_TRUE(sNames(false, rate, 4).empty());
    }

    // One "Recommended" per list, kept for the program's life.
    CAudioTrackMediaInfo track(nullptr);
    // Comparing pointers, not names, shows that both lists hold the same object. Its bitrate,
    // 0xFFFFFFFF, is the unsigned form of the -1 that a default record carries.
    TPtrArray<CMediaInfoBitrateInfo*> first, second;
    sGetAACLCBitrateInfos(first, track, 3);
    sGetAACLCBitrateInfos(second, track, 3);
    EXPECT_EQ(first[0], second[0]);
    EXPECT_EQ(first[0]->mBitRate, 0xFFFFFFFFu);
}

// The 'mp4a' record comes from the registry, which shows that the codec is registered there, while
// the other two records call the initialiser directly with a codec ID set beforehand.
TEST(CAACAudioCodecEncodingSettingsTests, InitialiserListsMenus)
{
    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('mp4a'));
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->mAllowsUnchangedSampleRate);
    EXPECT_FALSE(settings->mAllowsOtherSampleRate || settings->mAllowsPullUpPullDownSampleRates ||
                 settings->mAllowsHighSampleRates || settings->mAllowsUnchangedBits);
    EXPECT_TRUE(settings->mAllowsUnchangedChannels);
    CString name;
    ASSERT_EQ(CAudioCodec::getBitsCount(*settings), 1u);
    EXPECT_EQ(CAudioCodec::getBitsAtIndex(*settings, 0, &name), 16);
    EXPECT_EQ(name, CString("n/a"));
    std::vector<Float32> rates;
    for (UInt32 index = 0; index < CAudioCodec::getSampleRateCount(*settings); index++)
        rates.push_back(CAudioCodec::getSampleRateAtIndex(*settings, index));
    EXPECT_EQ(rates, (std::vector<Float32>{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}));
    std::vector<UInt16> maps;
    for (UInt32 index = 0; index < CAudioCodec::getChannelMapCount(*settings); index++)
        maps.push_back(CAudioCodec::getChannelMapAtIndex(*settings, index));
    EXPECT_EQ(maps, (std::vector<UInt16>{0x0001, 0x0002, 0x0303, 0x0504, 0x0704, 0x0805, 0x0406, 0x0606, 0x0207,
                                         0x0507, 0x0208, 0x0708}));
    // Index 6 is 0x0406 in the list above; its low byte, 6, agrees with the six speakers in the
    // name.
    CAudioCodec::getChannelMapAtIndex(*settings, 6, &name);
    EXPECT_EQ(name, CString("5.1 - C L R Ls Rs LFE"));

    CAudioCodecEncodingSettings lowDelay;
    lowDelay.mCodecID = 'aacl';
    sInitAACAudioCodecEncodingSettings(&lowDelay);
    EXPECT_EQ(CAudioCodec::getSampleRateCount(lowDelay), 6u);
    EXPECT_EQ(CAudioCodec::getChannelMapCount(lowDelay), 4u);
    // An ID that is neither AAC codec must leave the menus empty.
    CAudioCodecEncodingSettings other;
    other.mCodecID = 'alac';
    sInitAACAudioCodecEncodingSettings(&other);
    EXPECT_EQ(CAudioCodec::getBitsCount(other), 0u);
}

namespace {

// Moves every record it is shown to the constant mode, answering OK or Cancel.
struct SScriptedAACWindow : CMediaFormatSettingsUIInterface {
    bool mAnswer = true;
    std::vector<bool> mLowDelayShown;

    bool runWAVESettings(CWAVEMediaFileSettings&, bool) override { return false; }
    bool runAIFFSettings(CAIFFMediaFileSettings&) override { return false; }
    bool runMP3Settings(CMP3MediaFileSettings&) override { return false; }
    bool runSingleExtensionSettings(CMP4MediaFileSettings&, UInt32) override { return false; }
    // Changes the record even when the answer is Cancel, so a caller that ignored the answer would
    // store mode 0 and fail the test.
    bool runAACSettings(CAACLCAudioCodecEncodingSettings& settings, const CAudioTrackMediaInfo&, bool isLowDelay) override
    {
        mLowDelayShown.push_back(isLowDelay);
        settings.mBitRateControlMode = 0;
        return mAnswer;
    }
    bool runFLACSettings(CFLACAudioCodecEncodingSettings&) override { return false; }
    bool runVorbisSettings(SVorbisAudioCodecSettings&, const CAudioTrackMediaInfo&) override { return false; }
    bool runLAMESettings(CLAMEAudioCodecEncodingSettings&, const CAudioTrackMediaInfo&) override { return false; }
};

} // namespace

// Mode 0 stores defaults for 'mp4a', mode 1 leaves the track alone, and mode 2 opens the window
// for either AAC codec. After a Cancel the track holds the defaults, without the window's change.
TEST(CAACAudioCodecEncodingSettingsTests, TheSettingsProcedureByModeAndCodec)
{
    SScriptedAACWindow window;
    MediaFormatSettingsUI::setInterface(&window);
    CAACLCAudioCodecEncodingSettings constant;
    constant.mBitRateControlMode = 0;
    struct SCase {
        UInt32 mCodecID;
        SInt32 mMode;
        bool mAnswer;
        CData mStored;
    };
    const CData defaults = sMakeAACLCAudioCodecSettingsData(CAACLCAudioCodecEncodingSettings());
    // An empty blob in the last column means that the track must keep what it had.
    const std::vector<SCase> cases = {
            {'mp4a', 0, true, defaults},  {'mp4a', 1, true, CData()},
            {'mp4a', 2, true, sMakeAACLCAudioCodecSettingsData(constant)}, {'mp4a', 2, false, defaults},
            {'aacl', 2, true, sMakeAACLCAudioCodecSettingsData(constant)}, {'aacl', 1, true, CData()},
            {'NONE', 2, true, CData()},   {'NONE', 0, true, CData()},
    };
    for (const SCase& testCase : cases) {
        window.mAnswer = testCase.mAnswer;
        CFileMediaInfo file(nullptr);
        CAudioTrackMediaInfo* track = file.addAudioTrackMediaInfo();
        track->setCodecTypeID(testCase.mCodecID);
        // A marker that matches no valid settings blob, so an untouched track can be told from one
        // given defaults.
        track->setCodecSettings(CData(UInt8(0xFF)));
        SMediaFormatSettingsUIInfo info{&file, track};
        sAACAudioCodecSettingsProc(&info, testCase.mMode);
        CData expected = (testCase.mStored.isEmpty() ? CData(UInt8(0xFF)) : testCase.mStored);
        EXPECT_EQ(track->getCodecSettings(), expected) << testCase.mCodecID << " " << testCase.mMode;
    }
    // Three of the eight cases open the window: 'mp4a' with OK, 'mp4a' with Cancel, then 'aacl'.
    // The 'NONE' case in mode 2 must not.
    EXPECT_EQ(window.mLowDelayShown, (std::vector<bool>{false, false, true}));
    // The window lives on this function's stack, so the interface must be cleared before it goes.
    MediaFormatSettingsUI::setInterface(nullptr);
}
