// ffmpeg as the witness of the sample-by-sample and IMA ADPCM codecs: our streams equal the ones its encoders
// write from the same samples, and our decoding of its streams equals its own decoding. The files live in a
// temporary folder made for the test.

#include "CAudioCodecRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "ProgramRunner.h"
#include "SMPUReadRequest.h"
#include "SPacketStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// 3000 is no multiple of the 64 frames in an IMA packet: 46 packets take 2944 frames and 56 are
// left, so the padded last packet is covered too.
constexpr UInt32 kFrames = 3000;

// SetUp keeps the samples in mSamples and writes the same ones to in.raw, so the codec under test
// and ffmpeg start from identical input. Each test then compares encoded bytes and decoded floats.
class CCoreAudioAudioCodecWitnessTests : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/CCoreAudioAudioCodecWitnessTestsXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = pattern;
        // Interleaved stereo, the second channel at twice the frequency of the first, so swapped
        // channels can't compare equal.
        for (UInt32 frame = 0; frame < kFrames; frame++)
            for (UInt32 channel = 0; channel < 2; channel++)
                mSamples.push_back((SInt16) (20000.0 * std::sin(0.01 * (channel + 1) * frame)));
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // ffmpeg opens it.
        std::ofstream(path("in.raw"), std::ios::binary)
                .write((const char*) mSamples.data(), (std::streamsize) (mSamples.size() * 2));
    }

    void TearDown() override { sRunProgram({"rm", "-rf", mFolder}); }

    std::string path(const char* name) const { return mFolder + "/" + name; }

    static std::vector<UInt8> sRead(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<UInt8>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // ffmpeg's decoding of a file as interleaved float.
    std::vector<float> ffmpegDecoding(std::vector<std::string> input)
    {
        std::vector<std::string> arguments{"ffmpeg", "-v", "error", "-y"};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"-f", "f32le", path("decoded.raw")});
        EXPECT_EQ(sRunProgram(arguments), 0);
        std::vector<UInt8> bytes = sRead(path("decoded.raw"));
        std::vector<float> samples(bytes.size() / 4);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
        return samples;
    }

    // The whole input goes through the encoder as one block, and the packets collect in the stream
    // behind the callbacks.
    std::vector<UInt8> ourEncoding(UInt32 codecID)
    {
        std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder(codecID));
        SPacketStream stream;
        codec->setEncodeCallbacks(stream.getEncodeCallbacks());
        CAudioTrackMediaInfo output(nullptr);
        output.setCodecTypeID(codecID);
        output.setBitDepth(16);
        output.setChannels(2);
        output.setSampleRate(44100.0f);
        // The codec answers the wanted format with a list of what it offers; the first entry is
        // used.
        codec->setEncodingAudioTrackMediaInfo(*codec->getEncodingAudioTrackMediaInfos(output)[0]);
        std::vector<float> input;
        // Dividing a 16-bit value by a power of two is exact in a float, so no rounding happens
        // before the codec.
        for (SInt16 sample : mSamples)
            input.push_back(sample / 32768.0f);
        CAudioData block(input.data(), (UInt32) (input.size() * 4), (UInt32) (input.size() * 4), kFrames, kFrames);
        CTimeInfo duration(CTimeInfo::kFormatSamples, 0, 44100.0f);
        EXPECT_EQ(codec->encode(block, duration), kNoError);
        // The bytes are taken after this call, so that a last, partly filled packet can be among
        // them.
        EXPECT_EQ(codec->finishEncode(duration), kNoError);
        return stream.mBytes;
    }

    // Any result but kNoError ends the loop, the end of the data and a failure alike; a failure
    // shows as missing samples in the comparison.
    static std::vector<float> sOurDecoding(UInt32 codecID, const std::vector<UInt8>& bytes)
    {
        std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder(codecID));
        SPacketStream stream;
        stream.mBytes = bytes;
        codec->setDecodeCallbacks(stream.getDecodeCallbacks());
        CAudioTrackMediaInfo track(nullptr);
        track.setCodecTypeID(codecID);
        track.setChannels(2);
        track.setSampleRate(44100.0f);
        codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(track)[0]);
        std::vector<float> samples;
        // 16384 bytes are 2048 stereo float frames, so 3000 frames take more than one call.
        CAudioData block(16384);
        while (codec->decode(block, SMPUReadRequest::getDefault()) == kNoError) {
            const float* decoded = static_cast<const float*>(block.getBytes());
            samples.insert(samples.end(), decoded, decoded + (block.getUsedByteCount() / 4));
        }
        return samples;
    }

    std::string mFolder;
    std::vector<SInt16> mSamples;
};

} // namespace

TEST_F(CCoreAudioAudioCodecWitnessTests, LawStreamsMatchFFmpeg)
{
    for (auto [codecID, format] : {std::pair<UInt32, const char*>{'ulaw', "mulaw"}, {'alaw', "alaw"}}) {
        ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                               path("in.raw"), "-f", format, path("coded.raw")}),
                  0);
        std::vector<UInt8> theirs = sRead(path("coded.raw"));
        EXPECT_EQ(ourEncoding(codecID), theirs) << format;
        std::vector<float> reference =
                ffmpegDecoding({"-f", format, "-ar", "44100", "-ac", "2", "-i", path("coded.raw")});
        // Stops here if ffmpeg gave nothing, since two empty decodings would compare equal.
        ASSERT_EQ(reference.size(), kFrames * 2u);
        EXPECT_EQ(sOurDecoding(codecID, theirs), reference) << format;
    }
}

TEST_F(CCoreAudioAudioCodecWitnessTests, IMAADPCMMatchesFFmpeg)
{
    ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2", "-i",
                           path("in.raw"), "-c:a", "adpcm_ima_qt", path("coded.mov")}),
              0);
    // The packets are copied out of the container unchanged, leaving a file of bare packets to
    // compare with ours.
    ASSERT_EQ(sRunProgram({"ffmpeg", "-v", "error", "-y", "-i", path("coded.mov"), "-map", "0:a", "-c", "copy", "-f", "data",
                           path("coded.ima4")}),
              0);
    std::vector<UInt8> theirs = sRead(path("coded.ima4"));
    // A stereo packet is 2 x 34 bytes: per channel a 2-byte header and 64 samples of 4 bits.
    ASSERT_EQ(theirs.size() % 68, 0u);
    std::vector<UInt8> ours = ourEncoding('ima4');
    // Rounded up: (3000 + 63) / 64 is 47 packets, 3196 bytes.
    ASSERT_EQ(ours.size(), ((kFrames + 63) / 64) * 68u);
    // Whole packets of the same samples are the same bytes; the last one is padded as each side pads it.
    size_t whole = (kFrames / 64) * 68;
    EXPECT_EQ(std::vector<UInt8>(ours.begin(), ours.begin() + (std::ptrdiff_t) whole),
              std::vector<UInt8>(theirs.begin(), theirs.begin() + (std::ptrdiff_t) whole));

    std::vector<float> reference = ffmpegDecoding({"-i", path("coded.mov")});
    std::vector<float> decoded = sOurDecoding('ima4', theirs);
    // Bare packets carry no frame count, so our decoding may run on into the padding; what exceeds
    // ffmpeg's length is cut before comparing.
    ASSERT_GE(decoded.size(), reference.size());
    decoded.resize(reference.size());
    EXPECT_EQ(decoded, reference);
}
