/*
 * Checks the registry that turns a codec ID into decoders, encoders, names and encoding settings.
 * Two empty codec classes and the factories that make them are registered under IDs, and
 * dynamic_cast then tells which factory an ID leads to. The tests share the registry's static
 * entries and a counter of ready callbacks, so tests that read the counter first set it to 0. The
 * last test runs the platform and ADPCM settings initialisers directly, against a table of
 * expected menus.
 */
#include "CAudioCodecRegistry.h"

#include "CAudioCodec.h"
#include "CAudioCodecNames.h"
#include "CUncompressedAudioCodec.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The two classes add nothing to their base and differ in type alone, which is what dynamic_cast
// needs to tell a decoder factory's product from an encoder factory's.
class CTestDecoder : public CUncompressedAudioCodec {};
class CTestEncoder : public CUncompressedAudioCodec {};

CAudioCodec* sCreateTestDecoder(UInt32 codecID)
{
    return new CTestDecoder;
}

CAudioCodec* sCreateTestEncoder(UInt32 codecID)
{
    return new CTestEncoder;
}

// Adds a single bit depth, so a count of 1 in settings made by the registry shows that this
// procedure ran.
void sFillTestSettings(CAudioCodecEncodingSettings* settings)
{
    CAudioCodec::addBits(*settings, 16);
}

UInt32 sReadyCount = 0;

void sCountReady()
{
    sReadyCount++;
}

// Reads the bit depths in index order and appends their names in the same order. The names vector
// is not cleared first, so a caller that compares the whole of it passes an empty one.
std::vector<UInt8> sBits(const CAudioCodecEncodingSettings& settings, std::vector<std::string>* names)
{
    std::vector<UInt8> bits;
    for (UInt32 index = 0; index < CAudioCodec::getBitsCount(settings); index++) {
        CString name;
        bits.push_back(CAudioCodec::getBitsAtIndex(settings, index, &name));
        names->push_back(name.getCString().getBytes());
    }
    return bits;
}

} // namespace

TEST(CAudioCodecRegistryTests, ALaterRegistrationOfAnIDChangesNothing)
{
    // 'NONE' is expected to have an entry before this call. The ready procedure still runs, hence
    // the count of 1, while the names and the encoder stay those of the first entry.
    sReadyCount = 0;
    CAudioCodecRegistry::registerAudioCodec('NONE', CString("Other"), sCreateTestEncoder, sCountReady,
                                            sFillTestSettings);
    EXPECT_EQ(sReadyCount, 1u);
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('NONE'), CString("None"));
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('NONE'), CString("None"));
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder('NONE'));
    EXPECT_EQ(dynamic_cast<CTestEncoder*>(codec.get()), nullptr);
}

TEST(CAudioCodecRegistryTests, AnEncoderAndADecoderOfOneIDMakeOneEntry)
{
    sReadyCount = 0;
    CAudioCodecRegistry::registerAudioEncoder('tst1', CString("Test Encoder"), sCreateTestEncoder, sCountReady,
                                              sFillTestSettings);
    CAudioCodecRegistry::registerAudioDecoder('tst1', CString("Test Decoder"), sCreateTestDecoder, sCountReady);
    // One callback per registration: both calls pass sCountReady, so joining them in one entry
    // must not swallow the second.
    EXPECT_EQ(sReadyCount, 2u);
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('tst1'), CString("Test Decoder"));
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('tst1'), CString("Test Encoder"));

    // Both factories sit in the first entry, which the create operations take.
    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder('tst1'));
    std::unique_ptr<CAudioCodec> encoder(CAudioCodecRegistry::createEncoder('tst1'));
    EXPECT_NE(dynamic_cast<CTestDecoder*>(decoder.get()), nullptr);
    EXPECT_NE(dynamic_cast<CTestEncoder*>(encoder.get()), nullptr);

    std::unique_ptr<CAudioCodecEncodingSettings> settings(
            CAudioCodecRegistry::createAudioCodecEncodingSettings('tst1'));
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->mCodecID, (UInt32) 'tst1');
    // The two registrations gave different names, so this shows that the settings take the
    // encoder's. The single bit depth below comes from sFillTestSettings.
    EXPECT_EQ(settings->mName, CString("Test Encoder"));
    EXPECT_EQ(CAudioCodec::getBitsCount(*settings), 1u);
}

TEST(CAudioCodecRegistryTests, ADecoderOnlyIDHasNoEncoder)
{
    SLogRecorder recorder;
    EXPECT_EQ(CAudioCodecRegistry::createEncoder('fPCM'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createAudioCodecEncodingSettings('fPCM'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::getEncoderNameForID('fPCM'), CString("Unknown Audio Codec"));
    // ElementsAre with one matcher demands exactly one message from the three calls above, so a
    // second line logged for the same ID would fail here. EndsWith leaves the start of the line
    // open.
    EXPECT_THAT(recorder.getMessages(),
                testing::ElementsAre(testing::EndsWith(" CAudioCodecRegistry - Unknown codecID: 'fPCM'")));
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID('fPCM'), CString("None"));

    std::unique_ptr<CAudioCodec> decoder(CAudioCodecRegistry::createDecoder('fPCM'));
    EXPECT_NE(dynamic_cast<CUncompressedAudioCodec*>(decoder.get()), nullptr);
}

TEST(CAudioCodecRegistryTests, UnknownIDsGiveNothing)
{
    SLogRecorder recorder;
    EXPECT_EQ(CAudioCodecRegistry::createDecoder('zzzz'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createEncoder('zzzz'), nullptr);
    EXPECT_EQ(CAudioCodecRegistry::createAudioCodecEncodingSettings('zzzz'), nullptr);
    // Compares addresses, not text: the registry must return a reference to the one shared unknown
    // name, not to another string that reads the same.
    EXPECT_EQ(&CAudioCodecRegistry::getDecoderNameForID('zzzz'), &CAudioCodecNames::getUnknownName());
    EXPECT_THAT(recorder.getMessages(),
                testing::ElementsAre(testing::EndsWith(" CAudioCodecRegistry - Unknown codecID: 'zzzz'")));
}

TEST(CAudioCodecRegistryTests, TheMediaModelNamesCodecsThroughTheRegistry)
{
    EXPECT_EQ(CAudioCodecNames::getDecoderName('fl32'), CString("32-bit Floating Point"));
    EXPECT_EQ(CAudioCodecNames::getDecoderName('zzzz'), CString("Unknown Audio Codec"));
}

TEST(CAudioCodecRegistryTests, PCMSettingsAreLeftToTheFileTypes)
{
    for (UInt32 codecID : {'NONE', 'fl32'}) {
        std::unique_ptr<CAudioCodecEncodingSettings> settings(
                CAudioCodecRegistry::createAudioCodecEncodingSettings(codecID));
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->mName, CAudioCodecRegistry::getEncoderNameForID(codecID));
        EXPECT_EQ(settings->mSettingsProc, nullptr);
        EXPECT_FALSE(settings->mAllowsUnchangedSampleRate || settings->mAllowsOtherSampleRate ||
                     settings->mAllowsPullUpPullDownSampleRates || settings->mAllowsHighSampleRates ||
                     settings->mAllowsUnchangedBits || settings->mAllowsUnchangedChannels);
        EXPECT_EQ(CAudioCodec::getBitsCount(*settings), 0u);
        EXPECT_EQ(CAudioCodec::getChannelMapCount(*settings), 0u);
        EXPECT_EQ(CAudioCodec::getSampleRateCount(*settings), 0u);
    }
    std::unique_ptr<CAudioCodecEncodingSettings> none(CAudioCodecRegistry::createAudioCodecEncodingSettings('NONE'));
    EXPECT_EQ(none->mName, CString("None"));
}

TEST(CAudioCodecRegistryTests, TheFixedMenusOfThePlatformAndADPCMCodecs)
{
    // Flags: unchanged rate, other rates, pull-up/pull-down, extended rates, unchanged bits, unchanged channels.
    struct SCase {
        UInt32 mCodecID;
        CAudioCodecEncodingSettings::InitializeProc mInitializeProc;
        // Holds the flags in the order in which the loop below gathers them from the settings; the
        // two lists are compared by position.
        std::vector<bool> mFlags;
        UInt32 mSampleRateCount;
        std::vector<UInt8> mBits;
        // Kept apart from mBits because the shown name need not match the stored depth: 'alaw' and
        // 'ulaw' store 16 and show "8".
        std::vector<std::string> mBitsNames;
    };
    const std::vector<SCase> cases = {
            {'ima4', sInitializeIMAADPCMEncodingSettings, {1, 1, 1, 1, 0, 1}, 12, {16}, {"16"}},
            {0x6D730011, sInitializeIMAADPCMEncodingSettings, {1, 1, 1, 0, 0, 1}, 8, {16}, {"16"}},
            {'alac', sInitializeAppleLosslessEncodingSettings, {1, 1, 1, 1, 1, 1}, 12, {16, 24, 32},
             {"16", "24", "32"}},
            {'alaw', sInitializeALawMuLawEncodingSettings, {1, 1, 1, 1, 0, 1}, 12, {16}, {"8"}},
            {'ulaw', sInitializeALawMuLawEncodingSettings, {1, 1, 1, 1, 0, 1}, 12, {16}, {"8"}},
            // An ID the initialiser does not serve is left as made.
            {'alac', sInitializeIMAADPCMEncodingSettings, {0, 0, 0, 0, 0, 0}, 0, {}, {}},
            {'ima4', sInitializeALawMuLawEncodingSettings, {0, 0, 0, 0, 0, 0}, 0, {}, {}},
    };
    for (const SCase& testCase : cases) {
        CAudioCodecEncodingSettings settings;
        // The ID must be in place before the procedure runs, since the procedure goes by it: the
        // same one fills the settings for 'ima4' and leaves them alone for 'alac'.
        settings.mCodecID = testCase.mCodecID;
        testCase.mInitializeProc(&settings);
        std::vector<bool> flags = {settings.mAllowsUnchangedSampleRate, settings.mAllowsOtherSampleRate,
                                   settings.mAllowsPullUpPullDownSampleRates, settings.mAllowsHighSampleRates,
                                   settings.mAllowsUnchangedBits, settings.mAllowsUnchangedChannels};
        std::string label = CString(testCase.mCodecID, CString::EOSTypeForm::kQuoted).getCString().getBytes();
        EXPECT_EQ(flags, testCase.mFlags) << label;
        ASSERT_EQ(CAudioCodec::getSampleRateCount(settings), testCase.mSampleRateCount) << label;
        // Without this guard a count of 0 would make the last index, 0 - 1 in UInt32, 4294967295.
        if (testCase.mSampleRateCount > 0) {
            EXPECT_EQ(CAudioCodec::getSampleRateAtIndex(settings, 0), 8000.0f);
            EXPECT_EQ(CAudioCodec::getSampleRateAtIndex(settings, testCase.mSampleRateCount - 1),
                      (testCase.mSampleRateCount == 12) ? 192000.0f : 48000.0f);
        }
        std::vector<std::string> names;
        EXPECT_EQ(sBits(settings, &names), testCase.mBits) << label;
        EXPECT_EQ(names, testCase.mBitsNames) << label;
        std::vector<UInt16> channelMaps;
        for (UInt32 index = 0; index < CAudioCodec::getChannelMapCount(settings); index++)
            channelMaps.push_back(CAudioCodec::getChannelMapAtIndex(settings, index));
        const std::vector<UInt16> allMaps = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        // An empty mBits marks a row whose ID is not served, and such a row expects no channel
        // maps either; the served rows expect the ten maps 1 to 10 in order.
        EXPECT_EQ(channelMaps, testCase.mBits.empty() ? std::vector<UInt16>() : allMaps) << label;
    }
}
