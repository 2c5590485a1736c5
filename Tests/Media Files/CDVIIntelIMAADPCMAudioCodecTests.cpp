/*
 * Encodes and decodes IMA ADPCM through in-memory streams and checks block geometry, durations,
 * seeking, clamping and error passing. sEncode feeds a codec 300 frames at a time and returns the
 * stream it filled; sMakeDecoder attaches a decoder to an SIMAStream, which supplies the encoded
 * bytes and the format chunk, and sDecodeAll reads until the end of data. The decoder reads from
 * the stream through callbacks, so the stream has to outlive it. The tracks come from sTrack,
 * which hands out one shared object.
 */
#include "CDVIIntelIMAADPCMAudioCodec.h"

#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "SMPUReadRequest.h"
#include "SMemoryCodecStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The 'fmt ' chunk body of an IMA track: tag, channels, rate, bytes per second, block align, 4 bits, extension 2,
// frames per block.
std::vector<UInt8> sFormatChunk(UInt16 channels, UInt16 blockAlign, UInt16 framesPerBlock)
{
    // Values are little-endian: 0x44, 0xAC is 44100, and 505 frames per block become 0xF9, 0x01.
    // The bytes per second stay zero, and only the low byte of the channel count is stored.
    std::vector<UInt8> bytes = {0x11, 0, (UInt8) channels, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0,
                                (UInt8) blockAlign, (UInt8) (blockAlign >> 8), 4, 0, 2, 0,
                                (UInt8) framesPerBlock, (UInt8) (framesPerBlock >> 8)};
    return bytes;
}

// A stream over encoded bytes that also answers the format chunk as the magic cookie.
struct SIMAStream : SMemoryCodecStream {
    std::vector<UInt8> mFormat;

    SAudioCodecDecodeCallbacks getCallbacks()
    {
        SAudioCodecDecodeCallbacks callbacks = getDecodeCallbacks();
        callbacks.getMagicCookieProc = sGetFormat;
        // The callbacks carry the address of this object, and sGetFormat casts it back to reach
        // mFormat. The stream must therefore not be moved or destroyed while a codec uses them.
        callbacks.mUserData = this;
        return callbacks;
    }

    static CData sGetFormat(void* userData)
    {
        const std::vector<UInt8>& format = static_cast<SIMAStream*>(userData)->mFormat;
        return CData(format.data(), (UInt32) format.size());
    }
};

CAudioTrackMediaInfo& sTrack(UInt16 channels, UInt64 duration = 0)
{
    // There is a single track for the whole program. Each call overwrites it, so a reference from
    // an earlier call shows the new values too.
    static CAudioTrackMediaInfo* sInfo = new CAudioTrackMediaInfo(nullptr);
    sInfo->setCodecTypeID(CDVIIntelIMAADPCMAudioCodec::kCodecID);
    sInfo->setChannels(channels);
    sInfo->setSampleRate(44100.0f);
    sInfo->setBitDepth(16);
    // A duration of 0 stands for none given and leaves an empty CTimeInfo.
    sInfo->getDuration() = (duration != 0) ? CTimeInfo(CTimeInfo::kFormatSamples, duration, 44100.0f) : CTimeInfo();
    return *sInfo;
}

std::vector<SInt16> sSine(UInt32 frames, UInt16 channels)
{
    // Amplitude is 12000 and one cycle takes 100 frames. The second channel runs 17 frames ahead,
    // so swapped or mixed channels would give different samples.
    std::vector<SInt16> samples(frames * channels);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++)
            samples[(frame * channels) + channel] =
                    (SInt16) (12000.0 * std::sin((frame + (channel * 17)) * 2.0 * M_PI / 100.0));
    return samples;
}

// Encodes the samples in blocks of 300 frames and finishes.
SMemoryCodecStream sEncode(const std::vector<SInt16>& samples, UInt16 channels, CTimeInfo& duration,
                           UInt32* packets = nullptr)
{
    SMemoryCodecStream stream;
    CDVIIntelIMAADPCMAudioCodec codec;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(sTrack(channels)).getItemAt(0));
    // Counting starts at zero samples, and the codec adds to this value as it encodes.
    duration = CTimeInfo(CTimeInfo::kFormatSamples, 0, 44100.0f);
    UInt32 frames = (UInt32) samples.size() / channels;
    for (UInt32 start = 0; start < frames; start += 300) {
        // 300 does not divide the 505 frames of a block, so the codec has to carry samples from
        // call to call. 1000 frames arrive as 300, 300, 300 and 100.
        UInt32 count = std::min<UInt32>(300, frames - start);
        CAudioData block(const_cast<SInt16*>(samples.data()) + (start * channels), count * channels * 2,
                         count * channels * 2, count, count);
        EXPECT_EQ(codec.encode(block, duration), kNoError);
    }
    // The last, partly filled block is only written here. After 1000 frames that is the second
    // block, with 495 frames of its 505.
    EXPECT_EQ(codec.finishEncode(duration), kNoError);
    if (packets != nullptr)
        *packets = codec.getEncodingParameter();
    return stream;
}

std::vector<SInt16> sDecodeAll(CDVIIntelIMAADPCMAudioCodec& codec, UInt16 channels)
{
    std::vector<SInt16> samples;
    for (;;) {
        CAudioData block(4096);
        SError error = codec.decode(block, SMPUReadRequest::getDefault());
        if (error == kEndOfDataError)
            break;
        EXPECT_EQ(error, kNoError);
        const SInt16* decoded = static_cast<const SInt16*>(block.getBytes());
        // The block reports frames, and each frame holds one sample per channel.
        samples.insert(samples.end(), decoded, decoded + (block.getFrameCount() * channels));
    }
    return samples;
}

std::unique_ptr<CDVIIntelIMAADPCMAudioCodec> sMakeDecoder(SIMAStream& stream, UInt16 channels, UInt64 duration)
{
    auto codec = std::make_unique<CDVIIntelIMAADPCMAudioCodec>();
    codec->setDecodeCallbacks(stream.getCallbacks());
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(sTrack(channels, duration)).getItemAt(0));
    return codec;
}

} // namespace

TEST(CDVIIntelIMAADPCMAudioCodecTests, IsRegistered)
{
    EXPECT_EQ(CAudioCodecRegistry::getDecoderNameForID(0x6D730011), CString("DVI/Intel IMA ADPCM 4:1"));
    // Each channel has 256 bytes: a 4-byte header holding the first sample, then 252 bytes with
    // two 4-bit samples each, which makes 1 + 504 = 505 frames.
    EXPECT_EQ(CDVIIntelIMAADPCMAudioCodec::sGetBytesPerBlock(2), 512u);
    EXPECT_EQ(CDVIIntelIMAADPCMAudioCodec::sGetFramesPerBlock(), 505u);
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, DurationAndBitRateComeFromWholeBlocks)
{
    struct SCase {
        UInt64 mDataSize;
        UInt64 mFrames;
    };
    // 768 bytes are three blocks of 256, so 3 * 505 = 1515 frames. 100 bytes do not fill one block
    // and count as nothing.
    for (const SCase& testCase : {SCase{768, 1515}, SCase{100, 0}}) {
        SIMAStream stream;
        stream.mBytes.resize(testCase.mDataSize);
        stream.mFormat = sFormatChunk(1, 256, 505);
        CDVIIntelIMAADPCMAudioCodec codec;
        codec.setDecodeCallbacks(stream.getCallbacks());
        CAudioTrackMediaInfo& track = sTrack(1);
        EXPECT_EQ(codec.setupForDecode(track, CAudioCodec::kInfoDuration | CAudioCodec::kInfoBitRate, nullptr),
                  kNoError);
        EXPECT_EQ(track.getDuration().getSampleCount(), testCase.mFrames);
        // The rate is the nominal 4 bits per sample, 176400, and not the slightly higher value
        // that includes block headers. sTrack does not set the bit rate, so in the second case the
        // zero has to come from the codec.
        EXPECT_EQ(track.getBitRate(), (testCase.mFrames == 0) ? 0u : 44100u * 4u);
    }
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, AFormatWhoseGeometryDisagreesIsRefused)
{
    SIMAStream stream;
    stream.mBytes.resize(1024);
    // 256 bytes hold 505 mono frames; 1017 would need a block of 512 bytes.
    stream.mFormat = sFormatChunk(1, 256, 1017);
    CDVIIntelIMAADPCMAudioCodec codec;
    codec.setDecodeCallbacks(stream.getCallbacks());
    EXPECT_EQ(codec.setupForDecode(sTrack(1), CAudioCodec::kInfoDuration, nullptr), kParameterError);
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, ThousandFramesRoundTripAsTwoBlocks)
{
    for (UInt16 channels : {1, 2}) {
        std::vector<SInt16> samples = sSine(1000, channels);
        CTimeInfo duration;
        UInt32 packets = 0;
        SMemoryCodecStream encoded = sEncode(samples, channels, duration, &packets);
        EXPECT_EQ(packets, 2u);
        EXPECT_EQ(duration.getSampleCount(), 1000u);
        // The second block is written at full size although 10 of its frames were never supplied.
        ASSERT_EQ(encoded.mBytes.size(), 2u * 256u * channels);

        SIMAStream stream;
        stream.mBytes = encoded.mBytes;
        stream.mFormat = sFormatChunk(channels, 256 * channels, 505);
        // The two blocks decode to 1010 frames. Passing the duration of 1000 lets the decoder drop
        // the filling, which the size comparison below depends on.
        auto codec = sMakeDecoder(stream, channels, 1000);
        std::vector<SInt16> decoded = sDecodeAll(*codec, channels);
        ASSERT_EQ(decoded.size(), samples.size());
        // The first block starts at the smallest step, so the decoded signal follows after a few cycles.
        for (size_t index = 100u * channels; index < samples.size(); index++)
            ASSERT_NEAR(decoded[index], samples[index], 1200) << index;
    }
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, LargerBlocksOfOtherProgramsDecode)
{
    SIMAStream stream;
    stream.mBytes.assign(1024, 0);
    // The block size is taken from the format chunk, not from sGetBytesPerBlock: (512 - 4) * 2 + 1
    // = 1017 frames. With no duration given, both blocks come out whole.
    stream.mFormat = sFormatChunk(1, 512, 1017);
    auto codec = sMakeDecoder(stream, 1, 0);
    std::vector<SInt16> decoded = sDecodeAll(*codec, 1);
    EXPECT_EQ(decoded.size(), 2u * 1017u);
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, ASeekStartsWithinItsBlock)
{
    std::vector<SInt16> samples = sSine(2000, 1);
    CTimeInfo duration;
    SIMAStream stream;
    stream.mBytes = sEncode(samples, 1, duration).mBytes;
    stream.mFormat = sFormatChunk(1, 256, 505);
    auto codec = sMakeDecoder(stream, 1, 2000);
    std::vector<SInt16> all = sDecodeAll(*sMakeDecoder(stream, 1, 2000), 1);
    // The reference decoder has run the shared stream to its end, so it is rewound for the decoder
    // under test.
    stream.mPosition = 0;

    // 200 bytes hold 100 mono frames of 16 bits.
    CAudioData block(200);
    SMPUReadRequest request{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 600, 44100.0f)};
    ASSERT_EQ(codec->decode(block, request), kNoError);
    EXPECT_EQ(block.getTimeInfo().getSampleCount(), 600u);
    // Frame 600 lies in the second block, 95 frames after its start at 505. The decoder has to
    // seek to byte 256, the start of that block, and drop those 95 frames, since each sample
    // builds on the one before.
    EXPECT_EQ(stream.mSeekTargets.back(), 256u);
    ASSERT_EQ(block.getFrameCount(), 100u);
    EXPECT_EQ(static_cast<const SInt16*>(block.getBytes())[0], all[600]);
    // A default request carries on where the last one ended, at 600 + 100 = 700.
    ASSERT_EQ(codec->decode(block, SMPUReadRequest::getDefault()), kNoError);
    EXPECT_EQ(block.getTimeInfo().getSampleCount(), 700u);
    EXPECT_EQ(static_cast<const SInt16*>(block.getBytes())[0], all[700]);
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, ThePredictorStopsAtTheEnds)
{
    // A header at -32767 with the largest step, then nibbles that all step down (and up).
    for (UInt8 nibble : {0xFF, 0x77}) {
        SIMAStream stream;
        stream.mBytes.assign(256, nibble);
        // The first two bytes are the starting sample, low byte first: 0x8001 is -32767 and 0x7FFF
        // is 32767.
        stream.mBytes[0] = (nibble == 0xFF) ? 0x01 : 0xFF;
        stream.mBytes[1] = (nibble == 0xFF) ? 0x80 : 0x7F;
        // The last index of the IMA step table is 88, so this header also covers an index out of
        // range.
        stream.mBytes[2] = 120;
        stream.mBytes[3] = 0;
        stream.mFormat = sFormatChunk(1, 256, 505);
        std::vector<SInt16> decoded = sDecodeAll(*sMakeDecoder(stream, 1, 0), 1);
        ASSERT_EQ(decoded.size(), 505u);
        // The first sample already sits at the limit and 504 steps push further out. A sum that
        // wrapped would jump to the opposite sign. The lower limit is -32767, not the -32768 that
        // the type could hold.
        for (SInt16 sample : decoded)
            ASSERT_EQ(sample, (nibble == 0xFF) ? -32767 : 32767);
    }
}

TEST(CDVIIntelIMAADPCMAudioCodecTests, AWriteErrorComesBackUnchanged)
{
    SMemoryCodecStream stream;
    stream.mWriteError = kParameterError;
    CDVIIntelIMAADPCMAudioCodec codec;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    codec.setEncodingAudioTrackMediaInfo(*codec.getEncodingAudioTrackMediaInfos(sTrack(1)).getItemAt(0));
    std::vector<SInt16> samples = sSine(100, 1);
    CAudioData block(samples.data(), 200, 200, 100, 100);
    CTimeInfo duration(CTimeInfo::kFormatSamples, 0, 44100.0f);
    // 100 frames do not fill a block, so nothing is written yet and encode succeeds. The stream's
    // error first appears when finishEncode writes the partial block.
    EXPECT_EQ(codec.encode(block, duration), kNoError);
    EXPECT_EQ(codec.finishEncode(duration), kParameterError);
}
