// Files whose audio goes through the platform codecs: AIFC with µ-law, A-law and IMA ADPCM and AU with µ-law and
// A-law written by us and read by ffprobe, sox and ffmpeg, AIFC written by ffmpeg and µ-law and A-law WAVE and AU
// written by sox read by us, each sample as the other program decodes it.

#include "../Media Files/SAIFFFixtures.h"
#include "../Media Files/SMediaFileRegistryStartUp.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// 3000 is no multiple of the 64 frames in an IMA ADPCM packet, so that codec has to fill its last
// one: 3000 / 64 is 46.875, which makes 47 packets and 3008 frames.
constexpr UInt32 kFrames = 3000;
constexpr Float32 kSampleRate = 44100.0f;

// A program that fails gives the word "failed", which no expected text equals. In sFFmpegDecoding
// its 6 bytes become one float, which the callers' checks of size or value turn down.
std::string sOutputOf(const std::vector<std::string>& arguments)
{
    std::string output;
    return (sRunProgram(arguments, &output) == 0) ? output : std::string("failed");
}

std::vector<float> sFloats(const SBytes& bytes)
{
    // Bytes after the last whole float are dropped. The copy goes through memcpy because the bytes
    // need not be aligned for float, and it is passed over when there is nothing to copy, as
    // data() may then be null.
    std::vector<float> samples(bytes.size() / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// ffmpeg's decoding of the file as interleaved float.
std::vector<float> sFFmpegDecoding(const std::string& path)
{
    // The samples come on standard output, so ffmpeg is told to report errors and nothing less.
    // The f32le form can be copied straight into floats on a little-endian host.
    std::string decoded = sOutputOf({"ffmpeg", "-v", "error", "-i", path, "-f", "f32le", "-"});
    return sFloats(SBytes(decoded.begin(), decoded.end()));
}

// As built by default, with codec 0 and no samples, this stands for a file that could not be
// identified or opened. The callers' comparison of mCodecID then fails first.
struct SOurReading {
    UInt32 mCodecID = 0;
    std::vector<float> mSamples;
};

// Our reading of the file through the registry: its codec and its samples, decoded to float in host order.
SOurReading sOurReading(const CFileX& file)
{
    // Started here as well as in sWriteWithCodec, because the tests of files from ffmpeg and sox
    // read without having written through the registry.
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    CMediaFileMetadata markup;
    if (!CMediaFileRegistry::canIDFile(file, info, markup))
        return SOurReading();
    // canIDFile has filled info by now, and the reader is made from it. The reader must be
    // prepared before sReadAllAudio takes its samples.
    std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
    if ((reader == nullptr) || (reader->prepareForRead() != kNoError))
        return SOurReading();
    return {info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), sFloats(sReadAllAudio(*reader))};
}

// Writes a stereo sine with the codec through the registry's writer of the file type.
bool sWriteWithCodec(UInt32 fileTypeID, UInt32 codecID, const CFileX& file)
{
    sStartMediaFileRegistry();
    CFileMediaInfo info(nullptr);
    // The track describes the file to be written, not the block handed over below: the depth says
    // 16 bits, while the samples go in as 32-bit float.
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID(codecID);
    track.setBitDepth(16);
    track.setChannels(2);
    track.setSampleRate(kSampleRate);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID(fileTypeID), file, info));
    if ((writer == nullptr) || (writer->prepareForWrite() != kNoError))
        return false;
    std::vector<float> samples;
    // The channels advance by 0.01 and 0.02 radians a frame, about 70 and 140 Hz at 44100, so
    // exchanged channels show up in a comparison. The peak of 0.6 stays clear of clipping.
    for (UInt32 frame = 0; frame < kFrames; frame++)
        for (UInt32 channel = 0; channel < 2; channel++)
            samples.push_back((float) (0.6 * std::sin(0.01 * (channel + 1) * frame)));
    // 3000 frames of 2 channels and 4 bytes make 24000 bytes, here both the size of the block and
    // the part of it in use.
    UInt32 byteCount = (UInt32) (samples.size() * 4);
    CAudioData block(samples.data(), byteCount, byteCount, kFrames, kFrames);
    UInt32 nameIndex = 0;
    // The file is completed only if the audio was written. A failure in either step makes the
    // whole call false, so a caller does not go on to read half a file.
    return (writer->writeAudioData(0, block) == kNoError) && (writer->completeWriting(nameIndex) == kNoError);
}

struct SCodecCase {
    UInt32 mCodecID;
    const char* mFFmpegCodec;
    const char* mTag;
    // Frames as ffprobe counts them: IMA ADPCM fills its last packet of 64.
    UInt32 mFrames;
};

// Rounding up to whole packets: (3000 + 63) / 64 is 47 in integers, and 47 * 64 is 3008. The law
// codecs code sample by sample and keep 3000.
const SCodecCase kCodecCases[] = {{'ulaw', "pcm_mulaw", "ulaw", kFrames}, {'alaw', "pcm_alaw", "alaw", kFrames},
                                  {'ima4', "adpcm_ima_qt", "ima4", (kFrames + 63) / 64 * 64}};

// Both programs must answer, even for a test that uses one of them. Without them the tests are
// skipped rather than failed.
bool sHasWitnesses()
{
    std::string version;
    return (sRunProgram({"ffmpeg", "-version"}, &version) == 0) && (sRunProgram({"sox", "--version"}, &version) == 0);
}

} // namespace

TEST(CCoreAudioAudioCodecFileTests, OtherProgramsReadOurAIFC)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg or sox missing";
    // The trace puts the codec's tag into each failure message. An ASSERT that fails leaves the
    // whole test, so the codecs after it are not tried.
    for (const SCodecCase& entry : kCodecCases) {
        SCOPED_TRACE(entry.mTag);
        CFileX file = sAIFFTestFile("platform codec witness.aifc");
        ASSERT_TRUE(sWriteWithCodec('AIFF', entry.mCodecID, file));
        std::string path = sPathOf(file);
        // One line of comma-separated values without the section's name. For IMA ADPCM it must
        // read "adpcm_ima_qt,ima4,44100,2,3008" and a line end.
        EXPECT_EQ(sOutputOf({"ffprobe", "-v", "error", "-show_entries",
                             "stream=codec_name,codec_tag_string,sample_rate,channels,duration_ts", "-of", "csv=p=0",
                             path}),
                  std::string(entry.mFFmpegCodec) + "," + entry.mTag + ",44100,2," + std::to_string(entry.mFrames) +
                          "\n");
        SOurReading ours = sOurReading(file);
        EXPECT_EQ(ours.mCodecID, entry.mCodecID);
        std::vector<float> theirs = sFFmpegDecoding(path);
        ASSERT_EQ(theirs.size(), entry.mFrames * 2u);
        std::vector<float>& decoded = ours.mSamples;
        // Our reading must hold at least the 6000 samples written. The resize then cuts what goes
        // past ffmpeg's count, or fills up with zeros, which match only where ffmpeg has zeros
        // too.
        ASSERT_GE(decoded.size(), kFrames * 2u);
        decoded.resize(theirs.size());
        EXPECT_EQ(decoded, theirs);
    }
}

TEST(CCoreAudioAudioCodecFileTests, WeReadAIFCWrittenByFFmpeg)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg or sox missing";
    for (const SCodecCase& entry : kCodecCases) {
        SCOPED_TRACE(entry.mTag);
        CFileX file = sAIFFTestFile("platform codec ffmpeg.aifc");
        std::string path = sPathOf(file);
        // A tenth of a second at 44100 is 4410 frames, again no whole number of IMA packets. The
        // -y lets ffmpeg replace the file left by the previous codec.
        ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:d=0.1:r=44100", "-ac",
                               "2", "-c:a", entry.mFFmpegCodec, "-f", "aiff", path}),
                  0);
        SOurReading ours = sOurReading(file);
        EXPECT_EQ(ours.mCodecID, entry.mCodecID);
        std::vector<float> theirs = sFFmpegDecoding(path);
        ASSERT_FALSE(theirs.empty());
        std::vector<float>& decoded = ours.mSamples;
        // Ours may run longer than ffmpeg's decoding but not shorter. What goes past its end is
        // cut, and the rest must be equal to the bit value, without a tolerance.
        ASSERT_GE(decoded.size(), theirs.size());
        decoded.resize(theirs.size());
        EXPECT_EQ(decoded, theirs);
    }
}

TEST(CCoreAudioAudioCodecFileTests, WeReadLawWAVEWrittenBySox)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg or sox missing";
    for (auto [codecID, encoding] : {std::pair<UInt32, const char*>{'ulaw', "u-law"}, {'alaw', "a-law"}}) {
        SCOPED_TRACE(encoding);
        CFileX file = sAIFFTestFile("platform codec sox.wav");
        std::string path = sPathOf(file);
        // 0.1 seconds at 8000 Hz in two channels gives 800 frames or 1600 samples, the count
        // asserted below. A different tone in each channel shows an exchange of the two.
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "8000", "-c", "2", "-e", encoding, path, "synth", "0.1", "sine",
                               "440", "sine", "660"}),
                  0);
        SOurReading ours = sOurReading(file);
        EXPECT_EQ(ours.mCodecID, codecID);
        // sox's own decoding, as 16-bit integers; ours is float of the same values over 32768.
        std::string decoded = sOutputOf({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
        std::vector<SInt16> theirs(decoded.size() / 2);
        std::memcpy(theirs.data(), decoded.data(), theirs.size() * 2);
        ASSERT_EQ(theirs.size(), 1600u);
        const std::vector<float>& samples = ours.mSamples;
        ASSERT_EQ(samples.size(), theirs.size());
        // The product is exact: a 16-bit value over 32768 fits a float without rounding, so
        // equality can be asked for.
        for (size_t index = 0; index < theirs.size(); index++)
            ASSERT_EQ(samples[index] * 32768.0f, (float) theirs[index]) << index;
    }
}

TEST(CCoreAudioAudioCodecFileTests, OtherProgramsReadOurLawAU)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg or sox missing";
    // The encoding is the number in the AU header. sox names A-law "A-law" when asked, though the
    // tests that write with it pass "a-law".
    struct SCase {
        UInt32 mCodecID;
        UInt32 mEncoding;
        const char* mFFmpegCodec;
        const char* mSoxEncoding;
    };
    for (const SCase& entry : {SCase{'ulaw', 1, "pcm_mulaw", "u-law"}, SCase{'alaw', 27, "pcm_alaw", "A-law"}}) {
        SCOPED_TRACE(entry.mFFmpegCodec);
        CFileX file = sAIFFTestFile("platform codec witness.au");
        ASSERT_TRUE(sWriteWithCodec('.snd', entry.mCodecID, file));
        std::string path = sPathOf(file);
        SBytes bytes = sReadFileBytes(file);
        ASSERT_GE(bytes.size(), 28u);
        // The header is made of big-endian 32-bit words and the encoding is the fourth, bytes 12
        // to 15. Both numbers tested, 1 and 27, fit its last byte.
        EXPECT_EQ(bytes[15], entry.mEncoding);
        EXPECT_EQ(sOutputOf({"ffprobe", "-v", "error", "-show_entries",
                             "stream=codec_name,sample_rate,channels,duration_ts", "-of", "csv=p=0", path}),
                  std::string(entry.mFFmpegCodec) + ",44100,2," + std::to_string(kFrames) + "\n");
        EXPECT_EQ(sOutputOf({"sox", "--i", "-e", path}), std::string(entry.mSoxEncoding) + "\n");
        EXPECT_EQ(sOutputOf({"sox", "--i", "-s", path}), std::to_string(kFrames) + "\n");
        SOurReading ours = sOurReading(file);
        EXPECT_EQ(ours.mCodecID, entry.mCodecID);
        // Compared without a resize, unlike the AIFC tests: the law codecs fill no packets, so the
        // lengths must agree as well.
        EXPECT_EQ(ours.mSamples, sFFmpegDecoding(path));
    }
}

TEST(CCoreAudioAudioCodecFileTests, WeReadLawAUWrittenBySox)
{
    if (!sHasWitnesses())
        GTEST_SKIP() << "ffmpeg or sox missing";
    for (auto [codecID, encoding] : {std::pair<UInt32, const char*>{'ulaw', "u-law"}, {'alaw', "a-law"}}) {
        SCOPED_TRACE(encoding);
        CFileX file = sAIFFTestFile("platform codec sox.au");
        std::string path = sPathOf(file);
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "8000", "-c", "1", "-e", encoding, path, "synth", "0.1", "sine",
                               "440"}),
                  0);
        SOurReading ours = sOurReading(file);
        EXPECT_EQ(ours.mCodecID, codecID);
        std::vector<float> theirs = sFFmpegDecoding(path);
        ASSERT_EQ(theirs.size(), 800u);
        EXPECT_EQ(ours.mSamples, theirs);
    }
}
