/*
 * Tests CAudioCodec's own behaviour through CRecordingCodec, a minimal subclass.
 * SMemoryCodecStream lends it decode or encode callbacks over bytes in memory, so a test can drive
 * the codec, or the C FILE that openFileStream makes over it, and then look at the stream's
 * position and contents. The last section works on the static functions that fill, read and judge
 * encoding settings, which need no codec object.
 */
#include "CAudioCodec.h"
#include "CAudioCodecEncodingSettings.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "FatalPathExpectations.h"
#include "SMPUReadRequest.h"
#include "SMemoryCodecStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The least a codec must be: it records the encoded durations it is handed.
class CRecordingCodec : public CAudioCodec {
public:
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(const CAudioTrackMediaInfo& track) override
    {
        return TPtrArray<CAudioTrackMediaInfo*>();
    }
    SError performEncode(const CAudioData& audioData, CTimeInfo& encodedDuration, CTimeInfo& trackDuration) override
    {
        // Stores a copy per call, so a test can see how the duration grew and not just its final
        // value. trackDuration is left as it came.
        mEncodedDurations.push_back(encodedDuration);
        return kNoError;
    }

    std::vector<CTimeInfo> mEncodedDurations;
};

std::unique_ptr<CAudioTrackMediaInfo> sFormat(UInt8 bits, Float32 sampleRate)
{
    auto info = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    info->setBitDepth(bits);
    info->setSampleRate(sampleRate);
    return info;
}

} // namespace

// MARK: Base behaviour

TEST(CAudioCodecTests, TheBaseDecodesNothing)
{
    CRecordingCodec codec;
    CAudioTrackMediaInfo track(nullptr);
    CAudioData block(64);
    // CRecordingCodec overrides none of the calls below, so the answers are the base's: empty
    // lists, and an explicit kUnimplementedError for decoding. finishEncode succeeds, so a codec
    // with nothing left to do at the end need not override it.
    EXPECT_EQ(codec.canIDStream(), 0u);
    EXPECT_EQ(codec.getDecodingAudioTrackMediaInfos(track).getCount(), 0u);
    EXPECT_EQ(codec.setupForDecode(track, 63, nullptr), kUnimplementedError);
    EXPECT_EQ(codec.decode(block, SMPUReadRequest::getDefault()), kUnimplementedError);
    EXPECT_EQ(codec.getEncodingParameter(), 0u);
    EXPECT_EQ(codec.getEncodingSettings().getSize(), 0u);

    CTimeInfo trackDuration;
    EXPECT_EQ(codec.finishEncode(trackDuration), kNoError);
}

TEST(CAudioCodecTests, TheDefaultRequestContinuesFromZero)
{
    EXPECT_EQ(SMPUReadRequest::getDefault().mMode, SMPUReadRequest::kModeContinue);
    EXPECT_EQ(SMPUReadRequest::getDefault().mTime.getSecondCount(), 0.0f);
}

TEST(CAudioCodecTests, EncodeCountsFramesAtTheTrackRate)
{
    CRecordingCodec codec;
    codec.setEncodingAudioTrackMediaInfo(*sFormat(16, 48000.0f));
    CTimeInfo trackDuration;
    CAudioData block(4096);
    // The duration handed to performEncode is a running total that already includes the block in
    // hand: 1000 after the first call, 1000 + 24 = 1024 after the second.
    for (UInt32 frames : {1000, 24}) {
        block.setFrameCount(frames);
        ASSERT_EQ(codec.encode(block, trackDuration), kNoError);
    }

    ASSERT_EQ(codec.mEncodedDurations.size(), 2u);
    const CTimeInfo& encoded = codec.mEncodedDurations.back();
    EXPECT_EQ(encoded.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(encoded.getSampleCount(), 1024u);
    EXPECT_EQ(encoded.getSampleRate(), 48000.0f);
    EXPECT_EQ(codec.mEncodedDurations.front().getSampleCount(), 1000u);
}

TEST(CAudioCodecTests, StreamOperationsPreferTheDecodeRecord)
{
    SMemoryCodecStream decodeStream(100), encodeStream(50);
    CRecordingCodec codec;
    codec.setEncodeCallbacks(encodeStream.getEncodeCallbacks());
    // Mode 2 counts back from the end: 50 - 10 = 40. This differs from fseek, which adds its
    // offset to the end, as the file stream test below shows with -20 giving 980.
    EXPECT_EQ(codec.seek(2, 10), kNoError);
    EXPECT_EQ(codec.getPosition(), 40u);

    // With both sets of callbacks present, size and seeks go to the decode stream, and the encode
    // stream keeps its position of 40. Writing still goes to the encode stream: 40 + 16 = 56.
    codec.setDecodeCallbacks(decodeStream.getDecodeCallbacks());
    EXPECT_EQ(codec.getDataSize(), 100u);
    EXPECT_EQ(codec.seek(0, 30), kNoError);
    EXPECT_EQ(decodeStream.mPosition, 30u);
    EXPECT_EQ(encodeStream.mPosition, 40u);

    CAudioData block(16);
    block.setUsedByteCount(16);
    EXPECT_EQ(codec.write(block), kNoError);
    EXPECT_EQ(encodeStream.mPosition, 56u);
}

TEST(CAudioCodecTests, AMissingProcedureIsAProgrammingError)
{
    SMemoryCodecStream stream(10);
    CRecordingCodec codec;
    EXPECT_FATAL_IN(codec.getPosition(), "getValue");
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    EXPECT_FATAL_IN(codec.getMagicCookie(), "sCheckedProc");
}

// MARK: C library stream

TEST(CAudioCodecTests, TheFileStreamReadsWhatRemains)
{
    SMemoryCodecStream stream(1000);
    CRecordingCodec codec;
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    // Moves the codec before the file is opened: the FILE starts at the codec's position, so 1000
    // - 900 = 100 bytes remain to be read.
    ASSERT_EQ(codec.seek(0, 900), kNoError);

    FILE* file = codec.openFileStream();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(setvbuf(file, nullptr, _IONBF, 0), 0);
    std::vector<UInt8> buffer(4096);
    EXPECT_EQ(fread(buffer.data(), 1, 4096, file), 100u);
    EXPECT_EQ(buffer[0], stream.mBytes[900]);
    EXPECT_EQ(buffer[99], stream.mBytes[999]);
    EXPECT_EQ(fread(buffer.data(), 1, 4096, file), 0u);
    EXPECT_EQ(fclose(file), 0);
    EXPECT_EQ(codec.getPosition(), 1000u);
}

TEST(CAudioCodecTests, TheFileStreamSeeksWithEveryOrigin)
{
    struct SCase { long mOffset; int mWhence; UInt64 mPosition; };
    SMemoryCodecStream stream(1000);
    CRecordingCodec codec;
    codec.setDecodeCallbacks(stream.getDecodeCallbacks());
    FILE* file = codec.openFileStream();
    ASSERT_NE(file, nullptr);
    // Unbuffered, so that each seek reaches the codec as it is asked.
    ASSERT_EQ(setvbuf(file, nullptr, _IONBF, 0), 0);
    // The rows build on one another, since SEEK_CUR starts where the previous row ended: 10, then
    // 10 + 5 = 15, 1000 - 20 = 980, 1000, and 1000 - 1000 = 0. Their order therefore matters, and
    // the last one leaves the codec at 0 for the refused seeks below.
    for (SCase testCase : {SCase{10, SEEK_SET, 10}, SCase{5, SEEK_CUR, 15}, SCase{-20, SEEK_END, 980},
                           SCase{0, SEEK_END, 1000}, SCase{-1000, SEEK_CUR, 0}}) {
        EXPECT_EQ(fseek(file, testCase.mOffset, testCase.mWhence), 0) << testCase.mOffset;
        EXPECT_EQ(ftell(file), (long) testCase.mPosition) << testCase.mOffset;
        EXPECT_EQ(codec.getPosition(), testCase.mPosition) << testCase.mOffset;
    }

    // Refused by the stream, or past the end: nothing moves.
    for (SCase testCase : {SCase{2000, SEEK_SET, 0}, SCase{5, SEEK_END, 0}}) {
        // A library call that succeeds need not reset errno, so it is cleared here to make sure
        // that EIO comes from this fseek.
        errno = 0;
        EXPECT_EQ(fseek(file, testCase.mOffset, testCase.mWhence), -1) << testCase.mOffset;
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(codec.getPosition(), 0u);
    }
    fclose(file);
}

TEST(CAudioCodecTests, TheFileStreamWritesThroughTheCodec)
{
    SMemoryCodecStream stream;
    CRecordingCodec codec;
    codec.setEncodeCallbacks(stream.getEncodeCallbacks());
    FILE* file = codec.openFileStream();
    ASSERT_NE(file, nullptr);
    // The six bytes fit the FILE's buffer, so fwrite can report success before the codec has seen
    // them; fflush is what carries them to the stream.
    EXPECT_EQ(fwrite("abcdef", 1, 6, file), 6u);
    EXPECT_EQ(fflush(file), 0);
    EXPECT_EQ(std::string(stream.mBytes.begin(), stream.mBytes.end()), "abcdef");

    stream.mWriteError = makePOSIXError(ENOSPC);
    // The byte is still taken into the buffer, so the stream's error shows at fflush and not here.
    EXPECT_EQ(fwrite("g", 1, 1, file), 1u);
    EXPECT_NE(fflush(file), 0);
    fclose(file);
    // Read after fclose, so that a late write of the byte left in the buffer would be noticed too.
    EXPECT_EQ(stream.mBytes.size(), 6u);
}

// MARK: Encoding settings

TEST(CAudioCodecTests, ListsReadInAscendingOrderWithTheirNames)
{
    CAudioCodecEncodingSettings settings;
    for (UInt8 bits : {24, 8, 16})
        CAudioCodec::addBits(settings, bits);
    CAudioCodec::addBits(settings, 32, CString("float"));
    CAudioCodec::addChannelMap(settings, 3);
    // As a plain number 0x0102 is 258, yet it is expected between 2 and 3, so the maps are not
    // ordered by raw value.
    CAudioCodec::addChannelMap(settings, 0x0102);
    CAudioCodec::addChannelMap(settings, 2);
    CAudioCodec::addSampleRate(settings, 48000.0f);
    CAudioCodec::addSampleRate(settings, 44100.0f);

    CString name;
    std::vector<UInt8> bits;
    for (UInt32 index = 0; index < CAudioCodec::getBitsCount(settings); index++)
        bits.push_back(CAudioCodec::getBitsAtIndex(settings, index));
    EXPECT_EQ(bits, (std::vector<UInt8>{8, 16, 24, 32}));
    EXPECT_EQ(CAudioCodec::getBitsAtIndex(settings, 1, &name), 16);
    EXPECT_EQ(name, CString("16"));
    EXPECT_EQ(CAudioCodec::getBitsForName(settings, CString("float")), 32);

    ASSERT_EQ(CAudioCodec::getChannelMapCount(settings), 3u);
    EXPECT_EQ(CAudioCodec::getChannelMapAtIndex(settings, 0, &name), 2);
    EXPECT_EQ(name, CString("Stereo - L R"));
    EXPECT_EQ(CAudioCodec::getChannelMapAtIndex(settings, 1), 0x0102);
    EXPECT_EQ(CAudioCodec::getChannelMapAtIndex(settings, 2), 3);

    EXPECT_EQ(CAudioCodec::getSampleRateAtIndex(settings, 0, &name), 44100.0f);
    EXPECT_EQ(name, CString("44.100 kHz"));
    EXPECT_EQ(CAudioCodec::getSampleRateForName(settings, CString("48.000 kHz")), 48000.0f);
}

TEST(CAudioCodecTests, UnknownNamesGiveTheMissingValues)
{
    CAudioCodecEncodingSettings settings;
    CAudioCodec::addStandardBits(settings);
    CAudioCodec::addMonoStereoChannelMaps(settings);
    CAudioCodec::addStandardSampleRates(settings, false);
    // A name that is not listed gives a reserved value, not an error: 253 for bits, 0xFFFD for
    // channel maps and -40 for rates. A caller has to test for it before using the result. 96 kHz
    // is not listed because addStandardSampleRates was passed false.
    EXPECT_EQ(CAudioCodec::getBitsForName(settings, CString("12")), 253);
    EXPECT_EQ(CAudioCodec::getChannelMapForName(settings, CString("Quad")), 0xFFFD);
    EXPECT_EQ(CAudioCodec::getSampleRateForName(settings, CString("96.000 kHz")), -40.0f);
}

TEST(CAudioCodecTests, IndexesPastTheListsAreProgrammingErrors)
{
    CAudioCodecEncodingSettings settings;
    CAudioCodec::addStandardBits(settings);
    // Index 4 must already be past the standard depths. The other two lists are empty, so for them
    // even index 0 is too far.
    EXPECT_FATAL_IN(CAudioCodec::getBitsAtIndex(settings, 4), "getBitsAtIndex");
    EXPECT_FATAL_IN(CAudioCodec::getChannelMapAtIndex(settings, 0), "getChannelMapAtIndex");
    EXPECT_FATAL_IN(CAudioCodec::getSampleRateAtIndex(settings, 0), "getSampleRateAtIndex");

    CAudioTrackMediaInfo info(nullptr);
    // New settings come with working default procedures, which the tests below use, so they are
    // removed by hand to reach the failure.
    settings.mIsLegalProc = nullptr;
    settings.mMakeLegalProc = nullptr;
    EXPECT_FATAL_IN(CAudioCodec::isLegal(settings, info), "isLegal");
    EXPECT_FATAL_IN(CAudioCodec::makeLegal(settings, info), "makeLegal");
}

TEST(CAudioCodecTests, TheDefaultRepairClampsBitsAndCapsRates)
{
    struct SCase { UInt8 mBits; Float32 mSampleRate; bool mAllowsExtended; UInt8 mLegalBits; Float32 mLegalRate; };
    CAudioCodecEncodingSettings settings;
    CAudioCodec::addStandardBits(settings);
    // Depths are clamped to the ends of the listed range, not moved to a listed value: 4 becomes
    // 8, 48 becomes 32, and 20 stays. A depth of 0 passes untouched. The cap on rates is not a
    // plain minimum with 48000: 96000 is cut to 48000, but 65536 stays. With extended rates
    // allowed, 96000 stays as well.
    for (SCase testCase : {SCase{4, 44100.0f, false, 8, 44100.0f}, SCase{48, 44100.0f, false, 32, 44100.0f},
                           SCase{20, 44100.0f, false, 20, 44100.0f}, SCase{0, 0.0f, false, 0, 0.0f},
                           SCase{16, 96000.0f, false, 16, 48000.0f}, SCase{16, 65536.0f, false, 16, 65536.0f},
                           SCase{16, -2.0f, false, 16, -2.0f}, SCase{16, 96000.0f, true, 16, 96000.0f}}) {
        settings.mAllowsHighSampleRates = testCase.mAllowsExtended;
        std::unique_ptr<CAudioTrackMediaInfo> info = sFormat(testCase.mBits, testCase.mSampleRate);
        CAudioCodec::makeLegal(settings, *info);
        EXPECT_EQ(info->getBitDepth(), testCase.mLegalBits) << (int) testCase.mBits;
        EXPECT_EQ(info->getSampleRate(false), testCase.mLegalRate) << testCase.mSampleRate;
    }
}

TEST(CAudioCodecTests, TheDefaultTestNeedsListedBitsAndRates)
{
    CAudioCodecEncodingSettings settings;
    CAudioCodec::addStandardSampleRates(settings, true);
    // An empty list allows nothing: the rate is listed, but no depth is until addBits runs.
    EXPECT_FALSE(CAudioCodec::isLegal(settings, *sFormat(16, 44100.0f)));

    CAudioCodec::addBits(settings, 16);
    EXPECT_TRUE(CAudioCodec::isLegal(settings, *sFormat(16, 44100.0f)));
    EXPECT_TRUE(CAudioCodec::isLegal(settings, *sFormat(16, 192000.0f)));
    EXPECT_FALSE(CAudioCodec::isLegal(settings, *sFormat(24, 44100.0f)));
    EXPECT_FALSE(CAudioCodec::isLegal(settings, *sFormat(16, 44000.0f)));
}
