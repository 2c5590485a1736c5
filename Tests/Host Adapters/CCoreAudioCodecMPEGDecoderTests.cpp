// MP3 files end to end: written through LAME by the MP3 writer, identified and decoded through the MPEG reader of
// the platform codecs, beside lame, ffmpeg, ffprobe, mp3val and mediainfo as witnesses, and files of those
// programs read by us. The files live in a temporary folder made for each test.

#include "CAudioCodec.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CLAMEAudioCodecEncodingSettings.h"
#include "CMP3MediaFile.h"
#include "CMP3MediaFileSettings.h"
#include "CMediaFileBytes.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CMetadataMap.h"
#include "ProgramRunner.h"
#include "SMPUReadRequest.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

// The codec ID the tests expect for constant-rate files; average and variable rates are expected
// as '.mp3'.
constexpr UInt32 kMP3CBR = 0x6D730055;

// One encoder setting in two forms: the numbers for our writer and the arguments for lame. Both
// have to describe the same encoding, since RoundTripsBesideLame compares the quality of the two
// results.
struct SEncoding {
    const char* mName;
    UInt32 mMethod;
    UInt32 mBitRate;
    UInt8 mQuality;
    // The same settings for lame.
    std::vector<std::string> mLameArguments;
    // What identifying the written file must report as the codec of its track.
    UInt32 mCodecID;
};

const SEncoding kCBR128{"CBR 128", 0, 128, 5, {"-b", "128"}, kMP3CBR};
const SEncoding kABR160{"ABR 160", 1, 160, 5, {"--abr", "160"}, '.mp3'};
// lame is told --vbr-old because -V2 alone would pick its newer variable-rate routine, which
// encodes differently at the same quality number.
const SEncoding kVBR2{"VBR 2", 2, 128, 2, {"--vbr-old", "-V2", "-q2"}, '.mp3'};

// A tone over a sweep, so that the decoding matches the input at one lag only.
std::vector<SInt16> sTone(UInt32 frames, UInt16 channels, Float32 sampleRate)
{
    // Interleaved samples. The peaks add up to 9000 + 6000 = 15000, well inside 16 bits, so
    // nothing clips. The steady tone is 440 Hz in the first channel and 660 Hz in the second,
    // which tells them apart; the sweep is common to both and rises from 200 Hz by 3000 Hz per
    // second.
    std::vector<SInt16> samples(frames * channels);
    for (UInt32 frame = 0; frame < frames; frame++) {
        double time = frame / (double) sampleRate;
        for (UInt32 channel = 0; channel < channels; channel++)
            samples[(frame * channels) + channel] =
                    (SInt16) ((9000.0 * std::sin(2 * M_PI * (440.0 + 220.0 * channel) * time)) +
                              (6000.0 * std::sin(2 * M_PI * (200.0 * time + 1500.0 * time * time))));
    }
    return samples;
}

SBytes sReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return SBytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void sWriteBytes(const std::string& path, const void* bytes, size_t count)
{
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), (std::streamsize) count);
}

// True if the shell finds every program named. Tests that need outside programs ask this first and
// skip themselves when one is missing.
bool sHasPrograms(std::initializer_list<const char*> programs)
{
    for (const char* program : programs) {
        std::string output;
        // The name reaches the script as $0 instead of being pasted into it, so it needs no
        // quoting of its own. command -v fails for a program that isn't there.
        if (sRunProgram({"sh", "-c", "command -v \"$0\"", program}, &output) != 0)
            return false;
    }
    return true;
}

// Each test works in its own folder with the same chain: write makes a file, identify turns it
// into a CFileMediaInfo, and decode needs that info to open a reader. Failures come back as false,
// null or an empty vector, so the test itself can assert with its own label.
class CCoreAudioCodecMPEGDecoderTests : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything else because write, identify and decode all go through the
        // registry.
        sStartMediaFileRegistry();
        char pattern[] = "/tmp/CCoreAudioCodecMPEGDecoderTestsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
    }

    void TearDown() override { sRunProgram({"rm", "-rf", mFolder}); }

    std::string path(const std::string& name) const { return mFolder + "/" + name; }

    CFileX file(const std::string& name) const
    {
        return CFileX(CURLCFImplementation(CString(path(name).c_str()), false, 0), 0);
    }

    // Writes the samples through the registry's MP3 writer; false on any failure.
    bool write(const std::string& name, const SEncoding& encoding, const std::vector<SInt16>& samples,
               UInt16 channels, Float32 sampleRate, const CData& fileSettings = CData())
    {
        // The order matters: the track is described first, the writer is created from that
        // description, the metadata is set before prepareForWrite, and the audio follows in blocks
        // until completeWriting ends the file.
        CFileMediaInfo info(nullptr);
        info.setFileSettings(fileSettings);
        CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
        track.setCodecTypeID('LAME');
        track.setBitDepth(16);
        track.setChannels(channels);
        track.setSampleRate(sampleRate);
        CLAMEAudioCodecEncodingSettings settings;
        settings.mMethod = encoding.mMethod;
        settings.mBitRate = encoding.mBitRate;
        settings.mQuality = encoding.mQuality;
        // The file has to keep the rate it is given, because the tests compare the sample rate and
        // the frame count with those of the input exactly.
        settings.mAllowSampleRateAdjustment = false;
        track.setCodecSettings(sMakeLAMEAudioCodecSettingsData(settings));
        CFileX target = file(name);
        std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
                *CMediaFileRegistry::getWriteFileInfoForID('MP3 '), target, info));
        if (writer == nullptr)
            return false;
        // These strings are what the tests look for later, under the same frame IDs, in identified
        // files and in ffprobe's output.
        CMetadataMap metadata{CDictionaryX()};
        metadata.setString('TIT2', CString("Our Title"));
        metadata.setString('TPE1', CString("Our Artist"));
        writer->setMediaAsset(nullptr, &metadata, 0);
        if (writer->prepareForWrite() != kNoError)
            return false;
        UInt32 frames = (UInt32) samples.size() / channels;
        // The block is given a writable pointer, so it works on a copy and the caller's samples
        // stay fit for comparing.
        std::vector<SInt16> copy = samples;
        // Blocks of 4096 frames with a shorter last one: 30000 frames make seven full blocks and
        // one of 1328.
        for (UInt32 start = 0; start < frames; start += 4096) {
            UInt32 count = std::min<UInt32>(4096, frames - start);
            UInt32 size = count * channels * 2;
            CAudioData block(copy.data() + (start * channels), size, size, count, count);
            if (writer->writeAudioData(0, block) != kNoError)
                return false;
        }
        UInt32 nameIndex = 0;
        return writer->completeWriting(nameIndex) == kNoError;
    }

    // Identified through the registry as MP3, or null.
    std::unique_ptr<CFileMediaInfo> identify(const std::string& name) const
    {
        // A file the registry recognizes as some other type counts as a failure too, so a non-null
        // result is certain to be 'MP3 '.
        auto info = std::make_unique<CFileMediaInfo>(nullptr);
        CMediaFileMetadata markup;
        if (!CMediaFileRegistry::canIDFile(file(name), *info, markup) || (info->getFileTypeID() != 'MP3 '))
            return nullptr;
        return info;
    }

    // Every frame our reader delivers, as interleaved float.
    std::vector<float> decode(const std::string& name, const CFileMediaInfo& info) const
    {
        // Returns what was read up to the first error or empty read, and nothing if the reader
        // can't be opened. Callers find a failure by comparing the size.
        std::vector<float> samples;
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file(name), info));
        if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
            return samples;
        CAudioData block(16384);
        // The bound ends the loop even for a reader that keeps delivering data, which matters for
        // the damaged files of MutatedFilesAreReadWithoutHarm.
        for (UInt32 count = 0; count < 100000; count++) {
            // The block is reused, and its used count is what tells how many bytes this read
            // delivered, so the count of the previous read has to go.
            block.setUsedByteCount(0);
            // The error is looked at only after the samples are taken, so data that arrives
            // together with an end or error result is kept.
            SError error = reader->readAudioData(0, block, SMPUReadRequest::getDefault());
            const float* start = static_cast<const float*>(block.getBytes());
            samples.insert(samples.end(), start, start + (block.getUsedByteCount() / 4));
            if ((error != kNoError) || (block.getUsedByteCount() == 0))
                break;
        }
        return samples;
    }

    // ffmpeg's decoding as 16-bit samples.
    std::vector<SInt16> ffmpegDecoding(const std::string& name) const
    {
        // Named after its source, so decodings of different files in one test don't overwrite each
        // other.
        std::string output = path(name + ".s16");
        EXPECT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-i", path(name), "-f", "s16le", output}), 0);
        SBytes bytes = sReadBytes(output);
        std::vector<SInt16> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    std::string mFolder;
};

CAudioTrackMediaInfo& sTrack(CFileMediaInfo& info)
{
    return *info.getAudioTrackMediaInfoAtIndex(0);
}

// The lag within a frame of MPEG audio at which the decoding best matches the input.
SInt32 sBestLag(const std::vector<SInt16>& input, const std::vector<float>& output, UInt16 channels)
{
    // Correlates the first channel of both signals at each lag and keeps the lag with the largest
    // sum. A positive result means the output is late, a negative one that it is early.
    SInt32 best = 0;
    // Lower than any sum that can occur, so the first lag is taken even if its sum is negative.
    double bestSum = -1e300;
    UInt32 frames = (UInt32) std::min(input.size(), output.size()) / channels;
    // Wider than the 1152 samples of an MPEG-1 Layer III frame, so a decoding that is off by a
    // whole frame is still found.
    for (SInt32 lag = -1200; lag <= 1200; lag += 1) {
        double sum = 0;
        // The 2000 frames left out at each end keep frame + lag inside the output: the lowest
        // index is 2000 - 1200 = 800, the highest stays 800 short of the end. With 4000 frames or
        // fewer nothing is summed and the result is -1200, so the input has to be longer. Every
        // third frame is enough to find the peak.
        for (UInt32 frame = 2000; frame + 2000 < frames; frame += 3) {
            SInt64 other = (SInt64) frame + lag;
            sum += input[frame * channels] * (double) output[(size_t) other * channels];
        }
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    return best;
}

// Signal-to-noise ratio in decibels over the interleaved samples both sides have: noise of a
// thousandth of the signal's power gives 30. Samples are compared index by index, so any shift
// between the two counts as noise, and the lag has to be 0 for the figure to say something about
// the encoding.
double sSNR(const std::vector<SInt16>& input, const std::vector<float>& output)
{
    double signal = 0;
    double noise = 0;
    size_t count = std::min(input.size(), output.size());
    for (size_t index = 0; index < count; index++) {
        double reference = input[index] / 32768.0;
        double difference = reference - output[index];
        signal += reference * reference;
        noise += difference * difference;
    }
    // The floor keeps the division defined when the two signals are equal.
    return 10 * std::log10(signal / std::max(noise, 1e-20));
}

}

// MP3 is lossy, so the decoding can't be compared with the input sample by sample. lame encodes
// the same input with the same settings, and its result is the yardstick for ours.
TEST_F(CCoreAudioCodecMPEGDecoderTests, RoundTripsBesideLame)
{
    if (!sHasPrograms({"lame"}))
        GTEST_SKIP() << "lame is missing";
    struct SCase {
        const SEncoding& mEncoding;
        UInt16 mChannels;
        Float32 mSampleRate;
    };
    // 44100, 48000 and 32000 Hz are MPEG-1 rates with 1152 samples per frame; 22050 and 24000 Hz
    // are MPEG-2 rates with 576. Each encoding meets both kinds, and both mono and stereo.
    const SCase kCases[] = {
            {kCBR128, 2, 44100}, {kCBR128, 1, 22050}, {kCBR128, 2, 48000}, {kABR160, 2, 44100}, {kABR160, 1, 32000},
            {kABR160, 2, 24000}, {kVBR2, 2, 44100},   {kVBR2, 1, 48000},   {kVBR2, 2, 22050},
    };
    for (const SCase& test : kCases) {
        std::string label = std::string(test.mEncoding.mName) + " " + std::to_string(test.mChannels) + " " +
                            std::to_string((int) test.mSampleRate);
        // The extra 777 keep the length off a frame boundary. At 44100 Hz, 44877 samples are 38
        // whole frames and 1101 samples, so the right length can't come from counting frames
        // alone.
        UInt32 frames = (UInt32) test.mSampleRate + 777;
        std::vector<SInt16> input = sTone(frames, test.mChannels, test.mSampleRate);
        ASSERT_TRUE(write("ours.mp3", test.mEncoding, input, test.mChannels, test.mSampleRate)) << label;
        std::unique_ptr<CFileMediaInfo> info = identify("ours.mp3");
        ASSERT_NE(info, nullptr) << label;
        CAudioTrackMediaInfo& track = sTrack(*info);
        EXPECT_EQ(track.getCodecTypeID(), test.mEncoding.mCodecID) << label;
        EXPECT_EQ(track.getSampleRate(false), test.mSampleRate) << label;
        EXPECT_EQ(track.getChannelCount(), test.mChannels) << label;
        // Exact only if the encoder's delay and the padding of the last frame are left out of the
        // duration.
        EXPECT_EQ(track.getDuration().getSampleCount(), frames) << label;
        EXPECT_EQ(info->getString('TIT2'), CString("Our Title")) << label;
        std::vector<float> ours = decode("ours.mp3", *info);
        ASSERT_EQ(ours.size(), input.size()) << label;
        // The size shows that the total is right; a lag of 0 shows that the cut was made at the
        // start, where the encoder's delay lies, and not just at the end.
        EXPECT_EQ(sBestLag(input, ours, test.mChannels), 0) << label;

        sWriteBytes(path("in.raw"), input.data(), input.size() * 2);
        // lame wants the rate in kHz, so 44100 is passed as 44.100000.
        std::vector<std::string> arguments = {"lame", "--quiet", "-r", "-s",
                                              std::to_string(test.mSampleRate / 1000.0), "--bitwidth", "16",
                                              "--signed", "--little-endian", "-m", (test.mChannels == 1) ? "m" : "j"};
        arguments.insert(arguments.end(), test.mEncoding.mLameArguments.begin(), test.mEncoding.mLameArguments.end());
        arguments.insert(arguments.end(), {path("in.raw"), path("theirs.mp3")});
        ASSERT_EQ(sRunProgram(arguments), 0) << label;
        std::unique_ptr<CFileMediaInfo> theirInfo = identify("theirs.mp3");
        ASSERT_NE(theirInfo, nullptr) << label;
        // lame's file goes through our reader as well, so the decoder is the same on both sides
        // and a difference in the ratio comes from the encoding.
        std::vector<float> theirs = decode("theirs.mp3", *theirInfo);
        EXPECT_EQ(theirs.size(), input.size()) << label;
        // One decibel of tolerance either way: our file may not be clearly worse than lame's, and
        // a clearly better one would mean that the settings don't match.
        EXPECT_NEAR(sSNR(input, ours), sSNR(input, theirs), 1.0) << label;
    }
}

TEST_F(CCoreAudioCodecMPEGDecoderTests, WitnessesAcceptOurFiles)
{
    if (!sHasPrograms({"ffmpeg", "ffprobe", "mp3val", "mediainfo"}))
        GTEST_SKIP() << "a witness is missing";
    struct SCase {
        const SEncoding& mEncoding;
        UInt16 mChannels;
        Float32 mSampleRate;
        // The word mediainfo uses for the bit rate mode. The average-rate file is expected as
        // "Variable" too.
        const char* mMode;
    };
    const SCase kCases[] = {{kCBR128, 2, 44100, "Constant"}, {kVBR2, 1, 32000, "Variable"},
                            {kABR160, 2, 48000, "Variable"}};
    for (const SCase& test : kCases) {
        std::string label = test.mEncoding.mName;
        UInt32 frames = 30000;
        std::vector<SInt16> input = sTone(frames, test.mChannels, test.mSampleRate);
        ASSERT_TRUE(write("ours.mp3", test.mEncoding, input, test.mChannels, test.mSampleRate)) << label;

        std::string checked;
        // The verdict is in the text mp3val prints, so that is searched and the exit status is
        // left aside.
        sRunProgram({"mp3val", path("ours.mp3")}, &checked);
        EXPECT_EQ(checked.find("WARNING"), std::string::npos) << checked;
        EXPECT_EQ(checked.find("PROBLEM"), std::string::npos) << checked;

        std::string probed;
        // The shell joins ffprobe's error output to its normal output. Any complaint then lands in
        // the string and breaks the exact comparison below.
        EXPECT_EQ(sRunProgram({"sh", "-c", "ffprobe -v error -show_entries stream=sample_rate,channels:format_tags=title "
                                           "-of default=nw=1 \"$0\" 2>&1",
                               path("ours.mp3")},
                              &probed),
                  0);
        EXPECT_EQ(probed, "sample_rate=" + std::to_string((int) test.mSampleRate) + "\nchannels=" +
                                  std::to_string(test.mChannels) + "\nTAG:title=Our Title\n")
                << label;

        std::vector<SInt16> theirs = ffmpegDecoding("ours.mp3");
        // Equal only if ffmpeg also finds the delay and padding in our file and trims them;
        // otherwise whole frames would come out.
        EXPECT_EQ(theirs.size(), input.size()) << label;
        std::unique_ptr<CFileMediaInfo> info = identify("ours.mp3");
        ASSERT_NE(info, nullptr);
        std::vector<float> ours = decode("ours.mp3", *info);
        // Has to hold before the loop, which indexes both vectors by the size of ours.
        ASSERT_EQ(ours.size(), theirs.size()) << label;
        float largest = 0;
        for (size_t index = 0; index < ours.size(); index++)
            largest = std::max(largest, std::fabs(ours[index] - (theirs[index] / 32768.0f)));
        // One step of 16 bits is allowed, since ffmpeg's samples are rounded to 16 bits and ours
        // are still floats.
        EXPECT_LE(largest, 1.0f / 32768.0f) << label;

        std::string described;
        sRunProgram({"mediainfo", path("ours.mp3")}, &described);
        EXPECT_NE(described.find("LAME"), std::string::npos) << described;
        // mediainfo prints a label, a colon and the value, so the colon ties the word to the start
        // of a value.
        EXPECT_NE(described.find(std::string(": ") + test.mMode), std::string::npos) << described;
    }
}

// Here the files come from lame and ffmpeg and only our reading is tested: the codec ID, the rate,
// the channels, the trimmed length and the tags.
TEST_F(CCoreAudioCodecMPEGDecoderTests, FilesOfOtherProgramsRead)
{
    if (!sHasPrograms({"lame", "ffmpeg", "sox"}))
        GTEST_SKIP() << "lame, ffmpeg or sox is missing";
    // 44655 frames are 38 MPEG frames and 879 samples, so a reader that ignores the padding
    // reports a wrong length.
    UInt32 frames = 44100 + 555;
    std::vector<SInt16> stereo = sTone(frames, 2, 44100);
    sWriteBytes(path("in.raw"), stereo.data(), stereo.size() * 2);
    // lame takes the channels of raw input from its mode.
    std::vector<SInt16> mono = sTone(frames, 1, 44100);
    sWriteBytes(path("mono.raw"), mono.data(), mono.size() * 2);
    std::vector<std::string> raw = {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian"};
    // The texts fit the 30 characters of an ID3v1 field, so the same values can be expected
    // whether they come from an ID3v1 or an ID3v2 tag.
    std::vector<std::string> tags = {"--tt", "Their Title", "--ta", "Their Artist", "--tl", "Their Album",
                                     "--ty", "1999", "--tn", "7", "--tg", "Jazz"};
    struct SCase {
        const char* mName;
        // Groups are joined in order, which lets several cases share the tags list.
        std::vector<std::vector<std::string>> mArguments;
        bool mIsLame;
        UInt32 mCodecID;
        UInt16 mChannels;
        bool mHasTags;
        // Without a tag frame the stream is whole frames.
        bool mIsWholeFrames;
    };
    // The "cbr" file has an ID3v2 tag, while --id3v1-only leaves "vbr" with nothing but the 128
    // bytes at the end, so its tags test the other parser. -write_xing 0 makes ffmpeg leave out
    // the frame that records delay and padding.
    const std::vector<SCase> kCases = {
            {"cbr", {{"-b", "128"}, tags, {"--add-id3v2"}}, true, kMP3CBR, 2, true, false},
            {"vbr", {{"-V2"}, tags, {"--id3v1-only"}}, true, '.mp3', 2, true, false},
            {"abr", {{"--abr", "160"}}, true, '.mp3', 2, false, false},
            {"mono", {{"-m", "m", "-b", "96"}}, true, kMP3CBR, 1, false, false},
            {"ffmpeg", {{"-c:a", "libmp3lame", "-b:a", "128k"}}, false, kMP3CBR, 2, false, false},
            {"ffmpeg vbr", {{"-c:a", "libmp3lame", "-q:a", "2"}}, false, '.mp3', 2, false, false},
            {"ffmpeg no tag frame", {{"-c:a", "libmp3lame", "-write_xing", "0"}}, false, kMP3CBR, 2, false, true},
    };
    for (const SCase& test : kCases) {
        std::vector<std::string> arguments;
        if (test.mIsLame) {
            arguments = {"lame", "--quiet"};
            arguments.insert(arguments.end(), raw.begin(), raw.end());
        } else
            arguments = {"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                         path("in.raw")};
        // For ffmpeg these come after -i and so apply to the output; for lame they come before the
        // two file names.
        for (const auto& group : test.mArguments)
            arguments.insert(arguments.end(), group.begin(), group.end());
        if (test.mIsLame)
            arguments.push_back(path((test.mChannels == 1) ? "mono.raw" : "in.raw"));
        arguments.push_back(path("theirs.mp3"));
        ASSERT_EQ(sRunProgram(arguments), 0) << test.mName;

        std::unique_ptr<CFileMediaInfo> info = identify("theirs.mp3");
        ASSERT_NE(info, nullptr) << test.mName;
        CAudioTrackMediaInfo& track = sTrack(*info);
        EXPECT_EQ(track.getCodecTypeID(), test.mCodecID) << test.mName;
        EXPECT_EQ(track.getSampleRate(false), 44100.0f) << test.mName;
        EXPECT_EQ(track.getChannelCount(), test.mChannels) << test.mName;
        UInt64 duration = track.getDuration().getSampleCount();
        // With no record of delay and padding the length can only be a multiple of 1152 and no
        // shorter than the input: 44655 samples need at least 39 frames, which is 44928.
        if (test.mIsWholeFrames) {
            EXPECT_EQ(duration % 1152, 0u) << test.mName;
            EXPECT_GE(duration, frames) << test.mName;
        } else
            EXPECT_EQ(duration, frames) << test.mName;
        std::vector<float> ours = decode("theirs.mp3", *info);
        // Whatever length identification announced, the reader has to deliver exactly that many
        // samples.
        EXPECT_EQ(ours.size(), duration * test.mChannels) << test.mName;
        if (test.mHasTags) {
            EXPECT_EQ(info->getString('TIT2'), CString("Their Title")) << test.mName;
            EXPECT_EQ(info->getString('TPE1'), CString("Their Artist")) << test.mName;
            EXPECT_EQ(info->getString('TALB'), CString("Their Album")) << test.mName;
            // ID3v1 keeps the track as a number in one byte, so in the "vbr" case it has to be
            // turned into text.
            EXPECT_EQ(info->getString('TRCK'), CString("7")) << test.mName;
        }
    }
}

// Checks which tags the writer puts around the audio, how the reader merges two tags that
// disagree, and that the codec sees just the audio between them.
TEST_F(CCoreAudioCodecMPEGDecoderTests, TagsAndWindows)
{
    std::vector<SInt16> input = sTone(20000, 2, 44100);
    // The defaults: ID3v2.3 at the start, ID3v1 at the end, LAME's "Info" frame first for a constant rate.
    ASSERT_TRUE(write("defaults.mp3", kCBR128, input, 2, 44100));
    SBytes bytes = sReadBytes(path("defaults.mp3"));
    // Guards the fixed offsets used below.
    ASSERT_GT(bytes.size(), 1000u);
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The two bytes after "ID3" are version 3, revision 0.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 5), std::string("ID3\x03\x00", 5));
    EXPECT_EQ(std::string(bytes.end() - 128, bytes.end() - 125), "TAG");
    // An ID3v2 size has 7 bits in each of four bytes and leaves out the 10-byte header: 0, 0, 2, 1
    // would be 257, and the whole tag 267 bytes.
    UInt32 tagSize = 10 + ((bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9]);
    // In an MPEG-1 stereo frame the marker follows the 4-byte header and 32 bytes of side
    // information, hence 36.
    EXPECT_EQ(std::string(bytes.begin() + tagSize + 36, bytes.begin() + tagSize + 40), "Info");
    ASSERT_TRUE(write("vbr.mp3", kVBR2, input, 2, 44100));
    SBytes vbr = sReadBytes(path("vbr.mp3"));
    // tagSize still comes from the first file. It holds here because both files are written with
    // the same metadata.
    EXPECT_EQ(std::string(vbr.begin() + tagSize + 36, vbr.begin() + tagSize + 40), "Xing");

    // Settings of layout 2 with bytes 1 and 0: ID3v1 only.
    SBytes layout2(517, 0);
    // Filled byte by byte and not through CMP3MediaFileSettings, so the stored layout itself is
    // put to the test.
    layout2[0] = 2;
    layout2[1] = 1;
    layout2[4] = 1;
    ASSERT_TRUE(write("v1.mp3", kCBR128, input, 2, 44100, CData(layout2.data(), (UInt32) layout2.size())));
    SBytes v1Only = sReadBytes(path("v1.mp3"));
    EXPECT_NE(std::string(v1Only.begin(), v1Only.begin() + 3), "ID3");
    EXPECT_EQ(std::string(v1Only.end() - 128, v1Only.end() - 125), "TAG");
    std::unique_ptr<CFileMediaInfo> v1Info = identify("v1.mp3");
    ASSERT_NE(v1Info, nullptr);
    // There is no ID3v2 tag at the front, so the title has to come from the ID3v1 tag.
    EXPECT_EQ(v1Info->getString('TIT2'), CString("Our Title"));

    // No tags, then a 4096-byte ID3v2 tag and an ID3v1 tag of other titles put around the audio.
    CMP3MediaFileSettings none;
    // With both tags off the file is audio from its first byte to its last. It serves as the
    // reference for the tagged copy built around it.
    none.mWriteID3v1Tag = false;
    none.mWriteID3v2Tag = false;
    ASSERT_TRUE(write("bare.mp3", kCBR128, input, 2, 44100, none.getData()));
    SBytes bare = sReadBytes(path("bare.mp3"));
    // The zeros behind the title frame are the padding of the tag.
    SBytes tagged(4096, 0);
    // The size bytes 1F 76 are 31 x 128 + 118 = 4086, and with the header 4096. The title frame
    // has a size of 7: one encoding byte and the six letters of "Second". Header, frame header and
    // frame are 10 + 10 + 7 = 27 bytes; the count is explicit because of the zeros among them.
    std::memcpy(tagged.data(), "ID3\x03\x00\x00\x00\x00\x1F\x76TIT2\x00\x00\x00\x07\x00\x00\x00Second", 27);
    tagged.insert(tagged.end(), bare.begin(), bare.end());
    SBytes v1Tag(128, 0);
    // In an ID3v1 tag the title starts at byte 3 and the artist 30 bytes later, at 33. The last
    // byte is the genre, and 255 stands for none.
    std::memcpy(v1Tag.data(), "TAGFirst", 8);
    std::memcpy(v1Tag.data() + 33, "Artist One", 10);
    v1Tag[127] = 255;
    tagged.insert(tagged.end(), v1Tag.begin(), v1Tag.end());
    sWriteBytes(path("tagged.mp3"), tagged.data(), tagged.size());
    std::unique_ptr<CFileMediaInfo> info = identify("tagged.mp3");
    ASSERT_NE(info, nullptr);
    // Both tags have a title and the ID3v2 one wins. The artist is only in the ID3v1 tag, which
    // fills the gap.
    EXPECT_EQ(info->getString('TIT2'), CString("Second"));
    EXPECT_EQ(info->getString('TPE1'), CString("Artist One"));
    std::unique_ptr<CFileMediaInfo> bareInfo = identify("bare.mp3");
    ASSERT_NE(bareInfo, nullptr);
    // Equal samples show that neither tag is decoded as audio and that the trimming is the same
    // with tags around it.
    EXPECT_EQ(decode("tagged.mp3", *info), decode("bare.mp3", *bareInfo));

    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file("tagged.mp3"), *info));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->prepareForRead(), kNoError);
    CAudioCodec& codec = *reader->getAudioCodec(0);
    // The codec's data is the audio alone: the 4096 bytes in front and the 128 behind don't count,
    // and positions are relative to the audio's start.
    EXPECT_EQ(codec.getDataSize(), bare.size());
    ASSERT_EQ(codec.seek(0, 0), kNoError);
    UInt8 first[4];
    // Room for 4 bytes and none used yet, so the read gives just the first frame header.
    CAudioData block(first, 4, 0, 0, 0);
    ASSERT_EQ(codec.read(block), kNoError);
    EXPECT_EQ(SBytes(first, first + 4), SBytes(bare.begin(), bare.begin() + 4));
    // The first argument selects the end as the origin here, as the position checked next shows.
    ASSERT_EQ(codec.seek(2, 0), kNoError);
    EXPECT_EQ(codec.getPosition(), bare.size());
    block.setUsedByteCount(0);
    // 128 bytes of ID3v1 tag still follow in the file, but the codec must report the end where the
    // audio ends.
    EXPECT_EQ(codec.read(block), kEndOfDataError);
}

// The same bytes are identified once through the registry as a file and once straight from memory,
// and the two descriptions have to agree.
TEST_F(CCoreAudioCodecMPEGDecoderTests, BytesInMemoryAreIdentifiedAsTheirFile)
{
    std::vector<SInt16> input = sTone(20000, 2, 44100);
    // The two start with different marker frames, "Info" for the constant rate and "Xing" for the
    // variable one.
    for (const SEncoding* encoding : {&kCBR128, &kVBR2}) {
        ASSERT_TRUE(write("memory.mp3", *encoding, input, 2, 44100));
        SBytes bytes = sReadBytes(path("memory.mp3"));
        std::unique_ptr<CFileMediaInfo> fromFile = identify("memory.mp3");
        ASSERT_NE(fromFile, nullptr);
        CFileMediaInfo fromMemory(nullptr);
        CMediaFileMetadata markup;
        ASSERT_TRUE(CMP3MediaFile::sIsMP3File(CByteSource(bytes.data(), bytes.size()), fromMemory, markup));
        EXPECT_EQ(fromMemory.getFileTypeID(), fromFile->getFileTypeID());
        EXPECT_EQ(fromMemory.getString('TIT2'), fromFile->getString('TIT2'));
        CAudioTrackMediaInfo& track = *fromMemory.getAudioTrackMediaInfoAtIndex(0);
        CAudioTrackMediaInfo& fileTrack = *fromFile->getAudioTrackMediaInfoAtIndex(0);
        EXPECT_EQ(track.getCodecTypeID(), fileTrack.getCodecTypeID());
        EXPECT_EQ(track.getDuration().getSampleCount(), fileTrack.getDuration().getSampleCount());
        EXPECT_EQ(track.getSampleRate(false), fileTrack.getSampleRate(false));
        EXPECT_EQ(track.getBitRate(), fileTrack.getBitRate());
    }
}

// An MPEG frame starts with 11 set bits. A 16-bit sample of -1 is FF FF, so small negative samples
// in uncompressed audio offer many places that look like a frame, and the test must not fall for
// them.
TEST_F(CCoreAudioCodecMPEGDecoderTests, OtherFormatsAreNotTakenForMP3)
{
    if (!sHasPrograms({"sox", "ffmpeg"}))
        GTEST_SKIP() << "sox or ffmpeg is missing";
    std::vector<SInt16> input = sTone(44100, 2, 44100);
    // Quiet samples too: runs of 0xFF bytes are where false syncs hide.
    for (size_t index = 0; index < input.size(); index += 7)
        input[index] = -1 - (SInt16) (index % 300);
    sWriteBytes(path("in.raw"), input.data(), input.size() * 2);
    std::vector<std::string> source = {"-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "2",
                                       path("in.raw")};
    // Each format appears with and without the .mp3 ending, so the content has to decide and not
    // the name.
    for (const char* name : {"wave.mp3", "aiff.mp3", "flac.mp3", "wave", "aiff", "flac"}) {
        // sox is told the type since the file name may claim MP3. Cutting to four letters gives
        // "aiff" and "flac" as sox knows them; "wave" has to become "wav".
        std::string type = std::string(name).substr(0, 4) == "wave" ? "wav" : std::string(name).substr(0, 4);
        std::vector<std::string> arguments = {"sox"};
        arguments.insert(arguments.end(), source.begin(), source.end());
        arguments.insert(arguments.end(), {"-t", type, path(name)});
        ASSERT_EQ(sRunProgram(arguments), 0) << name;
    }
    for (const char* name : {"m4a.mp3", "m4a"})
        ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                               path("in.raw"), "-c:a", "aac", "-f", "mp4", path(name)}),
                  0);
    for (const char* name : {"wave.mp3", "aiff.mp3", "flac.mp3", "m4a.mp3", "wave", "aiff", "flac", "m4a"}) {
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        EXPECT_FALSE(CMP3MediaFile::sIsMP3File(file(name), info, markup)) << name;
        // A refused file must leave no half-described track behind in the caller's info.
        EXPECT_EQ(info.getAudioTrackMediaInfoCount(), 0u) << name;
    }
}

// There is no expected result for a damaged file. The test passes if each one is either refused or
// read to some end without a crash or an endless loop.
TEST_F(CCoreAudioCodecMPEGDecoderTests, MutatedFilesAreReadWithoutHarm)
{
    std::vector<SInt16> input = sTone(6000, 2, 44100);
    ASSERT_TRUE(write("seed.mp3", kVBR2, input, 2, 44100));
    SBytes seed = sReadBytes(path("seed.mp3"));
    UInt32 tagSize = 10 + ((seed[6] << 21) | (seed[7] << 14) | (seed[8] << 7) | seed[9]);
    // A fixed seed gives the same damage in every run, so a failing round can be repeated.
    std::mt19937 random(20261217);
    // The four kinds of damage take turns, 15 rounds each, and every round starts from an intact
    // copy.
    for (UInt32 round = 0; round < 60; round++) {
        SBytes bytes = seed;
        switch (round % 4) {
            // With 7F as the top byte the tag claims at least 127 x 2^21 bytes, over 266 million,
            // far beyond the end of the file.
            case 0:
                // A huge ID3v2 size.
                bytes[6] = 0x7F;
                bytes[7] = (UInt8) (random() & 0x7F);
                break;
            // The file ends 40 to 159 bytes after the ID3v2 tag. The marker at 36 to 39 survives,
            // so the reader starts on a table whose fields may be missing.
            case 1:
                // The Xing table cut.
                bytes.resize(tagSize + 40 + (random() % 120));
                break;
            // The tag at the front is spared. The positions are drawn from everything behind it,
            // so a flip can land in frame data as well as in a header.
            case 2:
                // Flipped bits in frame headers.
                for (UInt32 flip = 0; flip < 8; flip++) {
                    size_t at = tagSize + (random() % (bytes.size() - tagSize));
                    bytes[at] ^= (UInt8) (1 << (random() % 8));
                }
                break;
            // Forty bytes anywhere in the file are replaced, the ID3v2 tag included.
            default:
                for (UInt32 flip = 0; flip < 40; flip++)
                    bytes[random() % bytes.size()] = (UInt8) random();
                break;
        }
        sWriteBytes(path("mutated.mp3"), bytes.data(), bytes.size());
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        // Either answer is fine. If the file is accepted, the info made from the damaged bytes
        // goes into the reader, and decode's bound limits the number of reads.
        if (CMP3MediaFile::sIsMP3File(file("mutated.mp3"), info, markup))
            decode("mutated.mp3", info);
    }
}

TEST_F(CCoreAudioCodecMPEGDecoderTests, SeekingAndTheWritersLogLine)
{
    std::vector<SInt16> input = sTone(44100, 2, 44100);
    // Has to exist before write, because the line looked for is logged while the file is being
    // written.
    SLogRecorder recorder;
    ASSERT_TRUE(write("seek.mp3", kCBR128, input, 2, 44100));
    const std::vector<std::string>& lines = SLogRecorder::getMessages();
    // The rate is not aligned in this writer's line.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("MP3 Media File - Creating (L.A.M.E. (Mono, Stereo), 16 bits, 44100 Hz, 2 channels)") !=
               std::string::npos;
    }));
    std::unique_ptr<CFileMediaInfo> info = identify("seek.mp3");
    ASSERT_NE(info, nullptr);
    // A straight decoding of the whole file, against which the seek back to the start is compared.
    std::vector<float> whole = decode("seek.mp3", *info);
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file("seek.mp3"), *info));
    ASSERT_EQ(reader->prepareForRead(), kNoError);
    CAudioData block(16384);
    // A read from the start after a while gives the start again.
    ASSERT_EQ(reader->readAudioData(0, block, SMPUReadRequest::getDefault()), kNoError);
    // The read before this has moved the reader on, so matching the start of the whole decoding
    // takes a real seek, with nothing carried over from the earlier position.
    SMPUReadRequest fromStart{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100.0f)};
    block.setUsedByteCount(0);
    ASSERT_EQ(reader->readAudioData(0, block, fromStart), kNoError);
    // Without this, a read that delivers nothing would compare two empty vectors and pass.
    ASSERT_GT(block.getUsedByteCount(), 0u);
    const float* start = static_cast<const float*>(block.getBytes());
    EXPECT_EQ(std::vector<float>(start, start + (block.getUsedByteCount() / 4)),
              std::vector<float>(whole.begin(), whole.begin() + (block.getUsedByteCount() / 4)));
    // Half a second in, and not on a frame boundary: 19 frames are 21888 samples, so the target
    // lies 162 samples into the next one, before any trimmed delay is counted. Only the arrival of
    // data is checked here, not the samples.
    SMPUReadRequest middle{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 22050, 44100.0f)};
    block.setUsedByteCount(0);
    EXPECT_EQ(reader->readAudioData(0, block, middle), kNoError);
    EXPECT_GT(block.getUsedByteCount(), 0u);
}
