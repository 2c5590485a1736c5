// What the settings windows store reaches the files the processor writes: 3 s of stereo pink noise converted with
// each setting, read back by the formats' own tools.

#include "CAACAudioCodecEncodingSettings.h"
#include "CAIFFMediaFileSettings.h"
#include "CData.h"
#include "CFLACAudioCodec.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMP3MediaFileSettings.h"
#include "CMP4MediaFileSettings.h"
#include "CVorbisAudioCodec.h"
#include "CWAVEMediaFileSettings.h"
#include "SProcessorJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

using namespace ProcessorJob;

namespace {

// The one file the job wrote, converted from the noise with the format and settings.
std::string sConvert(SJob& job, UInt32 fileTypeID, UInt32 codecID, const CData& codecSettings,
                     const CData& fileSettings = CData(), UInt16 channels = 2)
{
    std::string channelCount = std::to_string(channels);
    // Three seconds at 44100 Hz are 132300 samples per channel. Several tests hand this same
    // noise.wav to a reference encoder, so its name and content matter beyond this function.
    job.addWave("noise.wav", {"-r", "44100", "-b", "16", "-c", channelCount}, {"synth", "3", "pinknoise", "vol", "0.5"});
    std::unique_ptr<CFileMediaInfo> format =
            sMakeOutputInfo(SOutputFormat{fileTypeID, codecID, 16, channels, 44100.0f});
    format->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(codecSettings);
    format->setFileSettings(fileSettings);
    job.mSettings.mFileMediaInfo = *format;
    // Undithered: the encoders see the noise itself, as the tools' own runs do.
    job.mSettings.mDitheringOption = 0;
    EXPECT_TRUE(job.run());
    std::string folder = job.outputPath("");
    // Takes whichever entry comes first, which is the output only while nothing else is in the
    // folder. Tests that put a reference file there must do so after this call, or convert with
    // another job.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        return entry.path().string();
    ADD_FAILURE() << "nothing written";
    return std::string();
}

std::string sOutput(const std::vector<std::string>& arguments)
{
    std::string text;
    // A failing program is recorded but doesn't end the test; the text collected so far is still
    // returned.
    EXPECT_EQ(sRunProgram(arguments, &text), 0) << arguments[0];
    return text;
}

// What flac's analysis says about one file, gathered over all its frames. The sets answer whether
// a kind of subframe or stereo coding occurs at all; the partition orders keep their frame number
// so that the last frame can be left out.
struct SFLACAnalysis {
    std::set<std::string> mSubframeTypes;
    std::set<std::string> mChannelAssignments;
    // Stays 0 when no subframe uses LPC.
    int mMaxLPCOrder = 0;
    // (frame, residual partition order) of every subframe that has a residual.
    std::vector<std::pair<int, int>> mPartitionOrders;
    int mFrames = 0;
};

// flac -a: one line per frame ("channel_assignment=...") and per subframe ("type=LPC order=...").
SFLACAnalysis sAnalyse(const std::string& path)
{
    std::string analysis = path + ".ana";
    EXPECT_EQ(sRunProgram({"flac", "-a", "-s", "-f", "-o", analysis, path}), 0);
    SFLACAnalysis result;
    std::ifstream stream(analysis);
    // A line is taken apart word by word, and isLPC starts anew with each line. It's needed
    // because fixed subframes also print "order=", which must not count as an LPC order; this
    // relies on "type=" standing before "order=".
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
            } else if (word.rfind("frame=", 0) == 0) {
                // Counted at the frame's own line, which comes before its subframes, so mFrames -
                // 1 is the index from 0 of the frame they belong to.
                result.mFrames++;
            } else if (word.rfind("partition_order=", 0) == 0) {
                result.mPartitionOrders.emplace_back(result.mFrames - 1, std::stoi(word.substr(16)));
            }
        }
    }
    std::remove(analysis.c_str());
    return result;
}

// On PATH (some of these tools answer no version option with success).
bool sIsOnPath(const char* program)
{
    // An unset PATH is read as an empty one and finds nothing. Empty entries between colons are
    // skipped too.
    const char* path = std::getenv("PATH");
    std::istringstream folders((path != nullptr) ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && std::filesystem::exists(std::filesystem::path(folder) / program))
            return true;
    }
    return false;
}

// The argument must be a string literal, as it's joined to the message at compile time.
// GTEST_SKIP() returns from the function it stands in, so this belongs in the test body and not in
// a helper.
#define SKIP_WITHOUT(program)                                                                                       \
    if (!sIsOnPath(program))                                                                                        \
    GTEST_SKIP() << program " is not installed"

} // namespace

TEST(FormatSettingsRoundTripTests, FLACLevels)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("metaflac");
    SKIP_WITHOUT("flac");
    // One compression level and what it must lead to. The LPC order is an upper limit, while the
    // partition orders are a range that includes both ends.
    struct SCase {
        SInt32 mLevel;
        const char* mBlockSize;
        bool mHasLPC;
        int mMaxLPCOrder;
        bool mIndependentOnly;
        int mMinPartitionOrder, mMaxPartitionOrder;
    };
    // Level 0, for example, must give blocks of 1152 samples, no LPC, left and right coded
    // independently, and partition order 2 throughout. Level 5 fixes the partition order at 3 and
    // allows LPC up to order 8.
    for (const SCase& testCase : {SCase{0, "1152", false, 0, true, 2, 2}, SCase{2, "1152", false, 0, false, 0, 3},
                                  SCase{5, "4608", true, 8, false, 3, 3}, SCase{8, "4608", true, 12, false, 0, 6}}) {
        SCOPED_TRACE(testCase.mLevel);
        CFLACAudioCodecEncodingSettings settings;
        settings.mCompressionLevel = testCase.mLevel;
        settings.applyCompressionLevel(testCase.mLevel);
        SJob job;
        std::string path = sConvert(job, 'FLAC', 'FLAC', sMakeFLACAudioCodecSettingsData(settings));
        // metaflac prints one number per line in the order asked; equal minimum and maximum mean a
        // fixed block size.
        EXPECT_EQ(sOutput({"metaflac", "--show-min-blocksize", "--show-max-blocksize", path}),
                  std::string(testCase.mBlockSize) + "\n" + testCase.mBlockSize + "\n");
        // The test mode decodes the whole file and compares the sound with the checksum stored in
        // it.
        EXPECT_EQ(sRunProgram({"flac", "-t", "-s", path}), 0);
        SFLACAnalysis analysis = sAnalyse(path);
        EXPECT_EQ(analysis.mSubframeTypes.count("LPC") != 0, testCase.mHasLPC);
        // An encoder may settle for less than the limit, so the order is only bounded here; level
        // 8 is compared with the reference as well.
        EXPECT_LE(analysis.mMaxLPCOrder, testCase.mMaxLPCOrder);
        if (testCase.mLevel == 8) {
            // The reference encoder with the row's settings on the same input picks the same highest order.
            std::string reference = path + ".reference.flac";
            ASSERT_EQ(sRunProgram({"flac", "-s", "-f", "-l", "12", "-e", "-b", "4608", "-r", "0,6", "-m", "-A",
                                   "tukey(5e-1)", "-o", reference, job.mLibrary.getPath("noise.wav")}),
                      0);
            EXPECT_EQ(analysis.mMaxLPCOrder, sAnalyse(reference).mMaxLPCOrder);
        }
        // Holds in both directions: level 0 may use nothing but independent channels, and the
        // other levels must have used another assignment at least once.
        EXPECT_EQ(analysis.mChannelAssignments == std::set<std::string>{"INDEPENDENT"}, testCase.mIndependentOnly);
        // The last frame may be too short for the partition orders asked.
        ASSERT_FALSE(analysis.mPartitionOrders.empty());
        for (const auto& [frame, order] : analysis.mPartitionOrders) {
            // A block must divide evenly into 2 to the power of the partition order. At 4608
            // samples a block, 132300 samples fill 28 blocks and leave 3276, which divides by 4
            // but not by 8, so the last frame can't reach the order 3 that level 5 asks for.
            if (frame == analysis.mFrames - 1)
                continue;
            EXPECT_GE(order, testCase.mMinPartitionOrder) << "frame " << frame;
            EXPECT_LE(order, testCase.mMaxPartitionOrder) << "frame " << frame;
        }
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
    // The settings are in bits per second and ogginfo prints kilobits, so 128000 appears as
    // 128.000000. The second case keeps the same limits but switches them off, and they must then
    // be missing from the file rather than written anyway.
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
    // Method 2 is variable and shows the quality as -V, 1 is average and 0 constant, both showing
    // the bit rate. The first row's 128 is therefore not looked for. The last three rows change
    // only the stereo mode: 1 is mono, 2 plain stereo and 3 joint stereo.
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
        // Reads back the settings that the encoder itself noted in the file, which shows what LAME
        // was really run with.
        std::string library = sOutput({"mediainfo", "--Inform=Audio;%Encoded_Library_Settings%", path});
        for (const char* expected : testCase.mExpected)
            EXPECT_NE(library.find(expected), std::string::npos) << expected << " in " << library;
    }
}

TEST(FormatSettingsRoundTripTests, CustomExtensionsNameTheOutputs)
{
    SKIP_WITHOUT_SOX();
    // The last two contain path separators and would lead to another folder if they were put into
    // the name as they are.
    for (const char* extension : {"bwv", "../x", "a/b"}) {
        CWAVEMediaFileSettings settings;
        settings.mExtensionIndex = CWAVEMediaFileSettings::kExtensionCustom;
        settings.mCustomExtension = CString(extension);
        SJob job;
        std::string path = sConvert(job, 'WAVE', 'NONE', CData(), settings.getData());
        SCOPED_TRACE(path);
        // Written inside the destination, whatever the text.
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(job.outputPath("")).parent_path());
        // Reading the rate with SoX shows that a whole WAVE file was written, whatever its name.
        EXPECT_EQ(sSoxInfo(path, "-r"), "44100");
        // Only the plain extension has a name fixed in advance; the other two are held to the
        // right folder and a readable file.
        if (std::string(extension) == "bwv")
            EXPECT_EQ(std::filesystem::path(path).extension(), ".bwv");
    }
}

namespace {

std::string sProbe(const std::string& path, const char* entry)
{
    std::string text = sOutput({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                std::string("stream=") + entry, "-of", "csv=p=0", path});
    // Only the first line counts. Without a line end find() gives npos, and the whole text is
    // returned.
    return text.substr(0, text.find('\n'));
}

// The 'fmt ' chunk's format tag of a RIFF file.
int sWAVEFormatTag(const std::string& path)
{
    std::string bytes = sReadBytes(path);
    size_t found = bytes.find("fmt ");
    // Needs the four-byte name, the four-byte size and the two bytes of the tag.
    if ((found == std::string::npos) || (found + 10 > bytes.size()))
        return -1;
    // The tag is little-endian, so the bytes FE FF give 0xFFFE. Going through UInt8 keeps bytes
    // from 0x80 up from turning negative.
    return (UInt8) bytes[found + 8] | ((UInt8) bytes[found + 9] << 8);
}

// Every MPEG-1 Layer III frame header after an ID3v2 tag: (copyright, original) of each.
std::vector<std::pair<bool, bool>> sMP3FrameFlags(const std::string& path)
{
    // Kilobits per second, indexed by the upper four bits of the third header byte. A zero here or
    // in the rates marks an index that gives no frame length, and the walk stops there.
    static const int kBitRates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kRates[] = {44100, 48000, 32000, 0};
    std::string bytes = sReadBytes(path);
    size_t offset = 0;
    if (bytes.compare(0, 3, "ID3") == 0)
        offset = 10 + (((UInt8) bytes[6] << 21) | ((UInt8) bytes[7] << 14) | ((UInt8) bytes[8] << 7) | (UInt8) bytes[9]);
    std::vector<std::pair<bool, bool>> flags;
    // The mask ignores the lowest bit, which tells whether a checksum follows, so FA and FB both
    // pass. Anything else, such as a tag at the end, ends the walk without an error, which is why
    // the caller checks the number of frames.
    while ((offset + 4 <= bytes.size()) && ((UInt8) bytes[offset] == 0xFF) && (((UInt8) bytes[offset + 1] & 0xFE) == 0xFA)) {
        auto header = (UInt8) bytes[offset + 2];
        int bitRate = kBitRates[header >> 4];
        int rate = kRates[(header >> 2) & 3];
        if ((bitRate == 0) || (rate == 0))
            break;
        auto last = (UInt8) bytes[offset + 3];
        flags.emplace_back((last & 0x08) != 0, (last & 0x04) != 0);
        // Steps to the next header. At 128 kbps and 44100 Hz a frame has 417 bytes after rounding
        // down, or 418 with the padding bit set.
        offset += (size_t) (144 * bitRate * 1000 / rate + ((header >> 1) & 1));
    }
    return flags;
}

} // namespace

TEST(FormatSettingsRoundTripTests, FileTypeSettingsReachTheFiles)
{
    SKIP_WITHOUT_SOX();
    // The channel mask makes the extensible form of a layout that has one (5.1 here); "wave" names the file.
    for (bool isExtensible : {false, true}) {
        CWAVEMediaFileSettings settings;
        settings.mIsExtensible = isExtensible;
        settings.mExtensionIndex = CWAVEMediaFileSettings::kExtensionWave;
        SJob job;
        std::string path = sConvert(job, 'WAVE', 'NONE', CData(), settings.getData(), 6);
        EXPECT_EQ(std::filesystem::path(path).extension(), ".wave");
        // 0xFFFE is the tag of the extensible form and 1 that of plain PCM.
        EXPECT_EQ(sWAVEFormatTag(path), isExtensible ? 0xFFFE : 1);
        EXPECT_EQ(sSoxInfo(path, "-c"), "6");
    }
    // Without ID3v1.1 an MP3 ends without its "TAG" block.
    for (bool writeID3v1 : {false, true}) {
        CMP3MediaFileSettings settings;
        settings.mWriteID3v1Tag = writeID3v1;
        SJob job;
        std::string bytes = sReadBytes(sConvert(job, 'MP3 ', 'LAME', CData(), settings.getData()));
        // Must hold before 128 is taken from the unsigned size below, where a shorter file would
        // wrap around.
        ASSERT_GT(bytes.size(), 128U);
        // An ID3v1 tag is always the last 128 bytes of the file and begins with "TAG", so its
        // place is checked and not just its presence.
        EXPECT_EQ(bytes.compare(bytes.size() - 128, 3, "TAG") == 0, writeID3v1);
    }
    // A custom extension names the single-extension types' outputs.
    for (const auto& [fileTypeID, codecID] : std::vector<std::pair<UInt32, UInt32>>{
                 {'FLAC', 'FLAC'}, {'OGG ', 'Vorb'}, {'.snd', 'NONE'}, {'Sd2f', 'NONE'}, {'MP4 ', 'mp4a'}}) {
        // The MP4 settings' data is given to all five types, so this also requires them to read
        // the choice and the custom text from the same layout.
        CMP4MediaFileSettings settings{CData()};
        settings.mExtensionChoice = 1;
        settings.mCustomExtension = CString("mine");
        SJob job;
        EXPECT_EQ(std::filesystem::path(sConvert(job, fileTypeID, codecID, CData(), settings.getData())).extension(),
                  ".mine")
                << fileTypeID;
    }
}

TEST(FormatSettingsRoundTripTests, VorbisQualityAsTheReferenceEncoder)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("ogginfo");
    SKIP_WITHOUT("oggenc");
    SVorbisAudioCodecSettings settings;
    // The settings count quality in tenths of oggenc's scale, so 0.7 is compared with -q 7 below.
    settings.mQuality = 0.7F;
    SJob job;
    // The conversion has to come first: sConvert() returns any file in the output folder, and the
    // reference is written there next.
    std::string ours = sOutput({"ogginfo", sConvert(job, 'OGG ', 'Vorb', CVorbisAudioCodec::sMakeSettingsData(settings))});
    std::string reference = job.outputPath("reference.ogg");
    ASSERT_EQ(sRunProgram({"oggenc", "-Q", "-q", "7", "-o", reference, job.mLibrary.getPath("noise.wav")}), 0);
    std::string theirs = sOutput({"ogginfo", reference});
    // Cuts out the text from the label to the end of its line, or gives an empty string where the
    // line is missing.
    auto nominal = [](const std::string& info) {
        size_t found = info.find("Nominal bitrate: ");
        return (found == std::string::npos) ? std::string() : info.substr(found, info.find('\n', found) - found);
    };
    // Checked on its own because two missing lines would compare as equal.
    EXPECT_FALSE(nominal(ours).empty()) << ours;
    EXPECT_EQ(nominal(ours), nominal(theirs));
    EXPECT_NE(ours.find("Upper bitrate not set"), std::string::npos);
    EXPECT_NE(ours.find("Lower bitrate not set"), std::string::npos);
}

TEST(FormatSettingsRoundTripTests, LAMEHeaderFlagsAndRateAdjustment)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("ffprobe");
    CLAMEAudioCodecEncodingSettings flagged;
    flagged.mMethod = CLAMEAudioCodecEncodingSettings::kMethodConstant;
    flagged.mCopyrighted = true;
    flagged.mOriginal = true;
    SJob job;
    std::vector<std::pair<bool, bool>> flags =
            sMP3FrameFlags(sConvert(job, 'MP3 ', 'LAME', sMakeLAMEAudioCodecSettingsData(flagged)));
    // At 1152 samples a frame, three seconds at 44100 Hz make about 115 frames. Demanding more
    // than 50 shows that the walk went through the file and that the loop below isn't passing on
    // next to nothing.
    ASSERT_GT(flags.size(), 50U);
    for (const auto& [copyright, original] : flags) {
        EXPECT_TRUE(copyright);
        EXPECT_TRUE(original);
    }
    // 32 kbps: with adjustment the rate lame -b 32 picks, without it the input's.
    std::string witness = job.outputPath("witness.mp3");
    ASSERT_EQ(sRunProgram({"lame", "--quiet", "-b", "32", job.mLibrary.getPath("noise.wav"), witness}), 0);
    for (bool allowAdjustment : {true, false}) {
        CLAMEAudioCodecEncodingSettings settings;
        settings.mMethod = CLAMEAudioCodecEncodingSettings::kMethodConstant;
        settings.mBitRate = 32;
        settings.mAllowSampleRateAdjustment = allowAdjustment;
        // A job of its own each time, since the first job's folder already holds an output and the
        // witness.
        SJob adjusted;
        std::string path = sConvert(adjusted, 'MP3 ', 'LAME', sMakeLAMEAudioCodecSettingsData(settings));
        EXPECT_EQ(sProbe(path, "sample_rate"), allowAdjustment ? sProbe(witness, "sample_rate") : "44100");
    }
}

TEST(FormatSettingsRoundTripTests, AACConstantBitRateAsTheReferenceEncoder)
{
    SKIP_WITHOUT_SOX();
    SKIP_WITHOUT("ffmpeg");
    SKIP_WITHOUT("ffprobe");
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    // In bits per second, where the LAME settings above count in kilobits.
    settings.mBitRate = 192000;
    SJob job;
    std::string ours = sConvert(job, 'MP4 ', 'mp4a', sMakeAACLCAudioCodecSettingsData(settings));
    std::string reference = job.outputPath("reference.m4a");
    ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-i", job.mLibrary.getPath("noise.wav"), "-c:a", "aac",
                           "-b:a", "192k", reference}),
              0);
    // stod() throws when ffprobe prints no number, which gtest reports as a failure of this test.
    double ourRate = std::stod(sProbe(ours, "bit_rate"));
    double theirRate = std::stod(sProbe(reference, "bit_rate"));
    // Compared with what the reference really reached and not with 192000, since an encoder's
    // average may stray from the rate asked. Five percent of 192000 is 9600 either way.
    EXPECT_NEAR(ourRate, theirRate, theirRate * 0.05);
}

namespace {

// The major version of the first ID3v2 tag in the file (2 or 3), -1 without one.
int sID3v2MajorVersion(const std::string& path)
{
    std::string bytes = sReadBytes(path);
    // Searched for in the whole file because WAVE and AIFF carry the tag inside a chunk and not at
    // the start.
    size_t found = bytes.find("ID3");
    while ((found != std::string::npos) && (found + 5 <= bytes.size())) {
        auto major = (UInt8) bytes[found + 3];
        // Audio data may contain "ID3" by chance, so a known major version and a revision of 0 are
        // required before a find counts. Version 4 is accepted too and then fails the comparison
        // under its own number instead of passing for a missing tag.
        if (((major == 2) || (major == 3) || (major == 4)) && ((UInt8) bytes[found + 4] == 0))
            return major;
        found = bytes.find("ID3", found + 1);
    }
    return -1;
}

// The VBR scale of the first frame's Xing tag, -1 without one.
int sXingVBRScale(const std::string& path)
{
    std::string bytes = sReadBytes(path);
    size_t found = bytes.find("Xing");
    if ((found == std::string::npos) || (found + 8 > bytes.size()))
        return -1;
    auto word = [&bytes](size_t at) {
        // Big-endian. The top byte is widened to unsigned first, as shifting it by 24 in a signed
        // int could overflow.
        return ((UInt32) (UInt8) bytes[at] << 24) | ((UInt8) bytes[at + 1] << 16) | ((UInt8) bytes[at + 2] << 8) |
                (UInt8) bytes[at + 3];
    };
    UInt32 flags = word(found + 4);
    // The flags tell which fields come before the scale: frame count and byte count with 4 bytes
    // each, then a seek table of 100. With all three present the scale is 8 + 108 = 116 bytes
    // after the start of "Xing".
    size_t offset = found + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0);
    return ((flags & 8) && (offset + 4 <= bytes.size())) ? (int) word(offset) : -1;
}

} // namespace

TEST(FormatSettingsRoundTripTests, ID3v2VersionsAndTheVBRScale)
{
    SKIP_WITHOUT_SOX();
    // Index 0 stands for ID3v2.2 and 1 for ID3v2.3. The three settings classes name the field
    // differently, so each is set separately.
    for (UInt32 index : {0U, 1U}) {
        SCOPED_TRACE(index);
        CWAVEMediaFileSettings wave;
        wave.mID3TagVersionIndex = index;
        CAIFFMediaFileSettings aiff;
        aiff.mTagVersion = index;
        CMP3MediaFileSettings mp3;
        mp3.mID3v2VersionIndex = index;
        const std::vector<std::tuple<UInt32, UInt32, CData>> types = {
                {'WAVE', 'NONE', wave.getData()}, {'AIFF', 'NONE', aiff.getData()}, {'MP3 ', 'LAME', mp3.getData()}};
        for (const auto& [fileTypeID, codecID, settings] : types) {
            SJob job;
            job.mSettings.mFileMediaInfo.setFilename(CString("tagged"));
            std::string path = sConvert(job, fileTypeID, codecID, CData(), settings);
            EXPECT_EQ(sID3v2MajorVersion(path), (index == 0) ? 2 : 3) << fileTypeID;
        }
    }
    // Variable bit rate at slider 7 (quality 2): the Xing scale says the same.
    CLAMEAudioCodecEncodingSettings settings;
    settings.mQuality = 2;
    SJob job;
    int scale = sXingVBRScale(sConvert(job, 'MP3 ', 'LAME', sMakeLAMEAudioCodecSettingsData(settings)));
    // A missing tag gives -1 and must stop the test here, before the arithmetic below takes it for
    // a scale.
    ASSERT_GE(scale, 0);
    // LAME stores 100 less ten times the VBR quality, less its 0 to 9 algorithm quality. The
    // division drops that last part: a scale of 78 gives 22 / 10 = 2.
    EXPECT_EQ((100 - scale) / 10, 2);
}
