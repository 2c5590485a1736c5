// What the settings windows store reaches the files the processor writes: 3 s of stereo pink noise converted with
// each setting, read back by the formats' own tools.

#include "CData.h"
#include "CFLACAudioCodec.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CVorbisAudioCodec.h"
#include "CWAVEMediaFileSettings.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ProcessorJob;

namespace {

// The one file the job wrote, converted from the noise with the format and settings.
std::string sConvert(SJob& job, UInt32 fileTypeID, UInt32 codecID, const CData& codecSettings,
                     const CData& fileSettings = CData())
{
    job.addWave("noise.wav", {"-r", "44100", "-b", "16", "-c", "2"}, {"synth", "3", "pinknoise", "vol", "0.5"});
    std::unique_ptr<CFileMediaInfo> format = sMakeOutputInfo(SOutputFormat{fileTypeID, codecID, 16, 2, 44100.0f});
    format->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(codecSettings);
    format->setFileSettings(fileSettings);
    job.mSettings.mFileMediaInfo = *format;
    // Undithered: the encoders see the noise itself, as the tools' own runs do.
    job.mSettings.mDitheringOption = 0;
    EXPECT_TRUE(job.run());
    std::string folder = job.outputPath("");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        return entry.path().string();
    ADD_FAILURE() << "nothing written";
    return std::string();
}

std::string sOutput(const std::vector<std::string>& arguments)
{
    std::string text;
    EXPECT_EQ(sRunProgram(arguments, &text), 0) << arguments[0];
    return text;
}

struct SFLACAnalysis {
    std::set<std::string> mSubframeTypes;
    std::set<std::string> mChannelAssignments;
    int mMaxLPCOrder = 0;
};

// flac -a: one line per frame ("channel_assignment=...") and per subframe ("type=LPC order=...").
SFLACAnalysis sAnalyse(const std::string& path)
{
    std::string analysis = path + ".ana";
    EXPECT_EQ(sRunProgram({"flac", "-a", "-s", "-f", "-o", analysis, path}), 0);
    SFLACAnalysis result;
    std::ifstream stream(analysis);
    for (std::string line; std::getline(stream, line);) {
        std::istringstream words(line);
        std::string word;
        bool isLPC = false;
        while (words >> word) {
            if (word.rfind("type=", 0) == 0) {
                result.mSubframeTypes.insert(word.substr(5));
                isLPC = word == "type=LPC";
            } else if (isLPC && (word.rfind("order=", 0) == 0)) {
                result.mMaxLPCOrder = std::max(result.mMaxLPCOrder, std::stoi(word.substr(6)));
            } else if (word.rfind("channel_assignment=", 0) == 0) {
                result.mChannelAssignments.insert(word.substr(19));
            }
        }
    }
    std::remove(analysis.c_str());
    return result;
}

// On PATH (some of these tools answer no version option with success).
bool sIsOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders((path != nullptr) ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / program))
            return true;
    }
    return false;
}

#define SKIP_WITHOUT(program)                                                                                       \
    if (!sIsOnPath(program))                                                                                        \
    GTEST_SKIP() << program " is not installed"

} // namespace

TEST(FormatSettingsRoundTripTests, FLACLevels)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("metaflac");
    SKIP_WITHOUT("flac");
    struct SCase {
        SInt32 mLevel;
        const char* mBlockSize;
        bool mHasLPC;
        int mMaxLPCOrder;
        bool mIndependentOnly;
    };
    for (const SCase& testCase : {SCase{0, "1152", false, 0, true}, SCase{2, "1152", false, 0, false},
                                  SCase{5, "4608", true, 8, false}, SCase{8, "4608", true, 12, false}}) {
        SCOPED_TRACE(testCase.mLevel);
        CFLACAudioCodecEncodingSettings settings;
        settings.mCompressionLevel = testCase.mLevel;
        settings.applyCompressionLevel(testCase.mLevel);
        SJob job;
        std::string path = sConvert(job, 'FLAC', 'FLAC', sMakeFLACAudioCodecSettingsData(settings));
        EXPECT_EQ(sOutput({"metaflac", "--show-min-blocksize", "--show-max-blocksize", path}),
                  std::string(testCase.mBlockSize) + "\n" + testCase.mBlockSize + "\n");
        EXPECT_EQ(sRunProgram({"flac", "-t", "-s", path}), 0);
        SFLACAnalysis analysis = sAnalyse(path);
        EXPECT_EQ(analysis.mSubframeTypes.count("LPC") != 0, testCase.mHasLPC);
        EXPECT_LE(analysis.mMaxLPCOrder, testCase.mMaxLPCOrder);
        EXPECT_EQ(analysis.mChannelAssignments == std::set<std::string>{"INDEPENDENT"}, testCase.mIndependentOnly);
    }
}

TEST(FormatSettingsRoundTripTests, VorbisManagedBitRates)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("ogginfo");
    struct SCase {
        bool mMinimum, mMaximum;
        const char* mNominal;
        const char* mUpper;
        const char* mLower;
    };
    for (const SCase& testCase : {SCase{true, true, "Nominal bitrate: 128.000000", "Upper bitrate: 192.000000",
                                        "Lower bitrate: 96.000000"},
                                  SCase{false, false, "Nominal bitrate: 128.000000", "Upper bitrate not set",
                                        "Lower bitrate not set"}}) {
        SVorbisAudioCodecSettings settings;
        settings.mEncodeBasedOnQuality = false;
        settings.mAverageBitrate = 128000;
        settings.mAverageBitrateMinimum = 96000;
        settings.mAverageBitrateMaximum = 192000;
        settings.mAverageBitrateMinimumEnabled = testCase.mMinimum;
        settings.mAverageBitrateMaximumEnabled = testCase.mMaximum;
        SJob job;
        std::string path = sConvert(job, 'OGG ', 'Vorb', CVorbisAudioCodec::sMakeSettingsData(settings));
        std::string info = sOutput({"ogginfo", path});
        for (const char* line : {testCase.mNominal, testCase.mUpper, testCase.mLower})
            EXPECT_NE(info.find(line), std::string::npos) << line << " in " << info;
    }
}

TEST(FormatSettingsRoundTripTests, LAMEMethodsAndFlags)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("mediainfo");
    struct SCase {
        UInt32 mMethod;
        UInt32 mBitRate;
        UInt8 mQuality;
        UInt32 mStereoMode;
        std::vector<const char*> mExpected;
    };
    const std::vector<SCase> cases = {{2, 128, 2, 0, {"-V 2", "--vbr-old"}},
                                      {1, 160, 5, 0, {"--abr 160"}},
                                      {0, 192, 5, 0, {"-b 192"}},
                                      {0, 192, 5, 1, {"-m m"}},
                                      {0, 192, 5, 2, {"-m s"}},
                                      {0, 192, 5, 3, {"-m j"}}};
    for (const SCase& testCase : cases) {
        CLAMEAudioCodecEncodingSettings settings;
        settings.mMethod = testCase.mMethod;
        settings.mBitRate = testCase.mBitRate;
        settings.mQuality = testCase.mQuality;
        settings.mStereoMode = testCase.mStereoMode;
        SJob job;
        std::string path = sConvert(job, 'MP3 ', 'LAME', sMakeLAMEAudioCodecSettingsData(settings));
        std::string library = sOutput({"mediainfo", "--Inform=Audio;%Encoded_Library_Settings%", path});
        for (const char* expected : testCase.mExpected)
            EXPECT_NE(library.find(expected), std::string::npos) << expected << " in " << library;
    }
}

TEST(FormatSettingsRoundTripTests, CustomExtensionsNameTheOutputs)
{
    SKIP_WITHOUT_SOX();
    for (const char* extension : {"bwv", "../x", "a/b"}) {
        CWAVEMediaFileSettings settings;
        settings.mExtensionIndex = CWAVEMediaFileSettings::kExtensionCustom;
        settings.mCustomExtension = CString(extension);
        SJob job;
        std::string path = sConvert(job, 'WAVE', 'NONE', CData(), settings.getData());
        SCOPED_TRACE(path);
        // Written inside the destination, whatever the text.
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(job.outputPath("")).parent_path());
        EXPECT_EQ(sSoxInfo(path, "-r"), "44100");
        if (std::string(extension) == "bwv")
            EXPECT_EQ(std::filesystem::path(path).extension(), ".bwv");
    }
}
