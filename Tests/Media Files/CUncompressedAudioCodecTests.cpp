/*
 * Checks the codec for uncompressed audio against a stream in memory, which records seeks and
 * reads and can be told to cut reads short or to fail writes. Decoding goes from the callbacks
 * through setup, which fills in duration and bit rate, to a chosen form and then block after
 * block. Most of the expected numbers follow from the bytes per frame, channels times whole bytes
 * per sample. Encoding takes the same path of callbacks, form and blocks.
 */
#include "CUncompressedAudioCodec.h"

#include "CAudioCodecRegistry.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "SMPUReadRequest.h"
#include "SMemoryCodecStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

std::unique_ptr<CAudioTrackMediaInfo> sTrack(UInt32 codecTypeID, UInt8 bits, UInt16 channels,
                                             Float32 sampleRate = 44100.0f)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setCodecTypeID(codecTypeID);
    track->setBitDepth(bits);
    track->setChannels(channels);
    track->setSampleRate(sampleRate);
    return track;
}

// Positions count frames, not bytes. The codec works out the byte target itself, so frame 1000 of
// 16-bit stereo becomes byte 4000.
SMPUReadRequest sSeekRequest(UInt64 sample)
{
    return {SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, sample, 44100.0f)};
}

// A decoder over the stream, set up the way a media file sets it up.
std::unique_ptr<CAudioCodec> sDecoder(SMemoryCodecStream& stream, std::unique_ptr<CAudioTrackMediaInfo> track)
{
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createDecoder(track->getCodecTypeID()));
    // The callbacks go in before setup, because setup needs the stream's length for the duration.
    // The track is destroyed once this helper has returned, so the codec must be able to decode
    // without it.
    codec->setDecodeCallbacks(stream.getDecodeCallbacks());
    EXPECT_EQ(codec->setupForDecode(*track, 24, nullptr), kNoError);
    codec->setDecodingAudioTrackMediaInfo(*codec->getDecodingAudioTrackMediaInfos(*track)[0]);
    return codec;
}

} // namespace

// MARK: Decoding

TEST(CUncompressedAudioCodecTests, ASeekRequestPositionsBeforeReading)
{
    SMemoryCodecStream stream(20000);
    std::unique_ptr<CAudioCodec> codec = sDecoder(stream, sTrack('NONE', 16, 2));
    // 400 bytes are 100 frames of four bytes, so a block read at frame 1000 leaves the stream at
    // frame 1100.
    CAudioData block(400);
    ASSERT_EQ(codec->decode(block, sSeekRequest(1000)), kNoError);
    EXPECT_EQ(stream.mSeekTargets, (std::vector<UInt64>{4000}));
    EXPECT_EQ(block.getTimeInfo().getSampleCount(), 1000u);
    EXPECT_EQ(static_cast<const UInt8*>(block.getBytes())[0], stream.mBytes[4000]);

    // The read moved the position, so the same request seeks again; reading on does not.
    ASSERT_EQ(codec->decode(block, sSeekRequest(1000)), kNoError);
    ASSERT_EQ(codec->decode(block, SMPUReadRequest::getDefault()), kNoError);
    EXPECT_EQ(stream.mSeekTargets, (std::vector<UInt64>{4000, 4000}));
    EXPECT_EQ(block.getTimeInfo().getSampleCount(), 1100u);
}

TEST(CUncompressedAudioCodecTests, BlocksHoldWholeFramesAndTheirPositions)
{
    // A frame has 6 bytes, and 16384 ÷ 6 rounds down to 2730 frames or 16380 bytes, to which the
    // codec lowers the block's capacity so that no frame is split. The stream holds two such
    // blocks, then 600 bytes for 100 frames, then half a frame of 3 bytes.
    SMemoryCodecStream stream(16380 * 2 + 600 + 3);
    std::unique_ptr<CAudioCodec> codec = sDecoder(stream, sTrack('NONE', 24, 2, 48000.0f));
    CAudioData block(16384);
    struct SExpected { UInt32 mFrames; UInt64 mTime; };
    for (SExpected expected : {SExpected{2730, 0}, SExpected{2730, 2730}, SExpected{100, 5460}}) {
        ASSERT_EQ(codec->decode(block, SMPUReadRequest::getDefault()), kNoError);
        EXPECT_EQ(block.getByteCapacity(), 16380u);
        EXPECT_EQ(block.getFrameCount(), expected.mFrames);
        EXPECT_EQ(block.getPacketCount(), expected.mFrames);
        EXPECT_EQ(block.getUsedByteCount(), expected.mFrames * 6);
        EXPECT_EQ(block.getTimeInfo().getSampleCount(), expected.mTime);
        EXPECT_EQ(block.getTimeInfo().getSampleRate(), 48000.0f);
    }

    // The 3 bytes left over never come out as a frame. The block is emptied, so its old 100 frames
    // cannot be taken for new audio.
    EXPECT_EQ(codec->decode(block, SMPUReadRequest::getDefault()), kEndOfDataError);
    EXPECT_EQ(block.getUsedByteCount(), 0u);
    EXPECT_EQ(block.getFrameCount(), 0u);
}

TEST(CUncompressedAudioCodecTests, AShortReadKeepsTheBlockTimesTrue)
{
    SMemoryCodecStream stream(4000);
    // Each read gives 1000 bytes or 250 frames, although the block has room for 1024. The time has
    // to advance by what was read, or the second block would claim to start at 1024.
    stream.mReadLimit = 1000;
    std::unique_ptr<CAudioCodec> codec = sDecoder(stream, sTrack('NONE', 16, 2));
    CAudioData block(4096);
    for (UInt64 time : {0, 250, 500, 750}) {
        ASSERT_EQ(codec->decode(block, SMPUReadRequest::getDefault()), kNoError);
        EXPECT_EQ(block.getFrameCount(), 250u);
        EXPECT_EQ(block.getTimeInfo().getSampleCount(), time);
    }
    // Four reads have moved the position to frame 1000, so frame 750 needs a seek. Its target is
    // the only one recorded, as reading in sequence does not seek.
    ASSERT_EQ(codec->decode(block, sSeekRequest(750)), kNoError);
    EXPECT_EQ(stream.mSeekTargets, (std::vector<UInt64>{3000}));
}

TEST(CUncompressedAudioCodecTests, DecodingFormsFollowTheTrack)
{
    struct SCase { UInt32 mTrackCodec; UInt32 mFormCodec; };
    CUncompressedAudioCodec codec;
    for (SCase testCase : {SCase{'NONE', 'NONE'}, SCase{'fl32', 'fPCM'}, SCase{'fPCM', 'fPCM'}}) {
        std::unique_ptr<CAudioTrackMediaInfo> track = sTrack(testCase.mTrackCodec, 32, 0x0106, 96000.0f);
        track->setBigEndian(true);
        TPtrArray<CAudioTrackMediaInfo*> forms = codec.getDecodingAudioTrackMediaInfos(*track);
        ASSERT_EQ(forms.getCount(), 1u);
        EXPECT_EQ(forms[0]->getCodecTypeID(), testCase.mFormCodec);
        EXPECT_EQ(forms[0]->getBitDepth(), 32);
        EXPECT_EQ(forms[0]->getSampleRate(false), 96000.0f);
        EXPECT_EQ(forms[0]->getChannels(), 0x0106);
        EXPECT_TRUE(forms[0]->isBigEndian());
    }

    std::unique_ptr<CAudioTrackMediaInfo> eightBit = sTrack('NONE', 8, 1);
    eightBit->setOffsetBinary(true);
    EXPECT_TRUE(codec.getDecodingAudioTrackMediaInfos(*eightBit)[0]->isOffsetBinary());
}

TEST(CUncompressedAudioCodecTests, SetupFillsDurationAndBitRate)
{
    SMemoryCodecStream stream(4003);
    CUncompressedAudioCodec codec;
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    std::unique_ptr<CAudioTrackMediaInfo> track = sTrack('NONE', 16, 2);
    // Flag 8 asks for the duration alone: 4003 bytes hold 1000 frames of four bytes, and the last
    // 3 do not count. Flag 16 asks for the bit rate, 44100 × 2 × 16, and the 24 used elsewhere for
    // both.
    ASSERT_EQ(codec.setupForDecode(*track, 8, nullptr), kNoError);
    EXPECT_EQ(track->getDuration().getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(track->getDuration().getSampleCount(), 1000u);
    EXPECT_EQ(track->getDuration().getSampleRate(), 44100.0f);
    EXPECT_EQ(track->getBitRate(), 0u);

    ASSERT_EQ(codec.setupForDecode(*track, 16, nullptr), kNoError);
    EXPECT_EQ(track->getBitRate(), 1411200u);
    EXPECT_EQ(stream.mReadCount, 0u);
}

// Depths must be whole bytes, which rules out 12 and 4 bits; 40 and 72 are too wide for their
// codecs, and zero channels would make a frame of no bytes.
TEST(CUncompressedAudioCodecTests, FormatsWithoutWholeByteFramesAreRefused)
{
    struct SCase { UInt32 mCodec; UInt8 mBits; UInt16 mChannels; SError mResult; };
    for (SCase testCase : {SCase{'NONE', 12, 2, kParameterError}, SCase{'NONE', 16, 0, kParameterError},
                           SCase{'NONE', 4, 1, kParameterError}, SCase{'NONE', 40, 1, kParameterError},
                           SCase{'fPCM', 72, 1, kParameterError}, SCase{'fPCM', 64, 1, kNoError},
                           SCase{'NONE', 8, 1, kNoError}}) {
        SMemoryCodecStream stream(64);
        CUncompressedAudioCodec codec;
        codec.setDecodeCallbacks(stream.getDecodeCallbacks());
        std::unique_ptr<CAudioTrackMediaInfo> track = sTrack(testCase.mCodec, testCase.mBits, testCase.mChannels);
        EXPECT_EQ(codec.setupForDecode(*track, 24, nullptr), testCase.mResult) << (int) testCase.mBits;

        // The refused track is set all the same, so decode has to notice the problem itself: it
        // gives the same error as setup and must not read from the stream.
        codec.setDecodingAudioTrackMediaInfo(*track);
        CAudioData block(64);
        EXPECT_EQ(codec.decode(block, SMPUReadRequest::getDefault()), testCase.mResult) << (int) testCase.mBits;
        EXPECT_EQ(stream.mReadCount, (testCase.mResult == kNoError) ? 1u : 0u);
    }
}

TEST(CUncompressedAudioCodecTests, SeekErrorsComeBackUnchanged)
{
    // 100 bytes are 25 frames, so frame 1000 means byte 4000, far past the end. The codec passes
    // on the stream's own error and reads nothing.
    SMemoryCodecStream stream(100);
    std::unique_ptr<CAudioCodec> codec = sDecoder(stream, sTrack('NONE', 16, 2));
    CAudioData block(64);
    EXPECT_EQ(codec->decode(block, sSeekRequest(1000)), makePOSIXError(EINVAL));
    EXPECT_EQ(stream.mReadCount, 0u);
}

// MARK: Encoding

TEST(CUncompressedAudioCodecTests, EncodingWritesTheBytesAndCountsFrames)
{
    SMemoryCodecStream stream;
    std::unique_ptr<CAudioCodec> codec(CAudioCodecRegistry::createEncoder('NONE'));
    codec->setEncodeCallbacks(stream.getEncodeCallbacks());
    TPtrArray<CAudioTrackMediaInfo*> forms = codec->getEncodingAudioTrackMediaInfos(*sTrack('NONE', 24, 2, 48000.0f));
    ASSERT_EQ(forms.getCount(), 1u);
    EXPECT_EQ(forms[0]->getCodecTypeID(), (UInt32) 'NONE');
    EXPECT_EQ(forms[0]->getBitDepth(), 24);
    codec->setEncodingAudioTrackMediaInfo(*forms[0]);

    SMemoryCodecStream source(600);
    CAudioData block(source.mBytes.data(), 600, 600, 100, 100);
    CTimeInfo trackDuration(CTimeInfo::kFormatSamples, 0, 48000.0f);
    ASSERT_EQ(codec->encode(block, trackDuration), kNoError);
    EXPECT_EQ(stream.mBytes, source.mBytes);

    // A failed write still counts the block.
    stream.mWriteError = makePOSIXError(ENOSPC);
    EXPECT_EQ(codec->encode(block, trackDuration), makePOSIXError(ENOSPC));
    EXPECT_EQ(trackDuration.getSampleCount(), 200u);
    EXPECT_EQ(codec->getEncodingParameter(), 200u);
    // The failed write is reported by encode alone; finishing does not repeat it.
    EXPECT_EQ(codec->finishEncode(trackDuration), kNoError);
}
