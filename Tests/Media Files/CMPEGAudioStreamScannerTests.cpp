/*
 * Tests CMPEGAudioStreamScanner against MPEG audio streams built byte by byte in memory. The
 * helpers make frames that hold a header and zeros, optionally a Xing or Info tag frame or a
 * leading ID3v2 tag, and join them into one byte vector. SScan puts such a vector behind the
 * stream callbacks and constructs the scanner. The scan result can be queried straight after
 * construction, and stream positions are read from the memory stream itself. No real audio is
 * decoded, so expected values follow from header fields, tag fields and byte counts alone.
 */
#include "CMPEGAudioStreamScanner.h"

#include "CAudioData.h"
#include "SMemoryCodecStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, stereo; with padding; 48000 Hz; MPEG-2 Layer III, 64 kbit/s, 22050 Hz.
constexpr UInt32 kHeader128 = 0xFFFB9000;
constexpr UInt32 kHeader128Padded = 0xFFFB9200;
constexpr UInt32 kHeader48k = 0xFFFB9400;
constexpr UInt32 kHeaderMPEG2 = 0xFFF38000;
// Bit rate index 0 leaves the frame length out of the header, so the scanner reports length 0 for
// it.
constexpr UInt32 kHeaderFreeFormat = 0xFFFB0000;
// After the header, the side information of an MPEG-1 stereo frame.
constexpr size_t kTagFieldsOffset = 4 + 32;

void sPutBE32(SBytes& bytes, size_t offset, UInt32 value)
{
    // Most significant byte first, as MPEG headers and Xing fields are stored: 0xFFFB9000 becomes
    // FF FB 90 00.
    for (size_t index = 0; index < 4; index++)
        bytes[offset + index] = (UInt8) (value >> (24 - (8 * index)));
}

SBytes sFrame(UInt32 header)
{
    SBytes frame(CMPEGAudioStreamScanner::sGetFrameLength(header), 0);
    // A header without a computable length gives an empty vector, and sPutBE32 needs four bytes to
    // write to. Such a frame is therefore just its header, and four free-format frames take 16
    // bytes.
    if (frame.size() < 4)
        frame.resize(4);
    sPutBE32(frame, 0, header);
    return frame;
}

void sAppend(SBytes& bytes, const SBytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

SBytes sFrames(UInt32 header, UInt32 count)
{
    SBytes bytes;
    for (UInt32 index = 0; index < count; index++)
        sAppend(bytes, sFrame(header));
    return bytes;
}

// A tag frame: its mark, flags, then the flagged fields in order; the seek table holds index * 2 but for the
// entries given.
struct STagFrame {
    // Exactly four bytes are copied from the mark, and from mEncoder when set, so both need at
    // least four characters.
    const char* mMark = "Xing";
    // Bit 1 stands for the frame count, 2 for the byte count, 4 for the seek table and 8 for one
    // more four-byte field. A field whose bit is clear takes no space, and its member is ignored.
    UInt32 mFlags = 7;
    UInt32 mFrames = 0;
    UInt32 mBytes = 0;
    std::vector<std::pair<UInt32, UInt8>> mEntries;
    const char* mEncoder = nullptr;
    UInt32 mDelay = 0;
    UInt32 mPadding = 0;

    SBytes make() const
    {
        SBytes frame = sFrame(kHeader128);
        std::memcpy(frame.data() + kTagFieldsOffset, mMark, 4);
        sPutBE32(frame, kTagFieldsOffset + 4, mFlags);
        size_t offset = kTagFieldsOffset + 8;
        if (mFlags & 1) {
            sPutBE32(frame, offset, mFrames);
            offset += 4;
        }
        if (mFlags & 2) {
            sPutBE32(frame, offset, mBytes);
            offset += 4;
        }
        if (mFlags & 4) {
            for (UInt32 index = 0; index < 100; index++)
                frame[offset + index] = (UInt8) (index * 2);
            for (const auto& [index, value] : mEntries)
                frame[offset + index] = value;
            offset += 100;
        }
        // The field is left zero, but its four bytes must be stepped over or the encoder mark
        // would land in the wrong place.
        if (mFlags & 8)
            offset += 4;
        if (mEncoder != nullptr) {
            std::memcpy(frame.data() + offset, mEncoder, 4);
            // Delay and padding are 12 bits each, packed into three bytes. Delay 576 (0x240) and
            // padding 1234 (0x4D2) give 24 04 D2.
            frame[offset + 21] = (UInt8) (mDelay >> 4);
            frame[offset + 22] = (UInt8) (((mDelay & 0x0F) << 4) | (mPadding >> 8));
            frame[offset + 23] = (UInt8) mPadding;
        }
        return frame;
    }
};

// An ID3v2.3 tag of the size, header included, holding padding only.
SBytes sID3v2Tag(UInt32 size)
{
    SBytes tag(size, 0);
    std::memcpy(tag.data(), "ID3\x03\x00\x00", 6);
    // The size stored in an ID3v2 header leaves out its own ten bytes, so size must be at least
    // 10. It is written seven bits to a byte: 1000 gives a body of 990, stored as 00 00 07 5E.
    UInt32 body = size - 10;
    for (size_t index = 0; index < 4; index++)
        tag[6 + index] = (UInt8) ((body >> (7 * (3 - index))) & 0x7F);
    return tag;
}

struct SScan {
    // Declared before mScanner so that it is destroyed after it, since the scanner works through
    // callbacks obtained from this stream.
    SMemoryCodecStream mStream;
    std::unique_ptr<CMPEGAudioStreamScanner> mScanner;

    explicit SScan(const SBytes& bytes)
    {
        mStream.mBytes = bytes;
        SAudioCodecDecodeCallbacks callbacks = mStream.getDecodeCallbacks();
        mScanner = std::make_unique<CMPEGAudioStreamScanner>(SMPEGAudioStreamCallbacks{
                callbacks.getSizeProc, callbacks.seekProc, callbacks.getPositionProc, callbacks.readProc,
                callbacks.mUserData});
    }
};

}

TEST(CMPEGAudioStreamScannerTests, FrameLengths)
{
    struct SCase {
        UInt32 mHeader;
        UInt32 mLength;
    };
    // 144 * 128000 / 44100 is 417.96, cut to 417, and padding adds one byte. The last four have
    // bit rate index 15, sample rate index 3, a reserved version and layer, and a reserved layer,
    // all expected to give 0.
    const SCase kCases[] = {{kHeader128, 417}, {kHeader128Padded, 418}, {kHeaderMPEG2, 208}, {kHeaderFreeFormat, 0},
                            {0xFFFBF000, 0}, {0xFFFB9C00, 0}, {0xFFE99000, 0}, {0xFFF99000, 0}};
    for (const SCase& test : kCases)
        EXPECT_EQ(CMPEGAudioStreamScanner::sGetFrameLength(test.mHeader), test.mLength) << std::hex << test.mHeader;
}

TEST(CMPEGAudioStreamScannerTests, StreamsAndWhatTheScanFinds)
{
    struct SCase {
        const char* mName;
        SBytes mBytes;
        bool mIsValid;
        UInt32 mFrameCount;
        UInt64 mTagSize;
        UInt64 mDataSize;
        // Where the stream stands after the scan.
        UInt64 mPosition;
    };
    // The lone 0xFF is not followed by the remaining sync bits, so the scan must go past it. The
    // three bytes still count in the data size, unlike an ID3v2 tag.
    SBytes atByte3 = {0x12, 0xFF, 0x00};
    sAppend(atByte3, sFrames(kHeader128, 4));
    SBytes tagged = sID3v2Tag(1000);
    sAppend(tagged, sFrames(kHeader128, 3));
    // Flags 6 omit the frame count, so it has to come from elsewhere: 6 * 417 bytes hold six
    // frames, of which the tag frame is not counted, leaving 5.
    SBytes noFramesFlag = STagFrame{"Xing", 6, 0, 6 * 417, {}}.make();
    sAppend(noFramesFlag, sFrames(kHeader128, 5));
    SBytes counted = STagFrame{"Info", 3, 5, 2502, {}}.make();
    sAppend(counted, sFrames(kHeader128, 5));
    SBytes farOff(70000, 0);
    sAppend(farOff, sFrames(kHeader128, 3));
    // The header at byte 417 is valid but has another sample rate, and the 48000 Hz frame is
    // itself followed by zeros, so neither is confirmed. A single frame that ends the stream is
    // accepted, as the "one frame" row shows.
    SBytes lonely = sFrame(kHeader128);
    sAppend(lonely, sFrame(kHeader48k));
    sAppend(lonely, SBytes(500, 0));
    const std::vector<SCase> kCases = {
            {"first header at byte 3", atByte3, true, 4, 0, atByte3.size(), 3},
            {"free format", sFrames(kHeaderFreeFormat, 4), false, 0, 0, 4 * 4, 0},
            {"1000-byte ID3v2 tag", tagged, true, 3, 1000, 3 * 417, 1000},
            {"one frame", sFrame(kHeader128), true, 1, 0, 417, 0},
            {"Xing without frame count", noFramesFlag, true, 5, 0, 6 * 417, 417},
            {"Info with frame count", counted, true, 5, 0, 2502, 417},
            {"no header in the first 64 KiB", farOff, false, 0, 0, farOff.size(), 0},
            {"the next header disagrees", lonely, false, 0, 0, lonely.size(), 0},
            {"no bytes", SBytes(), false, 0, 0, 0, 0},
    };
    for (const SCase& test : kCases) {
        SScan scan(test.mBytes);
        const CMPEGAudioStreamScanner& scanner = *scan.mScanner;
        EXPECT_EQ(scanner.isValid(), test.mIsValid) << test.mName;
        EXPECT_EQ(scanner.getFrameCount(), test.mFrameCount) << test.mName;
        EXPECT_EQ(scanner.getTagSize(), test.mTagSize) << test.mName;
        EXPECT_EQ(scanner.getDataSize(), test.mDataSize) << test.mName;
        // For streams that are not valid the position is not compared, so the zeros in those rows
        // are only fillers.
        if (test.mIsValid) {
            EXPECT_EQ(scan.mStream.mPosition, test.mPosition) << test.mName;
            EXPECT_EQ(scanner.getSampleRate(), 44100.0f) << test.mName;
            EXPECT_EQ(scanner.getTotalSamples(), (UInt64) test.mFrameCount * 1152) << test.mName;
            EXPECT_EQ(scanner.getBitRate(), 128000u) << test.mName;
        }
    }
}

TEST(CMPEGAudioStreamScannerTests, XingSeekTable)
{
    // Entry 50 is 128 instead of the default 100, so that halfway through the samples maps to
    // 128/256 of the data, byte 500000.
    STagFrame tag{"Xing", 7, 1000, 1000000, {{50, 128}}};
    SBytes bytes = sID3v2Tag(1000);
    sAppend(bytes, tag.make());
    sAppend(bytes, sFrame(kHeader128));
    // Zeros fill the stream up to the byte count given in the tag. The seek targets fall among
    // them, so seeking must succeed without a frame header at the target.
    bytes.resize(1000 + 1000000, 0);
    SScan scan(bytes);
    CMPEGAudioStreamScanner& scanner = *scan.mScanner;
    ASSERT_TRUE(scanner.hasSeekTable());
    EXPECT_EQ(scanner.getFrameCount(), 1000u);
    EXPECT_EQ(scanner.getDataSize(), 1000000u);

    struct SCase {
        UInt64 mSample;
        UInt64 mPosition;
    };
    UInt64 total = scanner.getTotalSamples();
    // Table positions are relative to the end of the ID3v2 tag, hence the 1000 added. Entry 99
    // holds 198, giving 198000000 / 256 = 773437.
    const SCase kCases[] = {
            {total / 2, 1000 + 500000},
            // Entry 99 at or past the total.
            {total, 1000 + ((1000000ULL * 198) >> 8)},
            {total * 3, 1000 + ((1000000ULL * 198) >> 8)},
            // Entry 0 is the tag frame, which is not audio.
            {0, 1000 + 417},
    };
    for (const SCase& test : kCases) {
        EXPECT_EQ(scanner.seekToSample(test.mSample), kNoError);
        EXPECT_EQ(scan.mStream.mPosition, test.mPosition) << test.mSample;
    }
}

TEST(CMPEGAudioStreamScannerTests, InfoHasNoSeekTableButEncoderDelay)
{
    // Flags 15 do write a table, yet under the "Info" mark the scanner is expected not to offer it
    // for seeking.
    STagFrame tag{"Info", 15, 4, 5 * 417, {}, "LAME", 576, 1234};
    SBytes bytes = tag.make();
    sAppend(bytes, sFrames(kHeader128, 4));
    SScan scan(bytes);
    CMPEGAudioStreamScanner& scanner = *scan.mScanner;
    EXPECT_FALSE(scanner.hasSeekTable());
    EXPECT_TRUE(scanner.hasEncoderDelay());
    EXPECT_EQ(scanner.getEncoderDelay(), 576u);
    EXPECT_EQ(scanner.getEncoderPadding(), 1234u);
    EXPECT_EQ(scanner.getFrameCount(), 4u);

    // Other encoders' marks, and none.
    for (const char* encoder : {"Lavf", "Lavc", "Fake"}) {
        // The delay bytes are written for "Fake" too, so only the encoder mark decides whether
        // they are believed.
        STagFrame other{"Xing", 15, 4, 0, {}, encoder, 100, 200};
        SScan otherScan(other.make());
        EXPECT_EQ(otherScan.mScanner->hasEncoderDelay(), std::string(encoder) != "Fake") << encoder;
    }
}

TEST(CMPEGAudioStreamScannerTests, ReadingFrames)
{
    // The third frame is of another rate: a false sync to be skipped. The last is cut by the end.
    SBytes bytes = sFrame(kHeader128);
    // Padding may differ between neighbouring frames without breaking the match, whereas a
    // different sample rate does break it.
    sAppend(bytes, sFrame(kHeader128Padded));
    sAppend(bytes, sFrame(kHeader48k));
    SBytes last = sFrame(kHeader128);
    last.resize(100);
    sAppend(bytes, last);
    SScan scan(bytes);
    CMPEGAudioStreamScanner& scanner = *scan.mScanner;
    ASSERT_TRUE(scanner.isValid());
    CAudioData block(16384);
    std::vector<UInt32> sizes;
    SError error;
    while ((error = scanner.readFrame(block)) == kNoError) {
        sizes.push_back(block.getUsedByteCount());
        EXPECT_EQ(block.getPacketCount(), 1u);
        EXPECT_EQ(block.getFrameCount(), 1152u);
    }
    EXPECT_EQ(error, kEndOfDataError);
    // The sizes are not running totals, so each read replaces the block's content. The cut frame
    // is still delivered, with its 100 bytes and a full 1152 sample frames.
    EXPECT_EQ(sizes, (std::vector<UInt32>{417, 418, 100}));
}

TEST(CMPEGAudioStreamScannerTests, LowerRates)
{
    // 0xC0 sets both channel mode bits, giving mode 3 (mono), and leaves the frame length at 208.
    // MPEG-2 Layer III has 576 samples per frame, half of MPEG-1.
    SBytes bytes = sFrames(kHeaderMPEG2 | 0xC0, 3);
    SScan scan(bytes);
    CMPEGAudioStreamScanner& scanner = *scan.mScanner;
    EXPECT_EQ(scanner.getSampleRate(), 22050.0f);
    EXPECT_EQ(scanner.getSamplesPerFrame(), 576u);
    EXPECT_EQ(scanner.getChannelMode(), 3u);
    EXPECT_EQ(scanner.getBitRate(), 64000u);
    EXPECT_EQ(scanner.getTotalSamples(), 3u * 576);
}

TEST(CMPEGAudioStreamScannerTests, NotValidNeitherSeeksNorReads)
{
    // Without a single 0xFF byte no sync can be found, and both calls then report end of data.
    SScan scan(SBytes(5000, 0x55));
    CMPEGAudioStreamScanner& scanner = *scan.mScanner;
    EXPECT_FALSE(scanner.isValid());
    EXPECT_EQ(scanner.getTotalSamples(), 0u);
    CAudioData block(16384);
    EXPECT_EQ(scanner.seekToSample(1000), kEndOfDataError);
    EXPECT_EQ(scanner.readFrame(block), kEndOfDataError);
}
